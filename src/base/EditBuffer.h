#pragma once
// The repair logic's window on one view's text. The GUI implements it on the
// byte-exact text view; tests and skarvel-repair use MemoryEditBuffer.

#include <cstdint>
#include <string>

namespace skarvel {

// Any byte value 0x00-0xFF, 0x00 included; std::string keeps its own length.
using ByteString = std::string;
// Offsets and lengths are wide: a text is never cut short by a narrow counter.
using Offset = std::int64_t;

// The largest document: one byte less than a 16-bit length can count.
inline constexpr Offset kMaxDocumentBytes = 65534;

struct Selection {
    Offset start = 0;
    Offset end = 0;  // exclusive; start == end is a caret
    bool operator==(const Selection&) const = default;
};

// The selection SetSel(start, end) makes in a text of n bytes: a start of -1
// removes the selection (a caret at end), and both ends are held inside the text.
Selection ClampSelection(Offset start, Offset end, Offset n);

class EditBuffer {
public:
    virtual ~EditBuffer() = default;
    virtual Offset GetLength() const = 0;
    virtual ByteString GetText() const = 0;
    virtual Selection GetSel() const = 0;
    // start == -1 removes the selection (end is then ignored by the GUI).
    virtual void SetSel(Offset start, Offset end, bool bNoScroll = false) = 0;
    virtual void ReplaceSel(const ByteString& bytes) = 0;
    virtual void SetText(const ByteString& bytes) = 0;
    // The most bytes the text may hold; repairs that would pass it change nothing.
    virtual Offset GetLimit() const = 0;
};

// The one thing the repair frame needs of a document.
class ModifiedFlag {
public:
    virtual ~ModifiedFlag() = default;
    virtual void SetModifiedFlag(bool modified = true) = 0;
};

// In-memory buffer for tests and the command-line tool.
class MemoryEditBuffer : public EditBuffer {
public:
    explicit MemoryEditBuffer(ByteString text = {}, Selection sel = {}, Offset limit = INT64_MAX);
    Offset GetLength() const override;
    ByteString GetText() const override;
    Selection GetSel() const override;
    void SetSel(Offset start, Offset end, bool bNoScroll = false) override;
    void ReplaceSel(const ByteString& bytes) override;
    void SetText(const ByteString& bytes) override;
    Offset GetLimit() const override;

    const ByteString& Text() const { return m_text; }

private:
    ByteString m_text;
    Selection m_sel;
    Offset m_limit;
};

class SimpleModifiedFlag : public ModifiedFlag {
public:
    void SetModifiedFlag(bool modified = true) override { m_bModified = modified; }
    bool m_bModified = false;
};

}  // namespace skarvel
