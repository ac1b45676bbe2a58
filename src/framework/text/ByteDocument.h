#pragma once
// The text of one document as exact bytes, shared by every view open on it.
// Knows nothing of widgets or encodings: views draw it through a display codec.

#include <QObject>
#include <vector>

#include "base/EditBuffer.h"

namespace skarvel {

class ByteDocument : public QObject {
    Q_OBJECT
public:
    // The largest text a document holds; a file of 65535 bytes is never loaded.
    static constexpr Offset kDefaultMaxLength = kMaxDocumentBytes;

    // How an edit takes part in undo. Typing merges with the typing just
    // before it, so one undo takes back a run of keystrokes; Program writes
    // (repairs, tools, loading) are not undoable and forget the undo step.
    enum class EditKind { Typing, User, Program };

    explicit ByteDocument(QObject* parent = nullptr);

    const ByteString& bytes() const { return m_bytes; }
    Offset length() const { return static_cast<Offset>(m_bytes.size()); }

    Offset maxLength() const { return m_maxLength; }
    void setMaxLength(Offset maxLength) { m_maxLength = maxLength; }

    // Replaces the whole text; not undoable, clears undo. Refused (false, no
    // change) when longer than maxLength().
    bool setBytes(ByteString bytes);

    // Replaces len bytes at pos. Refused whole (false, no change) when the
    // result would be longer than maxLength() or the range is outside the text.
    bool replace(Offset pos, Offset len, const ByteString& bytes, EditKind kind = EditKind::User);
    // True when replacing len bytes by `added` bytes stays within maxLength().
    bool fits(Offset len, Offset added) const;

    // Single-step undo, as an edit control has it: undoing twice redoes.
    bool canUndo() const { return m_undo.valid; }
    // Returns the range of the restored bytes as [pos, pos + added), or false.
    bool undo(Offset* pos = nullptr, Offset* added = nullptr);
    void clearUndo();

    // Line starts: offset 0 and the offset after every CR LF, LF and lone CR.
    // Computed once per change and shared by every view.
    const std::vector<Offset>& lineStarts() const;
    Offset lineCount() const { return static_cast<Offset>(lineStarts().size()); }
    Offset lineOf(Offset offset) const;
    // End of the line's content, before its line break.
    Offset lineContentEnd(Offset line) const;
    Offset lineStart(Offset line) const { return lineStarts()[static_cast<size_t>(line)]; }

    // The line end new lines get: the first one the text uses, CR LF when none.
    ByteString lineEnd() const;

signals:
    // bytes [pos, pos + removed) were replaced by [pos, pos + added).
    void changed(Offset pos, Offset removed, Offset added);
    void undoAvailable(bool available);
    // After a program write (a repair, a tool, loading) or an undo: changes
    // that may leave the text in another encoding than it was.
    void rewritten();

private:
    struct UndoStep {
        bool valid = false;
        Offset pos = 0;
        Offset added = 0;    // length of the bytes now in the text
        ByteString removed;  // the bytes they replaced
        bool typing = false;
    };
    void apply(Offset pos, Offset len, const ByteString& bytes);

    ByteString m_bytes;
    Offset m_maxLength = kDefaultMaxLength;
    UndoStep m_undo;
    mutable std::vector<Offset> m_lineStarts;
    mutable bool m_linesValid = false;
};

}  // namespace skarvel
