#pragma once
// The bytes of a mail that are its format's own, line by line: quote marks,
// signature delimiters and rules, header fields that programs write,
// multipart boundaries, attachments (base64, uuencode), quoted-printable
// escapes, addresses and digests. Stripping never made them, yet most of
// them are what a stripped character could be; the recovery leaves them as
// they are, so that what other programs read in a message still works.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skarvel::recover {

// What one line's layout asks of the recovery.
struct LineLayout {
    // Whether each byte of the line is to be left as it is; empty where
    // none is, as on most lines.
    std::vector<bool> leave;
    // Bytes that a table of codes says lost their high bit.
    std::vector<std::size_t> setHigh;

    void Reset(std::size_t size) {
        m_size = size;
        leave.clear();
        setHigh.clear();
    }
    // Leaves bytes [a, b) of the line.
    void Leave(std::size_t a, std::size_t b);

private:
    std::size_t m_size = 0;
};

// Reads a text's lines in order: what a line is can depend on the lines
// before it (a header block, a declared boundary, an attachment's lines).
class MailLayout {
public:
    // bSingleByte: the text is in a single-byte encoding, where a stripped
    // letter is a letter still; bCyrillic: in KOI8-R.
    MailLayout(bool bSingleByte, bool bCyrillic)
        : m_bSingleByte(bSingleByte), m_bCyrillic(bCyrillic) {}

    // The next line, with its line end if it has one; bLineStart: whether it
    // starts a line (a very long line comes a stretch at a time).
    void Read(std::string_view line, bool bLineStart, LineLayout& out);
    // A multipart boundary declared before the text, or in it.
    void KnowBoundary(std::string_view value);

private:
    void MarkCodeTableRow(std::string_view text, LineLayout& out) const;
    void MarkUuencoded(std::string_view text, bool bLineStart, LineLayout& out);
    void MarkMachineFields(std::string_view text, bool bLineStart, bool bDelimiter,
                           LineLayout& out);
    void MarkBoundaries(std::string_view text, bool bDelimiter, LineLayout& out);

    enum class HeaderBlock : std::uint8_t { kMayStart, kInside, kNone };

    bool m_bSingleByte;
    bool m_bCyrillic;
    bool m_bDataLine = false;  // whether the line before was a full line of base64
    bool m_bUuencoded = false;
    HeaderBlock m_header = HeaderBlock::kMayStart;
    bool m_bMachineField = false;
    std::vector<std::string> m_boundaries;
};

}  // namespace skarvel::recover
