/*
 * Forwards each EditBuffer call to the view's document and selection; writes become Program edits.
 */
#include "framework/text/ViewEditBuffer.h"

#include <algorithm>

namespace skarvel {

Offset ViewEditBuffer::GetLength() const { return m_view->document()->length(); }
ByteString ViewEditBuffer::GetText() const { return m_view->document()->bytes(); }
Selection ViewEditBuffer::GetSel() const { return m_view->selection(); }
Offset ViewEditBuffer::GetLimit() const { return m_view->document()->maxLength(); }

void ViewEditBuffer::SetSel(Offset start, Offset end, bool bNoScroll) {
    const Selection sel = ClampSelection(start, end, GetLength());
    m_view->setSelection(sel.start, sel.end, bNoScroll);
}

// Selection [4, 7) replaced by two bytes leaves the caret at 6; a refused replace keeps the
// selection.
void ViewEditBuffer::ReplaceSel(const ByteString& bytes) {
    const Selection sel = GetSel();
    if (!m_view->document()->replace(sel.start, sel.end - sel.start, bytes,
                                     ByteDocument::EditKind::Program))
        return;
    const Offset caret = sel.start + static_cast<Offset>(bytes.size());
    m_view->setSelection(caret, caret, true);
}

// The caret goes to the start only when the document takes the bytes.
void ViewEditBuffer::SetText(const ByteString& bytes) {
    if (m_view->document()->setBytes(bytes)) m_view->setSelection(0, 0, true);
}

}  // namespace skarvel
