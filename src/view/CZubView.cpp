#include "view/CZubView.h"

#include "app/CZubApp.h"
#include "doc/CZubDoc.h"
#include "framework/Prompt.h"
#include "framework/print/ByteTextPrintSource.h"
#include "framework/print/PrintPreviewWindow.h"
#include "framework/print/Printing.h"

namespace skarvel {

CZubView::CZubView(CZubDoc* doc, QWidget* parent)
    : ByteTextView(parent), m_pDocument(doc), m_buffer(this) {
    setDocument(doc->Text());
    // Every window picks the encoding that best fits the text it shows.
    setCodec(DetectDisplayCodec(doc->Text()->bytes()));
}

void CZubView::OnEditCut() { cut(); }
void CZubView::OnEditCopy() { copy(); }
void CZubView::OnEditPaste() { paste(); }
void CZubView::OnEditSelectAll() { selectAll(); }
void CZubView::OnEditUndo() { undo(); }

PrintRequest CZubView::MakePrintRequest() const {
    PrintRequest r;
    // The bytes as they are now, in the encoding this window shows them.
    r.source = std::make_shared<ByteTextPrintSource>(document()->bytes(), codec());
    r.title = m_pDocument->GetTitle();
    r.viewFont = font();
    r.viewUsesSystemFont = IsSystemFontName(font());
    return r;
}

void CZubView::OnFilePrint() {
    CZubApp* app = CZubApp::Instance();
    if (!app) return;
    PrintHooks hooks;
    hooks.choosePrinter = [](QPrinter& printer, QWidget* parent) {
        return GetPrompter().ChoosePrinter(parent, printer);
    };
    hooks.report = [](const QString& message, QWidget*) { AfxMessageBox(message); };
    PrintWithDialog(MainWindow(), app->Printer(), MakePrintRequest(), hooks);
}

void CZubView::OnFilePrintPreview() {
    CZubApp* app = CZubApp::Instance();
    if (!app) return;
    auto* preview = new PrintPreviewWindow(MakePrintRequest(), app->Printer(), app->PreviewPages(),
                                           MainWindow());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &PrintPreviewWindow::PreviewPagesChanged, app, &CZubApp::SetPreviewPages);
    // "Print..." in the preview leaves it for the print dialog of this view.
    QPointer<CZubView> self(this);
    connect(preview, &PrintPreviewWindow::PrintRequested, this, [self] {
        if (self) self->OnFilePrint();
    });
    preview->show();
}

CmdState CZubView::OnUpdateNeedSel() const { return {hasSelection(), false}; }
CmdState CZubView::OnUpdateNeedText() const {
    return {document() && document()->length() > 0, false};
}
CmdState CZubView::OnUpdateEditPaste() const { return {canPaste(), false}; }
CmdState CZubView::OnUpdateEditUndo() const { return {canUndo(), false}; }

}  // namespace skarvel
