/*
 * MemoryEditBuffer keeps a text, a selection and a byte limit in memory behind the EditBuffer
 * interface. SetSel clamps every selection into the text through ClampSelection. ReplaceSel and
 * SetText leave a caret after the new bytes or at the start. ReplaceSel relies on the selection
 * lying inside the text, as SetSel and SetText leave it.
 */
#include "base/EditBuffer.h"

#include <algorithm>

namespace skarvel {

MemoryEditBuffer::MemoryEditBuffer(ByteString text, Selection sel, Offset limit)
    : m_text(std::move(text)), m_sel(sel), m_limit(limit) {}

Offset MemoryEditBuffer::GetLength() const { return static_cast<Offset>(m_text.size()); }
ByteString MemoryEditBuffer::GetText() const { return m_text; }
Selection MemoryEditBuffer::GetSel() const { return m_sel; }
Offset MemoryEditBuffer::GetLimit() const { return m_limit; }

// Example with n = 10: (12, 3) gives {10, 10}, because start drops to 10 and end is then held
// between 10 and 10. (-1, 20) gives the caret {10, 10}.
Selection ClampSelection(Offset start, Offset end, Offset n) {
    if (start < 0) {  // removes the selection: a caret at its end
        end = std::clamp<Offset>(end, 0, n);
        return {end, end};
    }
    start = std::min(start, n);
    return {start, std::clamp(end, start, n)};
}

void MemoryEditBuffer::SetSel(Offset start, Offset end, bool) {
    m_sel = ClampSelection(start, end, GetLength());
}

void MemoryEditBuffer::ReplaceSel(const ByteString& bytes) {
    // Replacing [start, end) with the new bytes may make the text longer or shorter. The caret
    // then moves to just past the inserted bytes.
    m_text.replace(static_cast<size_t>(m_sel.start), static_cast<size_t>(m_sel.end - m_sel.start),
                   bytes);
    const Offset caret = m_sel.start + static_cast<Offset>(bytes.size());
    m_sel = {caret, caret};
}

void MemoryEditBuffer::SetText(const ByteString& bytes) {
    m_text = bytes;
    m_sel = {0, 0};
}

}  // namespace skarvel
