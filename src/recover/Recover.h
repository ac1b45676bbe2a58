#pragma once
// Recovery of text whose high bits a 7-bit mail path stripped: Japanese,
// Korean, Chinese, Russian and Western European.
//
// At every byte the choices are the characters that setting high bits there
// can give (for Japanese, the readings the matching repair tool offers), plus
// leaving the byte as it is; a character trigram model of the encoding's
// script scores every sequence of choices and the most likely one overwrites
// the bytes. The result always has the input's length. Bytes that still have
// their high bit, and the characters they begin, are intact and stay as they
// are; so do all bytes where nothing else can be read.

#include <memory>
#include <span>
#include <string_view>

#include "tools/Candidates.h"
#include "view/EditBuffer.h"

namespace skarvel {

enum class StrippedEncoding { EucJp, ShiftJis, EucKr, Gb2312, Big5, Koi8R, Windows1252 };

// Every encoding the recovery knows, in one table, so callers that try them
// all (the command line, automatic repair, the editor's choice) pick up a new
// one without change.
struct StrippedEncodingInfo {
    StrippedEncoding id;
    const char* name;     // as the command line and explanations write it
    const char* icuName;  // the converter that decodes the recovered bytes
    // Other names users type for it, compared without regard to case; the
    // list ends with nullptr.
    const char* const* aliases;
};

// The encoding that `name`, one of its aliases or its converter's name
// names, in any case.
const StrippedEncodingInfo* FindStrippedEncoding(std::string_view name);

std::span<const StrippedEncodingInfo> StrippedEncodings();
const StrippedEncodingInfo& InfoOf(StrippedEncoding encoding);

ByteString RecoverStrippedHighBits(const ByteString& bytes, StrippedEncoding encoding);

// What the model prefers at one offset, in the terms of the tool window.
struct PreferredReading {
    Offset length = 1;   // bytes the reading covers
    int candidate = 0;   // the tool's field (1-based) that offers exactly this reading, 0 if none
    bool bLeave = true;  // the reading leaves the bytes as they are
};

// The repair tool whose fields PreferredReadingAt answers in: the S-JIS and
// EUC tools for Japanese, the General tool for the others.
ToolKind ToolOf(StrippedEncoding encoding);

// The reading preferred at offset p when a character starts there, judged
// from the text around p (a few hundred bytes either side), so a tool window
// can ask at every step. p must lie inside the text.
// `candidate` counts in the fields of `tool`, by default ToolOf(encoding).
PreferredReading PreferredReadingAt(const ByteString& text, StrippedEncoding encoding, Offset p);
PreferredReading PreferredReadingAt(const ByteString& text, StrippedEncoding encoding, Offset p,
                                    ToolKind tool);

// The same recovery over a text that arrives in pieces, in bounded memory:
// bytes are written once every likely reading of the text so far agrees on
// them, or, failing that for a long stretch, by the best reading so far.
// Fed a whole text, in any pieces, it writes what RecoverStrippedHighBits
// gives for it unless the stretch limit was reached.
class StrippedTextRecoverer {
public:
    // maxPending: bytes held back at most before the best reading so far is
    // taken regardless.
    explicit StrippedTextRecoverer(StrippedEncoding encoding, Offset maxPending = kMaxPending);
    ~StrippedTextRecoverer();
    StrippedTextRecoverer(const StrippedTextRecoverer&) = delete;
    StrippedTextRecoverer& operator=(const StrippedTextRecoverer&) = delete;

    // Appends to out the bytes that are settled.
    void Feed(std::string_view piece, ByteString& out);
    // The text has ended: appends the rest.
    void Finish(ByteString& out);

    static constexpr Offset kMaxPending = 16384;

private:
    class Impl;
    friend PreferredReading PreferredReadingAt(const ByteString&, StrippedEncoding, Offset,
                                               ToolKind);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace skarvel
