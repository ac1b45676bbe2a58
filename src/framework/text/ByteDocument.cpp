/*
 * Holds a document's bytes under a length limit, with a one-step undo and a line-start table built
 * on demand. Every edit goes through apply, which changes the bytes, marks the table stale and
 * emits changed with the position and the removed and added lengths. rewritten follows setBytes,
 * program edits and undo, but not user edits. After an undo the stored step holds the inverse
 * edit, so undoing again redoes. lineOf and lineContentEnd read lineStarts, which is rebuilt on
 * the first query after an edit.
 */
#include "framework/text/ByteDocument.h"

#include <algorithm>
#include <cstring>

namespace skarvel {

ByteDocument::ByteDocument(QObject* parent) : QObject(parent) {}

bool ByteDocument::fits(Offset len, Offset added) const {
    // The length after replacing len bytes with added ones, checked against the limit.
    return length() - len + added <= m_maxLength;
}

bool ByteDocument::setBytes(ByteString bytes) {
    // A text over the limit is refused and the document is left unchanged.
    if (static_cast<Offset>(bytes.size()) > m_maxLength) return false;
    const Offset removed = length();
    m_bytes = std::move(bytes);
    m_linesValid = false;
    clearUndo();
    // Reported as the whole old text replaced by the new one.
    emit changed(0, removed, length());
    emit rewritten();
    return true;
}

void ByteDocument::apply(Offset pos, Offset len, const ByteString& bytes) {
    m_bytes.replace(static_cast<size_t>(pos), static_cast<size_t>(len), bytes);
    m_linesValid = false;
    emit changed(pos, len, static_cast<Offset>(bytes.size()));
}

bool ByteDocument::replace(Offset pos, Offset len, const ByteString& bytes, EditKind kind) {
    // A negative or out-of-range span is refused without any change.
    if (pos < 0 || len < 0 || pos + len > length()) return false;
    const Offset added = static_cast<Offset>(bytes.size());
    if (!fits(len, added)) return false;
    if (kind == EditKind::Program) {
        clearUndo();
    } else {
        // Typing right behind the typing just before it extends that step.
        const bool merge = kind == EditKind::Typing && m_undo.valid && m_undo.typing && len == 0 &&
                           pos == m_undo.pos + m_undo.added;
        if (merge) {
            m_undo.added += added;
        } else {
            const bool was = m_undo.valid;
            // A new step drops any older one, keeping the bytes about to be removed and the count
            // added.
            m_undo = UndoStep{true, pos, added,
                              m_bytes.substr(static_cast<size_t>(pos), static_cast<size_t>(len)),
                              kind == EditKind::Typing};
            // undoAvailable fires only when undo first becomes possible.
            if (!was) emit undoAvailable(true);
        }
    }
    apply(pos, len, bytes);
    if (kind == EditKind::Program) emit rewritten();
    return true;
}

bool ByteDocument::undo(Offset* pos, Offset* added) {
    if (!m_undo.valid) return false;
    // The restored bytes must fit; they always do, as they were there before,
    // unless the limit was lowered meanwhile.
    const Offset restored = static_cast<Offset>(m_undo.removed.size());
    // Refused, with no change, when restoring the bytes would exceed a limit lowered since the
    // edit.
    if (!fits(m_undo.added, restored)) return false;
    // The inverse step keeps the bytes this undo removes. It is never typing, so the next
    // keystroke starts a step of its own.
    UndoStep redo{
        true, m_undo.pos, restored,
        m_bytes.substr(static_cast<size_t>(m_undo.pos), static_cast<size_t>(m_undo.added)), false};
    const UndoStep step = std::exchange(m_undo, redo);
    apply(step.pos, step.added, step.removed);
    if (pos) *pos = step.pos;
    if (added) *added = restored;
    emit rewritten();
    return true;
}

void ByteDocument::clearUndo() {
    if (!m_undo.valid) return;
    m_undo = UndoStep{};
    emit undoAvailable(false);
}

const std::vector<Offset>& ByteDocument::lineStarts() const {
    if (m_linesValid) return m_lineStarts;
    m_lineStarts.clear();
    m_lineStarts.push_back(0);
    const char* data = m_bytes.data();
    const size_t n = m_bytes.size();
    // The next LF and the next CR at or after i, each searched again only once
    // passed, so a text without CR is scanned for one once, not once per line.
    const char* const end = data + n;
    const char* lf = nullptr;  // not searched yet
    const char* cr = nullptr;
    auto nextOf = [&](const char* found, char c, size_t from) -> const char* {
        // A match found earlier is reused while it still lies at or after the scan position.
        if (found && found >= data + from) return found;
        const void* p = std::memchr(data + from, c, n - from);
        // end stands for "none left", so std::min picks the other character.
        return p ? static_cast<const char*>(p) : end;
    };
    size_t i = 0;
    while (i < n) {
        lf = nextOf(lf, '\n', i);
        cr = nextOf(cr, '\r', i);
        const char* next = std::min(lf, cr);
        if (next == end) break;
        size_t at = static_cast<size_t>(next - data) + 1;
        // A CR directly followed by LF ends one line, not two.
        if (*next == '\r' && at < n && data[at] == '\n') ++at;
        m_lineStarts.push_back(static_cast<Offset>(at));
        i = at;
    }
    m_linesValid = true;
    return m_lineStarts;
}

Offset ByteDocument::lineOf(Offset offset) const {
    const auto& starts = lineStarts();
    auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    return static_cast<Offset>(it - starts.begin()) - 1;
}

Offset ByteDocument::lineContentEnd(Offset line) const {
    const auto& starts = lineStarts();
    const size_t l = static_cast<size_t>(line);
    // The last line ends at the document's end.
    if (l + 1 >= starts.size()) return length();
    Offset end = starts[l + 1];
    if (end >= 1 && m_bytes[static_cast<size_t>(end - 1)] == '\n') --end;
    // The CR check stops at this line's start, so it never reaches into the previous line's
    // terminator.
    if (end >= 1 && end > starts[l] && m_bytes[static_cast<size_t>(end - 1)] == '\r') --end;
    return end;
}

ByteString ByteDocument::lineEnd() const {
    // The first terminator in the text decides the answer; a text without one gets CRLF.
    const size_t at = m_bytes.find_first_of("\r\n");
    if (at == ByteString::npos) return "\r\n";
    if (m_bytes[at] == '\n') return "\n";
    if (at + 1 < m_bytes.size() && m_bytes[at + 1] == '\n') return "\r\n";
    return "\r";
}

}  // namespace skarvel
