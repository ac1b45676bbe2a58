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

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/EditBuffer.h"
#include "repair/Candidates.h"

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

// boundaries: the multipart boundaries that the message these bytes are
// part of declared before them, whose delimiter lines are left as they are
// (the bytes' own declarations count without being named).
ByteString RecoverStrippedHighBits(const ByteString& bytes, StrippedEncoding encoding,
                                   std::span<const std::string> boundaries = {});

// A row of a table of a character set ("302\t194\tC2\tÂ\tLATIN CAPITAL LETTER
// A WITH CIRCUMFLEX", also quoted "> "): its code in octal, decimal and
// hexadecimal, all three alike, then the character alone. The code tells
// whether the character was ASCII, where the letters around tell nothing.
struct CodeTableRow {
    std::size_t codes;  // where the codes start, in the line
    std::size_t at;     // of the character
    unsigned int code;  // the byte it was
    // Whether b, the character as the row shows it, is that byte without its
    // high bit: the row was stripped ("365 245 F5 u").
    bool StrippedTo(unsigned char b) const { return code >= 0x80 && b == (code & 0x7F); }
};
std::optional<CodeTableRow> ReadCodeTableRow(std::string_view line);

// What the model prefers at one offset, in the terms of the tool window.
struct PreferredReading {
    Offset length = 1;   // bytes the reading covers
    int candidate = 0;   // the tool's field (1-based) that offers exactly this reading, 0 if none
    bool bLeave = true;  // the reading leaves the bytes as they are
};

// The repair tool whose fields PreferredReadingAt answers in: the S-JIS and
// EUC tools for Japanese, the General tool for the others.
ToolKind ToolOf(StrippedEncoding encoding);

// The reading that the recovery of the whole text takes at offset p, so a
// tool's advice and the one-step recovery never disagree. The line holding p
// is read as the tool walks it: being repaired, so the bytes already
// repaired in it do not make it an intact line. Walking a text from its
// start and taking every reading advised thus gives what
// RecoverStrippedHighBits gives for it. Where p lies inside a character of
// the recovery, the best reading with a character starting at p. A text
// longer than StrippedAdvice::kWholeText is read in a window of whole lines
// around p reaching far past where the recovery settles.
// `candidate` counts in the fields of `tool`, by default ToolOf(encoding).
PreferredReading PreferredReadingAt(const ByteString& text, StrippedEncoding encoding, Offset p);
PreferredReading PreferredReadingAt(const ByteString& text, StrippedEncoding encoding, Offset p,
                                    ToolKind tool);

// PreferredReadingAt for a tool window that asks at every step: the
// recovery is kept while the text and the line asked about stay the same.
class StrippedAdvice {
public:
    PreferredReading At(const ByteString& text, StrippedEncoding encoding, Offset p);
    PreferredReading At(const ByteString& text, StrippedEncoding encoding, Offset p, ToolKind tool);

    // One reading of the recovery: where it starts, and the bytes it writes.
    struct Advised {
        Offset start = 0;
        PreferredReading reading;
        std::array<unsigned char, 3> bytes{};
    };

private:
    static std::vector<Advised> Readings(const ByteString& text, Offset lo, Offset hi,
                                         StrippedEncoding encoding, Offset repairing,
                                         Offset boundary);
    // Texts up to this size are recovered whole for the advice; a longer one
    // in a window of this reach around the line asked about.
    static constexpr Offset kWholeText = Offset{1} << 18;
    static constexpr Offset kReach = Offset{1} << 15;
    bool m_bValid = false;
    ByteString m_text;
    StrippedEncoding m_encoding = StrippedEncoding::EucJp;
    Offset m_lineStart = 0;
    std::vector<Advised> m_readings;  // by start
};

// A stretch of the text whose recovery was a close call: another reading of
// bytes [start, end) was only `margin` less likely (in natural log units).
struct UncertainSpan {
    Offset start = 0;
    Offset end = 0;
    double margin = 0;
};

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

    // Multipart boundaries declared before the text fed: their delimiter
    // lines are left as they are, as those the text declares itself.
    void KnowBoundaries(std::span<const std::string> boundaries);

    // From now on, notes the stretches whose reading won by less than
    // `margin` over another.
    void ExplainBelow(double margin);
    // The stretches noted in the bytes written so far, in order, each once.
    std::vector<UncertainSpan> TakeUncertain();

    static constexpr Offset kMaxPending = 16384;

private:
    class Impl;
    friend class StrippedAdvice;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace skarvel
