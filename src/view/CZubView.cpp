#include "view/CZubView.h"

#include <QDragEnterEvent>
#include <QMimeData>

#include "doc/CZubDoc.h"

namespace skarvel {

CZubView::CZubView(CZubDoc* doc, QWidget* parent)
    : ByteTextView(parent), m_pDocument(doc), m_buffer(this) {
    setDocument(doc->Text());
    // Every window picks the encoding that best fits the text it shows.
    setCodec(DetectDisplayCodec(doc->Text()->bytes()));
    setFocusPolicy(Qt::StrongFocus);
}

CZubView::~CZubView() {
    DestroyTools();
    // Nothing the text sends may reach this view while it is half destroyed.
    if (document()) disconnect(document(), nullptr, this, nullptr);
}

void CZubView::OnEditCut() { cut(); }
void CZubView::OnEditCopy() { copy(); }
void CZubView::OnEditPaste() { paste(); }
void CZubView::OnEditSelectAll() { selectAll(); }
void CZubView::OnEditUndo() { undo(); }

CmdState CZubView::OnUpdateNeedSel() const { return {hasSelection(), false}; }
CmdState CZubView::OnUpdateNeedText() const {
    return {document() && document()->length() > 0, false};
}
CmdState CZubView::OnUpdateEditPaste() const { return {canPaste(), false}; }
CmdState CZubView::OnUpdateEditUndo() const { return {canUndo(), false}; }

void CZubView::dragEnterEvent(QDragEnterEvent* e) {
    // Files dropped on a document window open as documents, as anywhere on
    // the main window; only dragged text is the view's.
    if (e->mimeData()->hasUrls()) {
        e->ignore();
        return;
    }
    ByteTextView::dragEnterEvent(e);
}

}  // namespace skarvel
