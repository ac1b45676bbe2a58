/*
 * Turns a document's raw bytes into drawable cells under one of ten display codecs, and turns
 * Unicode text back into bytes for those codecs. The multi-byte codecs read characters from flat
 * tables that ICU fills once, on first use: GetTables builds them for Shift_JIS and EUC-JP (which
 * ISO-2022-JP also uses), and TableOf builds one per other codec. Each Next* reader takes one cell
 * from an offset without reading past a limit. SplitCells runs the readers across a range,
 * restarting at given offsets and carrying the ISO-2022-JP shift state through. DecodeText is
 * built on SplitCells, and EncodeText accepts ICU's output only when DecodeText reads it back as
 * the same text.
 */
#include "framework/text/DisplayCodec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "base/Utf8.h"

namespace skarvel {
namespace {

// Every codec in the enum's order; AllDisplayCodecs hands this out, kCodecNames takes its size
// from it, and DisplayCodecForIcuName walks it.
constexpr std::array kCodecs{DisplayCodec::Latin1,     DisplayCodec::ShiftJis, DisplayCodec::EucJp,
                             DisplayCodec::Iso2022Jp,  DisplayCodec::Utf8,     DisplayCodec::EucKr,
                             DisplayCodec::Gb2312,     DisplayCodec::Big5,     DisplayCodec::Koi8R,
                             DisplayCodec::Windows1252};

// Indexed by the control byte's value 0x00-0x1F; CellLabel masks with 0x1F so the index stays in
// range.
constexpr std::array<const char*, 32> kControlNames{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Deleter that lets Converter close its ICU converter on every return path.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Returns a converter whose callbacks stop at the first illegal or unmappable input instead of
// substituting, so bad input surfaces as an error code. Returns nullptr when ICU cannot open
// `name`, and every caller checks for that.
Converter OpenStrict(const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    Converter conv(ucnv_open(name, &err));
    if (U_FAILURE(err)) return nullptr;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    return conv;
}

// The character `bytes` decode to as exactly one character, or 0. Private-use
// results count as undecodable: a user-defined area tells the reader nothing,
// and the bytes are more useful seen as hex.
char16_t DecodeOne(UConverter* conv, const char* bytes, int32_t n) {
    UErrorCode err = U_ZERO_ERROR;
    UChar out[4];
    // The converter is reused for thousands of calls, so a reset is needed; otherwise leftover
    // partial input from the previous call would be read as a prefix of this one.
    ucnv_resetToUnicode(conv);
    const int32_t len = ucnv_toUChars(conv, out, 4, bytes, n, &err);
    // Output that is not exactly one UTF-16 unit counts as undecodable: nothing, several
    // characters, or a surrogate pair, so supplementary characters never enter the tables.
    if (U_FAILURE(err) || len != 1) return 0;
    if (out[0] >= 0xE000 && out[0] <= 0xF8FF) return 0;
    // U+FFFD and 0x1A results are dropped as well, so substitute characters never reach the tables
    // as real characters.
    if (out[0] == 0xFFFD || out[0] == 0x1A) return 0;
    return out[0];
}

// Two-byte characters decoded once through ICU into flat tables, so drawing a
// screenful costs table lookups, not converter calls.
struct Tables {
    // Example: lead 0x81, trail 0x40 gives (0x81 - 0x80) * 256 + 0x40 = 320. 128 rows of 256 cover
    // every lead 0x80-0xFF with any trail byte, so a lookup never needs a range check.
    std::vector<char16_t> sjis;    // [(lead - 0x80) * 256 + trail]
    // A 94 x 94 grid of rows; b1 0xB0 with b2 0xA1 gives 15 * 94 + 0 = 1410.
    std::vector<char16_t> euc;     // [(b1 - 0xA1) * 94 + (b2 - 0xA1)]
    std::vector<char16_t> euc212;  // 0x8F b1 b2, same index
};

// Built once and thread-safely through call_once. If a converter fails to open, its table stays
// all zeros, so every multi-byte sequence in that codec shows as Invalid.
const Tables& GetTables() {
    static Tables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        tables.sjis.assign(128 * 256, 0);
        if (Converter conv = OpenStrict("windows-31j")) {
            for (int lead = 0x81; lead <= 0xFC; ++lead) {
                // Leads 0xA0-0xDF are never pair leads here; NextSjis reads 0xA1-0xDF as
                // single-byte characters.
                if (lead >= 0xA0 && lead <= 0xDF) continue;
                for (int trail = 0x40; trail <= 0xFC; ++trail) {
                    // Trail 0x7F and trails outside 0x40-0xFC keep 0, which NextSjis reads as "no
                    // character".
                    if (trail == 0x7F) continue;
                    const char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                    tables.sjis[static_cast<size_t>((lead - 0x80) * 256 + trail)] =
                        DecodeOne(conv.get(), b, 2);
                }
            }
        }
        tables.euc.assign(94 * 94, 0);
        tables.euc212.assign(94 * 94, 0);
        // One converter decodes both the two-byte and the three-byte (0x8F-prefixed) forms;
        // DecodeOne resets it between calls.
        if (Converter conv = OpenStrict("EUC-JP")) {
            for (int b1 = 0xA1; b1 <= 0xFE; ++b1) {
                for (int b2 = 0xA1; b2 <= 0xFE; ++b2) {
                    const size_t at = static_cast<size_t>((b1 - 0xA1) * 94 + (b2 - 0xA1));
                    const char two[2] = {static_cast<char>(b1), static_cast<char>(b2)};
                    tables.euc[at] = DecodeOne(conv.get(), two, 2);
                    const char three[3] = {'\x8F', static_cast<char>(b1), static_cast<char>(b2)};
                    tables.euc212[at] = DecodeOne(conv.get(), three, 3);
                }
            }
        }
    });
    return tables;
}

// Declared ahead because kCodecNames, which holds the names, is defined further down.
const char* IcuNameOf(DisplayCodec codec);

// The other encodings decoded once through ICU: what each byte 0x80-0xFF
// reads as alone, and each pair a lead byte 0x81-0xFE begins. 0 is a byte or
// pair ICU cannot decode; C1 controls count as such too, so they show as hex
// as they do in Latin-1.
struct ByteTable {
    // Indexed by byte - 0x80; a 0 entry means the byte alone is undecodable.
    std::array<char16_t, 128> single{};
    std::vector<char16_t> pairs;  // [(lead - 0x80) * 256 + trail]; empty for one-byte codecs
};

// Keeps one table and one once_flag per enum value, so each codec is decoded on its first use by
// any thread. `twoByte` takes effect only on that first call, and later calls return whatever was
// built then. SplitCells always passes the same value for a given codec.
const ByteTable& TableOf(DisplayCodec codec, bool twoByte) {
    // Assumes Windows1252 is the enum's last value.
    constexpr size_t kCount = static_cast<size_t>(DisplayCodec::Windows1252) + 1;
    static std::array<ByteTable, kCount> tables;
    static std::array<std::once_flag, kCount> once;
    const size_t at = static_cast<size_t>(codec);
    std::call_once(once[at], [&] {
        ByteTable& t = tables[at];
        Converter conv = OpenStrict(IcuNameOf(codec));
        // When the converter fails, `single` stays all zeros and `pairs` is never filled.
        if (!conv) return;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char one = static_cast<char>(b);
            const char16_t ch = DecodeOne(conv.get(), &one, 1);
            // Anything decoding below 0xA0 is stored as 0, which sends C1 controls to Invalid
            // cells.
            t.single[static_cast<size_t>(b - 0x80)] = ch >= 0xA0 ? ch : 0;
        }
        if (!twoByte) return;
        t.pairs.assign(128 * 256, 0);
        // Trails below 0x40 and trail 0xFF keep 0.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                t.pairs[static_cast<size_t>((lead - 0x80) * 256 + trail)] =
                    DecodeOne(conv.get(), b, 2);
            }
        }
    });
    return tables[at];
}

// Reads through unsigned char so bytes of 0x80 and above do not turn negative where char is
// signed.
inline unsigned Byte(const ByteString& t, Offset i) {
    return static_cast<unsigned char>(t[static_cast<size_t>(i)]);
}

// Length is narrowed to 16 bits; the readers pass at most the byte count of one character or
// escape sequence.
Cell MakeCell(Offset at, int length, CellKind kind, char32_t ch) {
    return Cell{at, static_cast<std::uint16_t>(length), kind, ch};
}

// A byte that decodes to itself in every codec's single-byte range.
Cell SingleByte(Offset at, unsigned b) {
    // Tab is tested before the control range because 0x09 is below 0x20. High bytes that reach
    // this function always come out Invalid.
    if (b == '\t') return MakeCell(at, 1, CellKind::Tab, b);
    if (b < 0x20 || b == 0x7F) return MakeCell(at, 1, CellKind::Control, b);
    if (b < 0x80) return MakeCell(at, 1, CellKind::Char, b);
    return MakeCell(at, 1, CellKind::Invalid, b);
}

Cell NextLatin1(const ByteString& t, Offset at) {
    const unsigned b = Byte(t, at);
    // 0xA0-0xFF are their own code points in Latin-1.
    if (b >= 0xA0) return MakeCell(at, 1, CellKind::Char, b);
    return SingleByte(at, b);  // 0x80-0x9F: C1 controls, shown as hex
}

Cell NextSjis(const ByteString& t, Offset at, Offset limit) {
    const unsigned b = Byte(t, at);
    if (b < 0x80) return SingleByte(at, b);
    // Arithmetic mapping: 0xA1 gives U+FF61 and 0xDF gives U+FF61 + 0x3E = U+FF9F.
    if (b >= 0xA1 && b <= 0xDF) return MakeCell(at, 1, CellKind::Char, 0xFF61 + (b - 0xA1));
    // A pair must end before `limit`, so a character never straddles a restart or the range end;
    // otherwise the lead byte shows as Invalid.
    if (at + 1 < limit && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) {
        const unsigned trail = Byte(t, at + 1);
        // The trail byte is not range-checked here: trails that were never filled in the table
        // read 0 and fall through.
        if (const char16_t ch = GetTables().sjis[(b - 0x80) * 256 + trail])
            return MakeCell(at, 2, CellKind::Char, ch);
    }
    // Only the lead byte is consumed, so the next call decodes the trail byte on its own.
    return MakeCell(at, 1, CellKind::Invalid, b);
}

char16_t EucPair(const std::vector<char16_t>& table, unsigned b1, unsigned b2) {
    // Rejects bytes outside 0xA1-0xFE, which keeps the index inside the 94 * 94 table and lets
    // callers pass any byte.
    if (b1 < 0xA1 || b1 > 0xFE || b2 < 0xA1 || b2 > 0xFE) return 0;
    return table[(b1 - 0xA1) * 94 + (b2 - 0xA1)];
}

Cell NextEuc(const ByteString& t, Offset at, Offset limit) {
    const unsigned b = Byte(t, at);
    if (b < 0x80) return SingleByte(at, b);
    // 0x8E plus one byte is a single half-width character, with the same arithmetic as in
    // Shift_JIS.
    if (b == 0x8E && at + 1 < limit) {
        const unsigned k = Byte(t, at + 1);
        if (k >= 0xA1 && k <= 0xDF) return MakeCell(at, 2, CellKind::Char, 0xFF61 + (k - 0xA1));
    } else if (b == 0x8F && at + 2 < limit) {
        if (const char16_t ch = EucPair(GetTables().euc212, Byte(t, at + 1), Byte(t, at + 2)))
            return MakeCell(at, 3, CellKind::Char, ch);
    } else if (at + 1 < limit) {
        if (const char16_t ch = EucPair(GetTables().euc, b, Byte(t, at + 1)))
            return MakeCell(at, 2, CellKind::Char, ch);
    }
    return MakeCell(at, 1, CellKind::Invalid, b);
}

// KOI8-R and Windows-1252: one byte, one character.
Cell NextSingleByte(const ByteTable& table, const ByteString& t, Offset at) {
    const unsigned b = Byte(t, at);
    if (b < 0x80) return SingleByte(at, b);
    // A zero table entry means the byte alone is undecodable.
    if (const char16_t ch = table.single[b - 0x80]) return MakeCell(at, 1, CellKind::Char, ch);
    return MakeCell(at, 1, CellKind::Invalid, b);
}

// EUC-KR, GB2312 and Big5: a pair where the encoding defines one, else a
// byte that stands alone.
Cell NextDoubleByte(const ByteTable& table, const ByteString& t, Offset at, Offset limit) {
    const unsigned b = Byte(t, at);
    if (b < 0x80) return SingleByte(at, b);
    // The pair is tried first. If it does not decode, the lead byte may still decode alone through
    // `single`.
    if (at + 1 < limit && b >= 0x81 && b <= 0xFE) {
        // Example: lead 0xB0, trail 0xA1 gives 0x30 * 256 + 0xA1 = 12449.
        if (const char16_t ch = table.pairs[(b - 0x80) * 256 + Byte(t, at + 1)])
            return MakeCell(at, 2, CellKind::Char, ch);
    }
    if (const char16_t ch = table.single[b - 0x80]) return MakeCell(at, 1, CellKind::Char, ch);
    return MakeCell(at, 1, CellKind::Invalid, b);
}

Cell NextUtf8(const ByteString& t, Offset at, Offset limit) {
    const unsigned b = Byte(t, at);
    if (b < 0x80) return SingleByte(at, b);
    char32_t ch = 0;
    // The sequence is read only up to `limit`. Only lengths above 1 are accepted for a high byte;
    // otherwise that one byte is Invalid and decoding resumes at the next byte.
    const int len = DecodeUtf8Sequence(reinterpret_cast<const unsigned char*>(t.data()) + at,
                                       static_cast<std::size_t>(limit - at), ch);
    if (len > 1) return MakeCell(at, len, CellKind::Char, ch);
    return MakeCell(at, 1, CellKind::Invalid, b);
}

// The ISO-2022-JP designation sequence starting at `at`, if any: its length
// and the state it selects.
int MatchEscape(const ByteString& t, Offset at, Offset limit, ShiftState* state) {
    struct Seq {
        const char* bytes;
        ShiftState state;
    };
    // No entry is a prefix of another, so the first match found is the only one possible.
    static constexpr Seq kSeqs[] = {
        {"\x1B(B", ShiftState::Ascii},     {"\x1B(J", ShiftState::Roman},
        {"\x1B(H", ShiftState::Roman},     {"\x1B(I", ShiftState::Katakana},
        {"\x1B$@", ShiftState::Kanji},     {"\x1B$B", ShiftState::Kanji},
        {"\x1B$(D", ShiftState::Kanji212}, {"\x1B$(B", ShiftState::Kanji},
        {"\x1B$(Q", ShiftState::Kanji},    {"\x1B&@", ShiftState::Ascii},
    };
    for (const Seq& s : kSeqs) {
        const Offset n = static_cast<Offset>(std::strlen(s.bytes));
        // The whole sequence must lie before `limit`; an escape cut by a restart or by the range
        // end is not recognised.
        if (at + n <= limit &&
            t.compare(static_cast<size_t>(at), static_cast<size_t>(n), s.bytes) == 0) {
            // ESC & @ only announces a revision; the set that follows decides.
            if (s.bytes[1] != '&') *state = s.state;
            // ESC & @ still returns its length, so it becomes one Escape cell while the state is
            // left as it was.
            return static_cast<int>(n);
        }
    }
    // No match leaves `state` untouched.
    return 0;
}

Cell NextIso2022(const ByteString& t, Offset at, Offset limit, ShiftState& state) {
    const unsigned b = Byte(t, at);
    if (b == 0x1B) {
        // A designation becomes one Escape cell with no character; the new state applies from the
        // next byte on.
        if (const int n = MatchEscape(t, at, limit, &state))
            return MakeCell(at, n, CellKind::Escape, 0);
        // An ESC that starts no known sequence becomes a Control cell labelled ESC.
        return SingleByte(at, b);
    }
    // Space, controls, DEL and high bytes are read the same way in every state; high bytes come
    // out Invalid.
    if (b < 0x21 || b > 0x7E) return SingleByte(at, b);
    switch (state) {
        case ShiftState::Ascii:
            return SingleByte(at, b);
        case ShiftState::Roman:
            // In this state 0x5C and 0x7E read as U+00A5 and U+203E, and every other byte reads as
            // ASCII.
            if (b == 0x5C) return MakeCell(at, 1, CellKind::Char, 0xA5);
            if (b == 0x7E) return MakeCell(at, 1, CellKind::Char, 0x203E);
            return SingleByte(at, b);
        case ShiftState::Katakana:
            // 0x21 gives U+FF61 and 0x5F gives U+FF9F; bytes 0x60-0x7E fall through to Invalid.
            if (b <= 0x5F) return MakeCell(at, 1, CellKind::Char, 0xFF61 + (b - 0x21));
            break;
        case ShiftState::Kanji:
        case ShiftState::Kanji212:
            if (at + 1 < limit) {
                const auto& table =
                    state == ShiftState::Kanji ? GetTables().euc : GetTables().euc212;
                // Setting the high bit turns the 7-bit pair into its EUC form so the EUC tables
                // serve it: 0x30 0x21 is looked up as 0xB0 0xA1.
                if (const char16_t ch = EucPair(table, b | 0x80, Byte(t, at + 1) | 0x80))
                    return MakeCell(at, 2, CellKind::Char, ch);
            }
            break;
    }
    return MakeCell(at, 1, CellKind::Invalid, b);
}

// True for Qt categories that leave no visible mark: non-spacing and enclosing marks, format and
// control characters, unassigned and private-use code points, surrogates, and line and paragraph
// separators.
bool DrawsNothing(char32_t ch) {
    switch (QChar::category(ch)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Other_Control:
        case QChar::Other_NotAssigned:
        case QChar::Other_PrivateUse:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::span<const DisplayCodec> AllDisplayCodecs() { return kCodecs; }

namespace {
// Menu name and ICU converter of each codec, in the enum's order.
struct CodecNames {
    const char* menu;
    const char* icu;
};
// Indexed by enum value through NamesOf, so the rows must follow the enum's order; the size comes
// from kCodecs.
constexpr std::array<CodecNames, kCodecs.size()> kCodecNames{{
    {"Latin-1", "ISO-8859-1"},
    {"Shift_JIS", "windows-31j"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"UTF-8", "UTF-8"},
    {"EUC-KR", "EUC-KR"},
    {"GB2312", "GB2312"},
    {"Big5", "Big5"},
    {"KOI8-R", "KOI8-R"},
    {"Windows-1252", "windows-1252"},
}};
// at() throws std::out_of_range for a value beyond the table.
const CodecNames& NamesOf(DisplayCodec codec) { return kCodecNames.at(static_cast<size_t>(codec)); }
const char* IcuNameOf(DisplayCodec codec) { return NamesOf(codec).icu; }

// ICU's own name for a converter, which every alias of it shares.
std::string CanonicalIcuName(const char* name) {
    // A plain converter is opened only to read its name. The result is an empty string when ICU
    // does not know `name`.
    UErrorCode err = U_ZERO_ERROR;
    Converter conv(ucnv_open(name, &err));
    if (U_FAILURE(err)) return {};
    err = U_ZERO_ERROR;
    const char* canonical = ucnv_getName(conv.get(), &err);
    return U_SUCCESS(err) && canonical ? canonical : "";
}
}  // namespace

QString DisplayCodecName(DisplayCodec codec) { return QString::fromLatin1(NamesOf(codec).menu); }

const char* DisplayCodecIcuName(DisplayCodec codec) { return NamesOf(codec).icu; }

std::optional<DisplayCodec> DisplayCodecForIcuName(const char* icuName) {
    if (!icuName || !*icuName) return std::nullopt;
    // Comparing canonical names lets any alias match. A converter is opened for `icuName` and for
    // each codec on every call.
    const std::string wanted = CanonicalIcuName(icuName);
    if (wanted.empty()) return std::nullopt;
    for (DisplayCodec codec : kCodecs)
        if (CanonicalIcuName(IcuNameOf(codec)) == wanted) return codec;
    return std::nullopt;
}

DisplayCodec DetectDisplayCodec(const ByteString& bytes) {
    if (bytes.empty()) return DisplayCodec::Latin1;
    UErrorCode err = U_ZERO_ERROR;
    UCharsetDetector* det = ucsdet_open(&err);
    if (U_FAILURE(err)) return DisplayCodec::Latin1;
    ucsdet_setText(det, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    int32_t count = 0;
    // The detector owns `matches`; they are read only before ucsdet_close.
    const UCharsetMatch** matches = ucsdet_detectAll(det, &count, &err);
    DisplayCodec result = DisplayCodec::Latin1;
    // The first match we can show wins; the detector orders by confidence.
    for (int32_t i = 0; U_SUCCESS(err) && i < count; ++i) {
        UErrorCode e = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &e);
        // Low confidence or an error ends the scan. Every recognised name also ends the scan, so
        // reaching this point means `result` is still Latin1.
        if (ucsdet_getConfidence(matches[i], &e) < 10 || U_FAILURE(e)) break;
        const QByteArray n(name);
        if (n == "Shift_JIS")
            result = DisplayCodec::ShiftJis;
        else if (n == "EUC-JP")
            result = DisplayCodec::EucJp;
        else if (n == "ISO-2022-JP")
            result = DisplayCodec::Iso2022Jp;
        else if (n == "UTF-8")
            result = DisplayCodec::Utf8;
        else if (n == "EUC-KR")
            result = DisplayCodec::EucKr;
        else if (n == "GB18030")  // the detector's name for simplified Chinese
            result = DisplayCodec::Gb2312;
        else if (n == "Big5")
            result = DisplayCodec::Big5;
        else if (n == "KOI8-R")
            result = DisplayCodec::Koi8R;
        // The detector says windows-1252 only when bytes 0x80-0x9F occur,
        // which Latin-1 would show as hex.
        else if (n == "windows-1252")
            result = DisplayCodec::Windows1252;
        else if (n.startsWith("ISO-8859") || n.startsWith("windows-125"))
            result = DisplayCodec::Latin1;
        else
            continue;
        // The first recognised name stops the scan; names none of the branches know reach
        // `continue` and the next match is tried.
        break;
    }
    // Closed on every path that opened the detector.
    ucsdet_close(det);
    return result;
}

ShiftState ShiftStateAt(DisplayCodec codec, const ByteString& text, Offset offset) {
    // Only ISO-2022-JP has state; any other codec, or an offset at or before the start, gives
    // Ascii.
    if (codec != DisplayCodec::Iso2022Jp || offset <= 0) return ShiftState::Ascii;
    const char* data = text.data();
    // The offset is clamped to the text size.
    size_t n = static_cast<size_t>(std::min<Offset>(offset, static_cast<Offset>(text.size())));
    while (n > 0) {
        // Scans backward for ESC bytes. The nearest designation that ends at or before `offset`
        // gives the state; for example "\x1B$B" at 0 and offset 5 gives Kanji.
        const void* hit = memrchr(data, 0x1B, n);
        if (!hit) break;
        const Offset at = static_cast<const char*>(hit) - data;
        ShiftState state = ShiftState::Ascii;
        // A sequence that runs past `offset`, a stray ESC, or ESC & @ is skipped, and the search
        // goes on before it.
        if (MatchEscape(text, at, offset, &state) && text[static_cast<size_t>(at) + 1] != '&')
            return state;
        // The next search covers only the bytes before this ESC.
        n = static_cast<size_t>(at);
    }
    return ShiftState::Ascii;
}

ShiftState SplitCells(DisplayCodec codec, const ByteString& text, Offset begin, Offset end,
                      std::span<const Offset> restarts, ShiftState state, std::vector<Cell>& out) {
    // Restarts at or before `begin` do not matter, since decoding already starts fresh there.
    auto next = std::upper_bound(restarts.begin(), restarts.end(), begin);
    Offset at = begin;
    while (at < end) {
        while (next != restarts.end() && *next <= at) ++next;
        // The next restart caps what a reader may consume. With restarts {5} and a Shift_JIS lead
        // at 4, the pair check 5 < 5 fails, 4 shows as Invalid, and 5 is decoded on its own.
        const Offset limit = next != restarts.end() && *next < end ? *next : end;
        Cell cell;
        switch (codec) {
            case DisplayCodec::Latin1:
                cell = NextLatin1(text, at);
                break;
            case DisplayCodec::ShiftJis:
                cell = NextSjis(text, at, limit);
                break;
            case DisplayCodec::EucJp:
                cell = NextEuc(text, at, limit);
                break;
            case DisplayCodec::Iso2022Jp:
                cell = NextIso2022(text, at, limit, state);
                break;
            case DisplayCodec::Utf8:
                cell = NextUtf8(text, at, limit);
                break;
            case DisplayCodec::Koi8R:
            case DisplayCodec::Windows1252:
                cell = NextSingleByte(TableOf(codec, false), text, at);
                break;
            case DisplayCodec::EucKr:
            case DisplayCodec::Gb2312:
            case DisplayCodec::Big5:
                cell = NextDoubleByte(TableOf(codec, true), text, at, limit);
                break;
        }
        // Only non-ASCII characters are checked, because bytes below 0x80 were already classed as
        // Char, Control or Tab.
        if (cell.kind == CellKind::Char && cell.ch >= 0x80 && DrawsNothing(cell.ch))
            cell.kind = CellKind::Invisible;
        out.push_back(cell);
        // Every cell covers at least one byte, so the loop always advances.
        at += cell.length;
    }
    // Only the ISO-2022-JP reader changes `state`; the caller passes it in for the next line.
    return state;
}

ByteString ShiftDesignation(ShiftState state) {
    // In the enum's order: ASCII, Roman, kanji, JIS X 0212, katakana.
    static constexpr std::array<const char*, 5> kDesignations{"\x1B(B", "\x1B(J", "\x1B$B",
                                                              "\x1B$(D", "\x1B(I"};
    // at() throws for a value outside the five states.
    return kDesignations.at(static_cast<size_t>(state));
}

// Char cells have no label and get an empty string.
QString CellLabel(const Cell& cell, const ByteString& text) {
    switch (cell.kind) {
        case CellKind::Control:
            if (cell.ch == 0x7F) return QStringLiteral("DEL");
            return QString::fromLatin1(kControlNames[cell.ch & 0x1F]);
        case CellKind::Invalid:
            return QLatin1Char('x') +
                   QStringLiteral("%1").arg(cell.ch, 2, 16, QLatin1Char('0')).toUpper();
        case CellKind::Tab:
            return QStringLiteral("HT");
        case CellKind::Invisible:
            // At least four uppercase hex digits: U+200B stays "U+200B", and U+10FFFF gives
            // "U+10FFFF".
            return QStringLiteral("U+%1").arg(cell.ch, 4, 16, QLatin1Char('0')).toUpper();
        case CellKind::Escape:
            return QStringLiteral("ESC ") +
                   QString::fromLatin1(text.data() + cell.start + 1, cell.length - 1);
        default:
            return {};
    }
}

QString DecodeText(DisplayCodec codec, const ByteString& bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    std::vector<Cell> cells;
    ShiftState state = ShiftState::Ascii;
    const Offset n = static_cast<Offset>(bytes.size());
    Offset at = 0;
    // Line breaks are no cells; split the content between them.
    while (at < n) {
        Offset brk = at;
        // Finds the next CR or LF. Each line's content is split separately with no restarts, and
        // the shift state carries over from one line to the next.
        while (brk < n && bytes[static_cast<size_t>(brk)] != '\r' &&
               bytes[static_cast<size_t>(brk)] != '\n')
            ++brk;
        cells.clear();
        state = SplitCells(codec, bytes, at, brk, {}, state, cells);
        for (const Cell& c : cells) {
            switch (c.kind) {
                case CellKind::Invisible:
                case CellKind::Char:
                    out.append(QString::fromUcs4(&c.ch, 1));
                    break;
                case CellKind::Tab:
                    out.append(QLatin1Char('\t'));
                    break;
                case CellKind::Control:
                    // Control bytes are kept as themselves, except NUL, which becomes U+FFFD.
                    out.append(c.ch ? QChar(c.ch) : QChar(0xFFFD));
                    break;
                case CellKind::Invalid:
                    out.append(QChar(0xFFFD));
                    break;
                case CellKind::Escape:
                    // Escape cells add no text; their state change has already been applied inside
                    // SplitCells.
                    break;
            }
        }
        // CR and LF are copied as they are. In a CRLF, the LF becomes an empty line followed by
        // its own break.
        if (brk < n) out.append(QChar(bytes[static_cast<size_t>(brk)]));
        // When the text ends without a break, brk is n and this step ends the loop.
        at = brk + 1;
    }
    return out;
}

std::optional<ByteString> EncodeText(DisplayCodec codec, const QString& text, QString* firstBad) {
    // A strict converter, so unmappable characters fail instead of being substituted. If the
    // converter cannot open, even empty text returns nullopt.
    Converter conv = OpenStrict(DisplayCodecIcuName(codec));
    if (!conv) return std::nullopt;
    auto encode = [&](const QString& s) -> std::optional<ByteString> {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetFromUnicode(conv.get());
        const auto* src = reinterpret_cast<const UChar*>(s.utf16());
        // Preflight with no buffer to learn the size; ICU reports U_BUFFER_OVERFLOW_ERROR for it,
        // which is expected.
        const int32_t need =
            ucnv_fromUChars(conv.get(), nullptr, 0, src, static_cast<int32_t>(s.size()), &err);
        if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::nullopt;
        ByteString out(static_cast<size_t>(need), '\0');
        err = U_ZERO_ERROR;
        // The buffer holds exactly `need` bytes with no room for a terminator, so the
        // not-terminated warning is accepted.
        ucnv_fromUChars(conv.get(), out.data(), need, src, static_cast<int32_t>(s.size()), &err);
        if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
        // A character the view would not show back as itself (a fallback
        // mapping, a private-use code) is as good as unencodable.
        if (DecodeText(codec, out) != s) return std::nullopt;
        return out;
    };
    if (text.isEmpty()) return ByteString{};
    // A piece that passes ICU but does not read back unchanged through DecodeText also fails here.
    if (auto whole = encode(text)) return whole;
    if (firstBad) {
        // Runs only when the whole text fails and `firstBad` is given. Each character is encoded
        // alone, keeping a high surrogate together with the unit after it. If every character
        // passes on its own, `firstBad` is left unchanged.
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString one = text.mid(i, len);
            if (!encode(one)) {
                *firstBad = one;
                break;
            }
            i += len;
        }
    }
    return std::nullopt;
}

}  // namespace skarvel
