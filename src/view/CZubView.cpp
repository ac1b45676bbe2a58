#include "view/CZubView.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>

#include "diagnose/CRecoverChoice.h"
#include "doc/CZubDoc.h"
#include "framework/FindReplaceDlg.h"
#include "framework/Prompt.h"
#include "framework/print/ByteTextPrintSource.h"
#include "framework/print/PrintHost.h"
#include "framework/print/PrintPreviewWindow.h"
#include "framework/print/Printing.h"
#include "recover/Recover.h"
#include "repair/Transforms.h"
#include "view/ViewMessages.h"

namespace skarvel {

namespace {

CZubView::FontChooser& InstalledFontChooser() {
    static CZubView::FontChooser chooser;
    return chooser;
}

std::optional<QFont> ChooseFontWithDialog(QWidget* owner, const QFont& current) {
    QFontDialog dlg(current, owner);
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    // Underline and strike-out have no place in a text editor's display font.
    // The sample gets the room the effects leave.
    for (QGroupBox* box : dlg.findChildren<QGroupBox*>()) {
        if (!box->findChildren<QCheckBox*>().isEmpty())
            box->hide();
        else
            box->setMinimumHeight(box->sizeHint().height() * 2);
    }
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.selectedFont();
}

// A font the view can draw with: a family the system has, at a real size.
bool Usable(const QFont& font) {
    if (font.pointSizeF() <= 0 && font.pixelSize() <= 0) return false;
    // The list holds the generic names too ("Monospace"), which hasFamily()
    // does not know.
    return QFontDatabase::families().contains(font.family(), Qt::CaseInsensitive);
}

}  // namespace

CZubView::CZubView(CZubDoc* doc, QWidget* parent)
    : ByteTextView(parent), m_pDocument(doc), m_buffer(this) {
    setDocument(doc->Text());
    // Every window picks the encoding that best fits the text it shows, and
    // picks again when a repair rewrites it, until the user picks one.
    FollowText();
    connect(doc->Text(), &ByteDocument::rewritten, this, &CZubView::FollowText);
    // An open Find or Replace dialog works on the window the user works in.
    connect(this, &ByteTextView::focusIn, this, [this] {
        if (FindReplaceDlg* dlg = FindReplaceDlg::Current()) dlg->SetTarget(this);
    });
}

// Open tool windows go first; the font and the text view follow as members
// and base are destroyed.
CZubView::~CZubView() { DestroyTools(); }

void CZubView::SetFontChooser(FontChooser chooser) { InstalledFontChooser() = std::move(chooser); }

// ---- Edit menu ----

void CZubView::OnEditCut() { cut(); }
void CZubView::OnEditCopy() { copy(); }
void CZubView::OnEditPaste() { paste(); }
void CZubView::OnEditSelectAll() { selectAll(); }
void CZubView::OnEditUndo() { undo(); }

void CZubView::OnEditFind() { FindReplaceDlg::Open(FindReplaceDlg::Kind::Find, this, window()); }

void CZubView::OnEditReplace() {
    FindReplaceDlg::Open(FindReplaceDlg::Kind::Replace, this, window());
}

void CZubView::OnEditReselect() {
    // Dropping the selection and selecting the same bytes again makes the
    // highlight redraw whole characters of a multi-byte font.
    const Selection sel = m_buffer.GetSel();
    m_buffer.SetSel(-1, sel.end, true);
    m_buffer.SetSel(sel.start, sel.end, false);
}

PrintRequest CZubView::MakePrintRequest() const {
    PrintRequest r;
    // The bytes as they are now, in the encoding this window shows them.
    r.source = std::make_shared<ByteTextPrintSource>(document()->bytes(), codec());
    r.title = m_pDocument->GetTitle();
    r.viewFont = font();
    r.viewUsesSystemFont = IsSystemFontName(font());
    return r;
}

namespace {
// The main window hosts every view and keeps the program's printer.
PrintHost* Host() { return dynamic_cast<PrintHost*>(MainWindow()); }
}  // namespace

void CZubView::OnFilePrint() {
    PrintHost* host = Host();
    if (!host) return;
    PrintHooks hooks;
    hooks.choosePrinter = [](QPrinter& printer, QWidget* parent) {
        return GetPrompter().ChoosePrinter(parent, printer);
    };
    hooks.report = [](const QString& message, QWidget*) { AfxMessageBox(message); };
    PrintWithDialog(MainWindow(), host->Printer(), MakePrintRequest(), hooks);
}

void CZubView::OnFilePrintPreview() {
    PrintHost* host = Host();
    if (!host) return;
    auto* preview = new PrintPreviewWindow(MakePrintRequest(), host->Printer(),
                                           host->PreviewPages(), MainWindow());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The preview is a child of the host window, so the host outlives it.
    connect(preview, &PrintPreviewWindow::PreviewPagesChanged, preview,
            [host](int pages) { host->SetPreviewPages(pages); });
    // "Print..." in the preview leaves it for the print dialog of this view.
    QPointer<CZubView> self(this);
    connect(preview, &PrintPreviewWindow::PrintRequested, this, [self] {
        if (self) self->OnFilePrint();
    });
    preview->show();
}

CmdState CZubView::OnUpdateEditPaste() const { return {canPaste(), false}; }
CmdState CZubView::OnUpdateEditUndo() const { return {canUndo(), false}; }

// ---- one-shot repairs ----

void CZubView::Report(RepairOutcome outcome) {
    if (outcome == RepairOutcome::TooLong)
        emit inputRefused(ViewMessages::ResultTooLong(m_buffer.GetLimit()));
}

void CZubView::RunRepair(const ByteTransform& transform, RepairWriteBack writeBack) {
    Report(RunRepairCommand(m_buffer, *m_pDocument, transform, writeBack, m_bHoldSelection));
}

void CZubView::OnRepairRecoverEuc() { RecoverStripped(StrippedEncoding::EucJp); }
void CZubView::OnRepairRecoverSjis() { RecoverStripped(StrippedEncoding::ShiftJis); }

void CZubView::RecoverStripped(StrippedEncoding encoding) {
    // Readings overwrite, never insert: the text keeps its length.
    const RepairOutcome outcome = RunRepairCommand(
        m_buffer, *m_pDocument,
        [encoding](const ByteString& b) { return RecoverStrippedHighBits(b, encoding); },
        RepairWriteBack::SameLength, m_bHoldSelection);
    Report(outcome);
    // Stripped text was shown as 7-bit; the user asked for this encoding, so
    // show the recovered characters in it rather than as boxed bytes.
    if (outcome == RepairOutcome::Done) ShowResultIn(InfoOf(encoding).icuName);
}

void CZubView::OnRepairRecoverStripped() {
    const Selection sel = m_buffer.GetSel();
    const ByteString text = m_buffer.GetText();
    const ByteString part =
        sel.start == sel.end
            ? text
            : text.substr(static_cast<size_t>(sel.start), static_cast<size_t>(sel.end - sel.start));
    if (const std::optional<StrippedEncoding> chosen =
            ChooseStrippedEncoding(window(), SuggestStrippedEncoding(part, codec())))
        RecoverStripped(*chosen);
}

void CZubView::FollowText() {
    if (m_bAutoCodec) ByteTextView::setCodec(DetectDisplayCodec(document()->bytes()));
}

void CZubView::ShowResultIn(const char* icuName) {
    if (const std::optional<DisplayCodec> shown = DisplayCodecForIcuName(icuName))
        ByteTextView::setCodec(*shown);
}

void CZubView::OnInsertEscape() { Report(InsertEscape(m_buffer, *m_pDocument, m_bHoldSelection)); }

// ---- options ----

void CZubView::OnOptionsSetFont() {
    const FontChooser& chooser = InstalledFontChooser();
    const std::optional<QFont> chosen =
        chooser ? chooser(window(), font()) : ChooseFontWithDialog(window(), font());
    if (!chosen) return;
    // The font in use is given up only once the new one is known to work.
    if (!Usable(*chosen)) {
        emit inputRefused(ViewMessages::FontUnusable(chosen->family()));
        return;
    }
    QFont f = *chosen;
    f.setUnderline(false);
    f.setStrikeOut(false);
    m_font = f;
    setFont(f);
}

void CZubView::setCodec(DisplayCodec codec) {
    m_bAutoCodec = false;
    ByteTextView::setCodec(codec);
}

void CZubView::OnOptionsAutoCodec() {
    m_bAutoCodec = true;
    FollowText();
}

void CZubView::OnOptionsHoldSelection() { m_bHoldSelection = !m_bHoldSelection; }

void CZubView::OnOptionsHorzScrollBar() {
    m_bHorzScrollBar = !m_bHorzScrollBar;
    setScrollBarsShown(m_bHorzScrollBar, m_bVertScrollBar);
}

void CZubView::OnOptionsVertScrollBar() {
    m_bVertScrollBar = !m_bVertScrollBar;
    setScrollBarsShown(m_bHorzScrollBar, m_bVertScrollBar);
}

// ---- command states ----

CmdState CZubView::OnUpdateNeedSelection() const {
    const Selection sel = selection();
    return {sel.start != sel.end, false};
}

CmdState CZubView::OnUpdateNeedText() const {
    return {document() && document()->length() > 0, false};
}

}  // namespace skarvel
