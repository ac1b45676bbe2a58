#include "diagnose/Diagnose.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "archive/Mime.h"
#include "base/MailFormat.h"
#include "base/Text.h"
#include "diagnose/TextModel.h"
#include "diagnose/Undo.h"
#include "recover/CharModel.h"
#include "recover/Recover.h"
#include "repair/Transforms.h"

namespace skarvel {

using diagnose::TextModel;

namespace {

// Costs are nats of the text model. A step has to pay for itself: damage is
// rarer than clean text, so every step of a chain is charged, and the chain
// must then still beat the text as it stands by a clear margin.
constexpr double kStepCost = 6.0;
constexpr double kMargin = 10.0;
// How much worse per character than the best a recovery of a long region's
// first lines may read and still be tried on the whole region: more than
// lines of one script differ by, far less than a misread script costs.
constexpr double kSamplePerChar = 1.5;
// Two readings of a long text differ by chance in proportion to the square
// root of its length; the margin grows with it.
constexpr double kMarginPerRootChar = 0.5;
constexpr double kTellingMargin = 2.0;
// Per character, above this the text as it stands reads so badly that the
// costly readings (ROT13, stripped high bits, double-byte misreads) are tried.
constexpr double kOddPerChar = 3.8;
// Per character, above this even text of many characters per word (Chinese,
// Japanese) reads too badly to be left alone without trying double-byte
// misreadings.
constexpr double kGarbledPerChar = 8.0;
// Per character, above this mostly-ASCII text may be text that lost its
// high bits: a double-byte encoding's, or Russian in KOI8-R, which comes
// out as capitals and symbols and reads only a little worse than English.
// Rules, data lines and header fields are left out of the judgement, so
// this can be low.
constexpr double kStrippedPerChar = 4.0;
// A paragraph shorter than this is not judged odd on its own. A short mail
// stripped of its high bits may have no longer one: a line of twelve
// Chinese characters is as long, and reads as junk beyond doubt; the search
// on it must still beat the text as it stands by the usual margin.
constexpr std::size_t kMinOddBytes = 24;
// The same for a paragraph of a text that shows the marks of lost accents
// elsewhere, which reads nearly as well as intact text.
constexpr std::size_t kMinLatinParagraph = 40;
constexpr std::size_t kBeam = 4;
constexpr int kMaxSteps = 3;
constexpr std::size_t kMaxRegion = 1 << 16;
// Bytes other than line ends a region needs for a recovery of stripped high
// bits to be tried on it alone: two characters of a double-byte encoding.
constexpr std::size_t kMinStrippedText = 4;
// A region this short gives the text model too little to find it odd.
constexpr std::size_t kShortRegion = 64;
// At most this many letters of Western European text per mark its lost
// accents left (à, ü, ¿, ¡ are far more common).
constexpr std::size_t kLettersPerLatinSign = 400;
// How much more often a word must have been seen in training than what
// stripping left of it, to count as made known: ten times (levels are 16
// ln(count)).
constexpr int kMuchCommoner = 37;
// What a word that a recovery of accents made known is worth, in nats: about
// what the recovery's own model gives a word seen in training.
constexpr double kKnownWordEvidence = 6.0;
// What a row of a character set's table that stripping left its mark on
// (see StrippedCodeRows) is worth, in nats: it proves the stripping, well
// beyond the 7 nats or so that its recovered character, alone between tabs,
// costs the text model.
constexpr double kCodeRowEvidence = 20.0;
// The recovery of Western European text, which lost only its accents.
constexpr std::string_view kRecoverLatin = "recover windows-1252";

struct Reading {
    double cost = 0;
    std::string encoding;  // the converter that reads the bytes best
    std::size_t chars = 0;
};

constexpr double kNoLimit = 1e300;

// Stops early, with a sum above `limit`, once the sum passes it.
double CostOfChars(const std::u32string& chars, double limit = kNoLimit) {
    const TextModel& m = TextModel::BuiltIn();
    char32_t prev = '\n';
    double sum = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        if ((i & 63) == 63 && sum > limit) return sum;
        if (c == '\r') continue;
        if (c == '\t') c = ' ';
        sum += m.Cost(prev, c);
        prev = c;
    }
    return sum;
}

bool AllAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

double CostOfAscii(std::string_view s) {
    const TextModel& m = TextModel::BuiltIn();
    char32_t prev = '\n';
    double sum = 0;
    for (unsigned char c : s) {
        if (c == '\r') continue;
        if (c >= 0x80) {
            // Not ASCII: judged elsewhere; the next letter starts afresh.
            prev = ' ';
            continue;
        }
        char32_t ch = c == '\t' ? ' ' : c;
        sum += m.Cost(prev, ch);
        prev = ch;
    }
    return sum;
}

// The encodings a text as it stands may be in, best guesses first.
const std::vector<std::string>& LegacyEncodings() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l = {"EUC-JP", "Shift_JIS"};
        for (const StrippedEncodingInfo& info : StrippedEncodings()) {
            if (std::find(l.begin(), l.end(), info.icuName) == l.end()) l.push_back(info.icuName);
        }
        for (const char* name : {"windows-1252", "ISO-8859-1"}) {
            if (std::find(l.begin(), l.end(), name) == l.end()) l.push_back(name);
        }
        return l;
    }();
    return list;
}

const std::vector<std::string> kMisreadSources = {"UTF-8", "Shift_JIS", "EUC-JP"};
const std::vector<std::string> kLegacySources = {"Shift_JIS", "EUC-JP"};
const std::vector<std::string> kUtf8Only = {"UTF-8"};

constexpr const char* kC1Step = "mojibake windows-1252 read as iso-8859-1";

double PreferChar(char32_t prev, char32_t c) { return TextModel::BuiltIn().Cost(prev, c); }

// The reading of characters decoded from `encoding`; nothing when they cost
// more than `limit`.
std::optional<Reading> Scored(const std::u32string& chars, const std::string& encoding,
                              double limit) {
    const double cost = CostOfChars(chars, limit);
    if (cost > limit) return std::nullopt;
    return Reading{cost, encoding, chars.size()};
}

// Nothing when the bytes are not in the encoding, or cost more than `limit`.
std::optional<Reading> ReadAs(std::string_view bytes, const std::string& encoding,
                              double limit = kNoLimit) {
    thread_local std::u32string chars;
    if (!diagnose::DecodeStrict(bytes, encoding.c_str(), chars)) return std::nullopt;
    return Scored(chars, encoding, limit);
}

// The most plausible reading among `encodings` (all when empty); one with
// no encoding when none costs `limit` or less.
Reading BestReading(std::string_view bytes, const std::vector<std::string>* encodings = nullptr,
                    double limit = kNoLimit) {
    const bool bEsc = bytes.find('\x1b') != std::string_view::npos;
    if (!encodings && !bEsc && AllAscii(bytes))
        return {CostOfAscii(bytes), "US-ASCII", bytes.size()};
    std::optional<Reading> best;
    // A reading that costs more than the best so far cannot win.
    auto bound = [&] { return best ? std::min(limit, best->cost) : limit; };
    auto keep = [&](std::optional<Reading> r) {
        if (r && (!best || r->cost < best->cost)) best = std::move(r);
    };
    auto consider = [&](const std::string& e) { keep(ReadAs(bytes, e, bound())); };
    if (encodings) {
        for (const std::string& e : *encodings) consider(e);
        if (bEsc) consider("ISO-2022-JP");
        if (!best) return {kNoLimit, "", 0};
        return *best;
    }
    if (bEsc) consider("ISO-2022-JP");
    // Valid UTF-8 is read as nothing else; it is decoded once, to tell and
    // to score.
    thread_local std::u32string utf8;
    if (diagnose::DecodeStrict(bytes, "UTF-8", utf8)) {
        keep(Scored(utf8, "UTF-8", bound()));
        if (!best) return {kNoLimit, "", 0};
        return *best;
    }
    for (const std::string& e : LegacyEncodings()) consider(e);
    if (!best) return {kNoLimit, "", 0};
    return *best;
}

// --- the undo steps by name -------------------------------------------------

// An "=XX" escape as encoders write it (upper-case hex digits), or a soft
// line break. Decoding takes either case; only these tell the encoding.
bool HasQpEscape(std::string_view s) {
    auto upperHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    for (std::size_t i = s.find('='); i != std::string_view::npos; i = s.find('=', i + 1)) {
        if (i + 2 < s.size() && upperHex(s[i + 1]) && upperHex(s[i + 2])) return true;
        if (i + 1 < s.size() && (s[i + 1] == '\n' || s[i + 1] == '\r')) return true;
    }
    return false;
}

// How many "=XX" escapes of bytes with the high bit the text holds.
std::size_t QpHighEscapes(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = s.find('='); i != std::string_view::npos && i + 2 < s.size();
         i = s.find('=', i + 1)) {
        const unsigned char a = static_cast<unsigned char>(s[i + 1]);
        n += ((a >= '8' && a <= '9') || (a >= 'A' && a <= 'F')) &&
             std::isxdigit(static_cast<unsigned char>(s[i + 2]));
    }
    return n;
}

// A shift into JIS X 0208 that lost its ESC. Between an intact shift into
// JIS X 0208 and the shift out, "$B" is a character (ぃ), not a remain.
bool HasJisRemains(std::string_view s) {
    bool bKanji = false;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const char c = s[i];
        if (c == '\x1b' && i + 2 < s.size()) {
            if (s[i + 1] == '$' && (s[i + 2] == 'B' || s[i + 2] == '@'))
                bKanji = true;
            else if (s[i + 1] == '(')
                bKanji = false;
            i += 2;
        } else if (c == '$' && !bKanji && (s[i + 1] == 'B' || s[i + 1] == '@')) {
            return true;
        }
    }
    return false;
}

// Every shift into JIS X 0208 that lost its ESC shifted back out on its
// line, as ISO-2022-JP has it: JIS that lost its ESC bytes, not text that
// lost its high bits (where "$B" is a kana and "(B" a box-drawing piece).
bool LooksJisLost(std::string_view s) {
    std::size_t shifts = 0;
    for (std::size_t i = s.find('$'); i != std::string_view::npos && i + 1 < s.size();
         i = s.find('$', i + 1)) {
        if ((s[i + 1] != 'B' && s[i + 1] != '@') || (i > 0 && s[i - 1] == '\x1b')) continue;
        const std::size_t eol = s.find('\n', i);
        const std::string_view rest =
            s.substr(i + 2, eol == std::string_view::npos ? std::string_view::npos : eol - i - 2);
        std::size_t back = std::string_view::npos;
        for (const char* out : {"(B", "(J"}) back = std::min(back, rest.find(out));
        if (back == std::string_view::npos) return false;
        ++shifts;
        i += 2 + back;
    }
    return shifts > 0;
}

bool HasStrayControls(std::string_view s) {
    for (unsigned char c : s) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1b) return true;
    }
    return false;
}

// Russian in KOI8-R that lost its high bits: its small letters come out as
// ASCII capitals, so that a paragraph reads as capitals that the text model
// finds only a little odd, and its capitals as small letters ("pROCESS" for
// Процесс); ш щ э ч ъ ю become [ ] \ ^ _ @ inside words ("O[IBOK" for
// ошибок). Capitals in English have neither sign.
bool LooksStrippedCyrillic(std::string_view s) {
    enum : unsigned char { kOther, kSmall, kCapital, kMark };
    static constexpr std::array<unsigned char, 256> kClass = [] {
        std::array<unsigned char, 256> c{};
        for (int b = 'a'; b <= 'z'; ++b) c[b] = kSmall;
        for (int b = 'A'; b <= 'Z'; ++b) c[b] = kCapital;
        for (const char m : std::string_view("[]\\^_@{}|~"))
            c[static_cast<unsigned char>(m)] = kMark;
        return c;
    }();
    const auto cls = [&](std::size_t i) {
        return i < s.size() ? kClass[static_cast<unsigned char>(s[i])]
                            : static_cast<unsigned char>(kOther);
    };
    const auto letter = [](unsigned char k) { return k == kSmall || k == kCapital; };
    std::size_t capitals = 0;
    std::size_t small = 0;
    std::size_t signs = 0;
    unsigned char before = kOther;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char k = kClass[static_cast<unsigned char>(s[i])];
        capitals += k == kCapital;
        small += k == kSmall;
        // A mark inside a word, or a word of a small letter and three
        // capitals or more.
        if ((k == kMark && letter(before) && letter(cls(i + 1))) ||
            (k == kSmall && !letter(before) && cls(i + 1) == kCapital && cls(i + 2) == kCapital &&
             cls(i + 3) == kCapital)) {
            ++signs;
        }
        before = k;
    }
    return capitals >= 40 && capitals >= 3 * small && signs >= 2;
}

// Western European text in Windows-1252 or ISO-8859-1 that lost its high
// bits keeps its small letters, and its accents turn into letters (é is i,
// è h, ó s) but also into marks where no text puts them: à is ` ("mise `
// jour", "voil`"), ü | ("f|r"), ¿ and ¡ ? and ! before a word ("?Qui").
struct LatinSigns {
    std::size_t signs = 0;
    std::size_t letters = 0;
    // Accented letters are common: a sign in a few hundred letters at least,
    // where a pipe or a backtick in English or code is rare.
    bool Looks() const {
        return letters >= 40 && signs >= 2 && signs * kLettersPerLatinSign >= letters;
    }
};
LatinSigns CountLatinSigns(std::string_view s) {
    // Every byte passes here: letters are counted from a table, and only the
    // four marks are looked at around them.
    enum : unsigned char { kOther, kLetter, kMark };
    static constexpr std::array<unsigned char, 256> kClass = [] {
        std::array<unsigned char, 256> c{};
        for (int b = 'a'; b <= 'z'; ++b) c[b] = c[b - 32] = kLetter;
        c['`'] = c['|'] = c['?'] = c['!'] = kMark;
        return c;
    }();
    const auto cls = [&](std::size_t i) {
        return i < s.size() ? kClass[static_cast<unsigned char>(s[i])]
                            : static_cast<unsigned char>(kOther);
    };
    std::size_t signs = 0;
    std::size_t letters = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char k = kClass[static_cast<unsigned char>(s[i])];
        letters += k == kLetter;
        if (k != kMark) continue;
        const char c = s[i];
        const char before = i > 0 ? s[i - 1] : ' ';
        const char after = i + 1 < s.size() ? s[i + 1] : ' ';
        const bool bSpaceBefore = before == ' ' || before == '\n';
        const bool bLetterBefore = i > 0 && cls(i - 1) == kLetter;
        const bool bLetterAfter = cls(i + 1) == kLetter;
        if (c == '`') {
            signs += (bSpaceBefore && after == ' ') ||
                     (bLetterBefore && !bLetterAfter && after != '`' && after != '\'');
        } else if (c == '|') {
            signs += bLetterAfter && (bLetterBefore || bSpaceBefore);
        } else {
            signs += bLetterAfter && bSpaceBefore;
        }
    }
    return {signs, letters};
}
bool LooksStrippedLatin(std::string_view s) { return CountLatinSigns(s).Looks(); }

// The accents a Western European text lost are letters in a few words, which
// a text model of characters barely weighs: "problhme" and "problème" read
// alike to it. The recovery's words tell instead: how many words that
// training never showed came back as words it did, of how many words the
// recovery changed.
struct MadeKnown {
    std::size_t known = 0;
    std::size_t changed = 0;
    // Evidence of its own: two in three of the changed words made known.
    std::size_t Convincing() const { return known * 3 >= changed * 2 ? known : 0; }
};
MadeKnown WordsMadeKnown(std::string_view before, std::string_view after) {
    using recover::CharModel;
    const CharModel& model = CharModel::BuiltIn(recover::Script::Latin);
    MadeKnown m;
    for (std::size_t i = 0; i < after.size();) {
        const auto fold = [&](char c) { return model.FoldedLetter(static_cast<unsigned char>(c)); };
        if (fold(after[i]) == CharModel::kNotLetter) {
            ++i;
            continue;
        }
        std::size_t end = i;
        std::uint32_t hashAfter = CharModel::kWordHashStart;
        std::uint32_t hashBefore = CharModel::kWordHashStart;
        bool bChanged = false;
        bool bBeforeLetters = true;
        for (; end < after.size() && fold(after[end]) != CharModel::kNotLetter; ++end) {
            hashAfter = CharModel::WordHash(hashAfter, fold(after[end]));
            bChanged = bChanged || after[end] != before[end];
            const recover::CharId b = fold(before[end]);
            bBeforeLetters = bBeforeLetters && b != CharModel::kNotLetter;
            hashBefore = CharModel::WordHash(hashBefore, b);
        }
        if (bChanged && end - i >= 2) {
            ++m.changed;
            // A word seen far more often than what stripping left of it
            // ("gráfico" and "grafico") counts as made known too.
            const int was = bBeforeLetters ? model.WordLevel(hashBefore) : -1;
            const int is = model.WordLevel(hashAfter);
            if (is >= 0 && (was < 0 || is >= was + kMuchCommoner)) ++m.known;
        }
        i = end;
    }
    return m;
}

// Rows of a table of a character set whose code is of a byte beyond ASCII
// and whose character is that byte without its high bit ("365 245 F5 u"):
// no text writes such a row, and stripping makes one of every row of the
// table's upper half. Each tells that its line was stripped, where its
// recovered character, alone between tabs, reads worse to the text model.
std::size_t StrippedCodeRows(std::string_view s) {
    std::size_t rows = 0;
    for (std::string_view line : Lines(s)) {
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (const auto row = ReadCodeTableRow(line);
            row && row->at < line.size() &&
            row->StrippedTo(static_cast<unsigned char>(line[row->at])))
            ++rows;
    }
    return rows;
}

// Whether all a recovery of accents changed is guillemets, paired on their
// lines ("(;numbered+)" as "(»numbered«)"): a pair is as telling as a word
// made known, as no stripped text pairs ';' and '+' so by chance.
bool OnlyPairedGuillemets(std::string_view before, std::string_view after) {
    int open = 0;
    int close = 0;
    bool bAny = false;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        const auto c = static_cast<unsigned char>(after[i]);
        if (before[i] != after[i]) {
            if (c != 0xAB && c != 0xBB) return false;
            ++(c == 0xAB ? open : close);
            bAny = true;
        }
        if (c == '\n' || i + 1 == after.size()) {
            if (open != close) return false;
            open = close = 0;
        }
    }
    return bAny;
}

// Words that training never showed, of which one letter with its high bit
// set makes one it did: "difaut" défaut, "enthdlt" enthält, "parametro"
// parámetro. Stripped Western European text is full of them where it shows
// none of the marks (ä is d, é i), English and code have few. Counted over
// the first words only, which tell as well as all: a clean text of any size
// is looked at quickly.
struct AccentWords {
    std::size_t words = 0;  // of four letters or more
    std::size_t oneAway = 0;
    // One word in 25: stripped mails in French, German and Spanish show one
    // in 6 to 19, the clean English mails and documents one in 50 at most.
    bool Looks() const { return oneAway >= 3 && oneAway * 25 >= words; }
};
AccentWords CountAccentWords(std::string_view text) {
    using recover::CharModel;
    constexpr std::size_t kWordsLookedAt = 4000;
    const CharModel& model = CharModel::BuiltIn(recover::Script::Latin);
    const auto letter = [&](unsigned char c) {
        return c < 0x80 && model.FoldedLetter(c) != CharModel::kNotLetter;
    };
    AccentWords n;
    std::array<recover::CharId, 32> word{};
    for (std::size_t i = 0; i < text.size() && n.words < kWordsLookedAt;) {
        if (!letter(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && letter(static_cast<unsigned char>(text[end]))) ++end;
        const std::size_t len = end - i;
        const bool bAfterHigh = end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80;
        if (len < 4 || len > word.size() || bAfterHigh) {
            i = end;
            continue;
        }
        ++n.words;
        std::uint32_t hash = CharModel::kWordHashStart;
        for (std::size_t j = 0; j < len; ++j) {
            word[j] = model.FoldedLetter(static_cast<unsigned char>(text[i + j]));
            hash = CharModel::WordHash(hash, word[j]);
        }
        if (model.WordLevel(hash) < 0) {
            for (std::size_t j = 0; j < len; ++j) {
                const recover::CharId accented =
                    model.FoldedLetter(static_cast<unsigned char>(text[i + j]) | 0x80);
                if (accented == CharModel::kNotLetter) continue;
                std::uint32_t h = CharModel::kWordHashStart;
                for (std::size_t k = 0; k < len; ++k) {
                    h = CharModel::WordHash(h, k == j ? accented : word[k]);
                }
                if (model.WordLevel(h) >= 0) {
                    ++n.oneAway;
                    break;
                }
            }
        }
        i = end;
    }
    return n;
}

std::size_t HighBytes(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += c >= 0x80;
    return n;
}

double PerChar(const Reading& r) { return r.chars > 0 ? r.cost / static_cast<double>(r.chars) : 0; }

// Mostly ASCII that reads badly: what ROT13 and stripped high bits leave.
// (ROT13 over Latin text keeps its accented letters.)
bool IsOdd(const Reading& r, std::string_view bytes) {
    return HighBytes(bytes) * 8 <= bytes.size() && PerChar(r) > kOddPerChar;
}

// A line of encoded data: base64, digests, identifiers. It reads oddly
// whatever it is, while text that lost its high bits or went through ROT13
// keeps the punctuation of its characters' bytes: a third of the printable
// ASCII is not letters or digits, and text in Chinese or Japanese uses all
// of it.
bool IsDataLine(std::string_view line) {
    constexpr std::size_t kLongToken = 16;
    auto isAlnum = [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    std::size_t total = 0;
    std::size_t data = 0;
    bool bBase64 = true;  // the whole line in the base64 alphabet
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() &&
               (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n'))
            ++i;
        const std::size_t start = i;
        std::size_t alnum = 0;
        bool bDigit = false;
        bool bLetter = false;
        for (; i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
               line[i] != '\n';
             ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            alnum += isAlnum(c);
            bDigit = bDigit || (c >= '0' && c <= '9') || c == '+' || c == '/';
            bLetter = bLetter || (isAlnum(c) && c > '9');
            bBase64 = bBase64 && (isAlnum(c) || c == '+' || c == '/' || c == '=');
        }
        const std::size_t n = i - start;
        total += n;
        // A long token of mostly letters and digits, both.
        if (n >= kLongToken && alnum * 5 >= n * 4 && bDigit && bLetter)
            data += n;
        else if (n > 0 && bBase64 && bDigit && bLetter && n >= 8 && total == n)
            data += n;
    }
    return total >= 8 && data * 4 >= total * 3;
}

// The signs of lost accents in a whole text, its data lines left out: the
// letters of a mail's base64 attachment would dilute those of its text.
LatinSigns CountLatinSignsOfText(std::string_view text) {
    LatinSigns total;
    for (const std::string_view line : Lines(text)) {
        if (!IsDataLine(line)) {
            const LatinSigns signs = CountLatinSigns(line);
            total.signs += signs.signs;
            total.letters += signs.letters;
        }
    }
    return total;
}

// A line of one symbol repeated: the rule under a heading ("^^^^^^"), a
// separator. Layout, not text; read as a stripped script it becomes a
// row of letters.
bool IsRuleLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos || last < first + 2) return false;
    const char c = line[first];
    if (!IsAsciiPunct(c)) return false;
    for (std::size_t i = first; i <= last; ++i) {
        if (line[i] != c) return false;
    }
    return true;
}

// Per character, what the text's lines other than data lines, rules, blocks
// of header fields and blank lines cost as ASCII (0 when they are too few to tell):
// whether text reads oddly is judged on them.
double ProsePerChar(std::string_view s) {
    constexpr std::size_t kFewest = 16;
    std::string prose;
    // A block of header fields starts where a paragraph or a MIME part does
    // and runs to the blank line that ends it, whatever its lines look like
    // (some mail programs fold long fields without the leading space).
    // Headers carry tokens, addresses and identifiers that read oddly as
    // text whatever happened to the body.
    bool bBlockStart = true;
    bool bHeaders = false;
    for (const std::string_view line : Lines(s)) {
        const bool bBlank = line.find_first_not_of(" \t\r\n") == std::string_view::npos;
        if (bBlank) {
            bHeaders = false;
        } else if (bBlockStart && !HeaderFieldName(line).empty()) {
            bHeaders = true;
        }
        if (!bBlank && !bHeaders && !IsDataLine(line) && !IsRuleLine(line)) prose.append(line);
        bBlockStart = bBlank || line.rfind("--", 0) == 0;
    }
    return prose.size() < kFewest ? 0 : CostOfAscii(prose) / static_cast<double>(prose.size());
}

// Whether two characters of the single-byte tables' upper halves (Latin,
// Greek, Cyrillic, punctuation, box drawing: all below U+2600) stand next to
// each other, as every misread UTF-8 sequence makes them; text in CJK
// scripts, which has none, is not read through those tables at all. Two
// box-drawing characters together are line art: a misread of a letter puts
// a box-drawing lead beside a letter or a symbol nearly always.
bool HasMisreadPair(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    bool bPrev = false;
    bool bPrevBox = false;
    // A capital of the leads' range after a small letter, then a space:
    // "voilÃ ", where the no-break space that ended "à" became a space.
    int smallThenLead = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b == ' ' && smallThenLead == 2) return true;
            smallThenLead = b >= 'a' && b <= 'z' ? 1 : 0;
            bPrev = false;
            ++i;
            continue;
        }
        smallThenLead = smallThenLead == 1 && b == 0xC3 && i + 1 < n && p[i + 1] >= 0x82 &&
                                p[i + 1] <= 0x9E && p[i + 1] != 0x97
                            ? 2
                            : 0;
        std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        const bool bLow = (b >= 0xC2 && b <= 0xDF) || (b == 0xE2 && i + 1 < n && p[i + 1] < 0x98);
        // U+2500..U+259F: box drawing and block elements.
        const bool bBox =
            b == 0xE2 && i + 2 < n &&
            (p[i + 1] == 0x94 || p[i + 1] == 0x95 || (p[i + 1] == 0x96 && p[i + 2] < 0xA0));
        if (bLow && bPrev && !(bBox && bPrevBox)) return true;
        // A lead whose next byte a reader could not show.
        if (bPrev && b == 0xEF && i + 2 < n && p[i + 1] == 0xBF && p[i + 2] == 0xBD) return true;
        bPrev = bLow;
        bPrevBox = bBox;
        i += len;
    }
    return false;
}

// UTF-8 of C1 controls (U+0080..U+009F).
bool HasC1(std::string_view s);

// Characters that misreading as a double-byte table leaves: half-width
// katakana, and replacement characters where bytes formed nothing.
bool HasDoubleByteDebris(std::string_view s) {
    return s.find("\xEF\xBD") != std::string_view::npos ||
           s.find("\xEF\xBE") != std::string_view::npos ||
           s.find("\xEF\xBF\xBD") != std::string_view::npos;
}

// Whether the text reads as a quoted-printable encoder writes: every "=" an
// escape or a soft line break; escapes only of bytes an encoder has to
// escape (high bytes, controls, "=", blanks, and the punctuation some
// gateways mangle), never of letters or digits; soft breaks only where a
// line grew long; and at least one escape of a byte no text shows as it is
// (soft breaks alone prove nothing: prose and code end lines with "=" too).
bool LooksQpEncoded(std::string_view s) {
    constexpr std::size_t kShortestBrokenLine = 50;
    constexpr std::string_view kEscapable = "=\t !\"#$@[\\]^`{|}~";
    bool bEvidence = false;
    std::size_t lineStart = 0;
    for (std::size_t i = s.find('='); i != std::string_view::npos; i = s.find('=', i + 1)) {
        const std::size_t nl = i == 0 ? std::string_view::npos : s.rfind('\n', i - 1);
        lineStart = nl == std::string_view::npos ? 0 : nl + 1;
        if (i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            const int v = std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16);
            if (v >= 0x80 || v < 0x20)
                bEvidence = true;
            else if (v >= 0x20 && v < 0x7F &&
                     kEscapable.find(static_cast<char>(v)) == std::string_view::npos)
                return false;
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
        if (j == s.size() || s[j] == '\n' ||
            (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n')) {
            if (i - lineStart < kShortestBrokenLine) return false;
            continue;
        }
        return false;
    }
    return bEvidence;
}

// The stretches of s that are ASCII by their making, which no path strips
// and which read the same either way: web addresses ("https://..." up to a
// space or '>') and file paths ("/proc/sys/...", a word that starts with '/'
// and holds another, up to a space, ')' or '>').
std::vector<std::pair<std::size_t, std::size_t>> AsciiByMaking(std::string_view s) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    const auto endOf = [&](std::size_t i) {
        while (i < s.size() && !IsAsciiSpace(s[i]) && s[i] != '>' && s[i] != ')') ++i;
        return i;
    };
    for (std::size_t i = 0; i < s.size();) {
        const bool bWordStart =
            i == 0 || IsAsciiSpace(s[i - 1]) || s[i - 1] == '(' || s[i - 1] == '<';
        std::size_t end = i;
        if (s.compare(i, 3, "://") == 0) {
            std::size_t from = i;
            while (from > 0 && IsAsciiAlpha(s[from - 1])) --from;
            if (from < i) {
                end = endOf(i + 3);
                if (!spans.empty() && spans.back().second > from) from = spans.back().second;
                spans.emplace_back(from, end);
            }
        } else if (s[i] == '/' && bWordStart) {
            end = endOf(i + 1);
            if (std::string_view(s.data() + i + 1, end - i - 1).find('/') != std::string_view::npos)
                spans.emplace_back(i, end);
        }
        i = std::max(end, i + 1);
    }
    return spans;
}

// The bytes of s outside what is ASCII by its making: a line of a few
// characters and an address is as short as its characters.
std::size_t BytesBesideAddresses(std::string_view s) {
    std::size_t n = s.size();
    for (const auto& [from, to] : AsciiByMaking(s)) n -= to - from;
    return n;
}

// Text that lost its high bits gets most of them back: a recovery that
// touches only a few bytes of a text found a few odd words, not damage.
// Addresses and paths, which no mail path strips, count for neither.
bool ChangesMuch(std::string_view before, std::string_view after) {
    std::size_t changed = 0;
    std::size_t letters = 0;
    const auto spans = AsciiByMaking(before);
    auto span = spans.begin();
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        while (span != spans.end() && span->second <= i) ++span;
        if (span != spans.end() && i >= span->first) continue;
        changed += before[i] != after[i];
        letters += before[i] != ' ' && before[i] != '\n' && before[i] != '\r' && before[i] != '\t';
    }
    return changed * 4 >= letters;
}

// Japanese text has kana in nearly every sentence; a few accented letters
// that happen to pair up into kanji have none.
bool ReadsAsJapanese(std::string_view bytes) {
    std::u32string chars;
    for (const char* e : {"UTF-8", "Shift_JIS", "EUC-JP"}) {
        if (!diagnose::DecodeStrict(bytes, e, chars)) continue;
        int kana = 0;
        for (char32_t c : chars) kana += c >= 0x3041 && c <= 0x30FE;
        if (kana >= 2) return true;
    }
    return false;
}

struct Candidate {
    std::string name;
    ByteString bytes;
    const std::vector<std::string>* readAs = nullptr;  // restricts the reading
    std::vector<std::string> own;
    // A misread that explains every non-ASCII character and shows a sign
    // that no text does.
    bool bTelling = false;
    // Nats of evidence the text model cannot see (words of the recovery's
    // lexicon), taken off the reading's cost.
    double evidence = 0;
};

// Every single step that changes s, without judging it.
// Recovery reads a text best, and fastest, whole: a message's regions that
// need it take their part of one recovery of the whole text. The recovery
// keeps the length, so the part is the same bytes.
struct WholeText {
    // A text the size of a message is recovered whole; in a longer one
    // (many messages in a row) each region that needs it is recovered on
    // its own, so that a text with a few damaged messages does not pay for
    // recovering all of it.
    static constexpr std::size_t kWhole = std::size_t{1} << 14;
    const ByteString* text = nullptr;
    // Whether the text shows the marks of Western European text that lost
    // its accents: its paragraphs without an à or a ü are then tried too.
    bool bLatinSigns = false;
    bool bLatinPossible = false;         // it holds two such marks at all
    std::vector<std::size_t> stretches;  // where each part recovered alone begins; the first at 0
    std::size_t begin = 0;               // of the region being searched
    std::map<std::pair<std::size_t, int>, ByteString> recovered;
    // The multipart boundaries the text declares: a part recovered on its
    // own leaves their delimiter lines as they are all the same.
    std::vector<std::string> boundaries;

    ByteString Recover(const ByteString& region, const StrippedEncodingInfo& info) {
        if (!text || stretches.empty()) return RecoverStrippedHighBits(region, info.id, boundaries);
        const std::size_t k =
            static_cast<std::size_t>(std::upper_bound(stretches.begin(), stretches.end(), begin) -
                                     stretches.begin()) -
            1;
        const std::size_t from = stretches[k];
        const std::size_t to = k + 1 < stretches.size() ? stretches[k + 1] : text->size();
        const auto key = std::make_pair(k, static_cast<int>(info.id));
        auto it = recovered.find(key);
        if (it == recovered.end())
            it = recovered
                     .emplace(key, RecoverStrippedHighBits(text->substr(from, to - from), info.id,
                                                           boundaries))
                     .first;
        return it->second.substr(begin - from, region.size());
    }

    // A long region recovered on its own would be recovered in every
    // encoding; its first lines recovered in each tell which of them can
    // win, at a fraction of the cost. Its last lines must then read as well
    // in those, or the paragraph changed script and every encoding is tried.
    static constexpr std::size_t kSample = 64;
    std::vector<const StrippedEncodingInfo*> Worth(const ByteString& region) {
        std::vector<const StrippedEncodingInfo*> all;
        for (const StrippedEncodingInfo& info : StrippedEncodings()) all.push_back(&info);
        if (!OwnStretch() || region.size() < 4 * kSample) return all;
        const std::size_t headEnd = region.find('\n', kSample);
        const std::size_t tailBegin = region.rfind('\n', region.size() - kSample - 1);
        if (headEnd == ByteString::npos || tailBegin == ByteString::npos || tailBegin <= headEnd ||
            2 * (headEnd + 1) > region.size())
            return all;
        // Per encoding, the cost per character of a sample's recovery
        // (kNoLimit where it changes nothing), each worked out once.
        struct Sample {
            ByteString bytes;
            std::vector<double> costs;
            double Cost(const StrippedEncodingInfo& info, std::size_t k) {
                if (costs[k] < 0) {
                    costs[k] = kNoLimit;
                    const ByteString r = RecoverStrippedHighBits(bytes, info.id);
                    const std::vector<std::string> as{info.icuName};
                    const Reading reading = r != bytes ? BestReading(r, &as) : Reading{};
                    if (!reading.encoding.empty()) costs[k] = PerChar(reading);
                }
                return costs[k];
            }
        };
        Sample head{region.substr(0, headEnd + 1), std::vector<double>(all.size(), -1)};
        Sample tail{region.substr(tailBegin + 1), std::vector<double>(all.size(), -1)};
        double best = kNoLimit;
        for (std::size_t k = 0; k < all.size(); ++k) best = std::min(best, head.Cost(*all[k], k));
        // Lines that need no recovery tell nothing of the rest.
        if (PerChar(BestReading(head.bytes)) <= best + kSamplePerChar) return all;
        std::vector<bool> keep(all.size());
        double tailBest = kNoLimit;
        for (std::size_t k = 0; k < all.size(); ++k) {
            keep[k] = head.costs[k] <= best + kSamplePerChar;
            if (keep[k]) tailBest = std::min(tailBest, tail.Cost(*all[k], k));
        }
        if (tailBest > best + kSamplePerChar) {
            // The last lines read worse: a harder passage, or another script.
            for (std::size_t k = 0; k < all.size(); ++k)
                tailBest = std::min(tailBest, tail.Cost(*all[k], k));
            if (PerChar(BestReading(tail.bytes)) <= tailBest + kSamplePerChar) return all;
            for (std::size_t k = 0; k < all.size(); ++k)
                keep[k] = keep[k] || tail.costs[k] <= tailBest + kSamplePerChar;
        }
        std::vector<const StrippedEncodingInfo*> kept;
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (keep[k]) kept.push_back(all[k]);
        }
        return kept;
    }

    // Whether the region being searched is recovered alone.
    bool OwnStretch() const { return text && text->size() > kWhole; }

    // Whether s, with `high` bytes that have their high bit, may be Western
    // European text that lost its accents: its own marks tell, or those of
    // the text around it.
    bool MayHaveLostAccents(std::string_view s, std::size_t high) const {
        return high * 50 <= s.size() && (bLatinSigns || (bLatinPossible && LooksStrippedLatin(s)));
    }
};

std::vector<Candidate> Expand(const ByteString& s, const std::string& last, WholeText& whole,
                              const Reading& reading) {
    // Data lines make a text read oddly without any damage.
    const double prose =
        PerChar(reading) > std::min(kOddPerChar, kStrippedPerChar) && HighBytes(s) * 8 <= s.size()
            ? ProsePerChar(s)
            : PerChar(reading);
    const bool bOdd = IsOdd(reading, s) && prose > kOddPerChar;
    const bool bGarbled = PerChar(reading) > kGarbledPerChar;
    std::vector<Candidate> out;
    auto add = [&](std::string name, ByteString r) {
        if (r != s) out.push_back({std::move(name), std::move(r), nullptr, {}});
    };
    if (HasQpEscape(s) && LooksQpEncoded(s)) add("qp-decode", diagnose::QpDecode(s));
    if (HasJisRemains(s)) add("jis-esc", RepairJis(s));
    const bool bEsc = s.find('\x1b') != ByteString::npos;
    // ROT13 works on ASCII letters: it comes before any step that makes
    // characters of other bytes, never after one.
    const bool bRot13Fits = last.empty() || last == "qp-decode" || last == "jis-esc";
    if (bRot13Fits && (bOdd || bEsc)) add("rot13", Rot13(s));
    const std::size_t high = HighBytes(s);
    // Stripped text has no ESC bytes, and is not made of quoted-printable
    // escapes of high bytes: those are other damage, undone first.
    const bool bOtherDamage =
        s.find('\x1b') != ByteString::npos || QpHighEscapes(s) * 15 >= s.size() || LooksJisLost(s);
    const bool bStripped = (PerChar(reading) > kStrippedPerChar && prose > kStrippedPerChar &&
                            high * 50 <= s.size()) ||
                           HasStrayControls(s) ||
                           (high * 50 <= s.size() && LooksStrippedCyrillic(s));

    // Stripping happens on the way, to whatever the text was: its undoing
    // comes first or not at all. A character or two alone (a stray NUL under
    // a message) is too little to tell stripping from any other junk; such a
    // region may still follow a recovery that convinced elsewhere.
    const bool bLatin = !bOtherDamage && last.empty() && whole.MayHaveLostAccents(s, high);
    const auto textBytes = [&] {
        return static_cast<std::size_t>(
            std::count_if(s.begin(), s.end(), [](char c) { return c != '\n' && c != '\r'; }));
    };
    if ((bStripped || bLatin) && !bOtherDamage && last.empty() && textBytes() >= kMinStrippedText) {
        const std::size_t rows = StrippedCodeRows(s);
        for (const StrippedEncodingInfo* worth : whole.Worth(s)) {
            const StrippedEncodingInfo& info = *worth;
            const bool bAccents = info.id == StrippedEncoding::Windows1252 && bLatin;
            if (!bStripped && !bAccents) continue;
            ByteString r = whole.Recover(s, info);
            if (r == s) continue;
            // Western European text lost only its accents, a few letters a
            // line: the words they make known are the evidence instead.
            // One word made known may be chance, and its evidence alone
            // does not reach a paragraph's margin; with the other
            // paragraphs of the message it counts (see Diagnose).
            const std::size_t known = bAccents ? WordsMadeKnown(s, r).Convincing() : 0;
            // The tables of a single-byte character set are read by the
            // recovery of one.
            const bool bSingleByte =
                info.id == StrippedEncoding::Windows1252 || info.id == StrippedEncoding::Koi8R;
            const std::size_t tableRows = bSingleByte ? rows : 0;
            if (!ChangesMuch(s, r) && known == 0 && tableRows == 0) continue;
            out.push_back({std::string("recover ") + info.name,
                           std::move(r),
                           nullptr,
                           {info.icuName},
                           false,
                           kKnownWordEvidence * static_cast<double>(known) +
                               kCodeRowEvidence * static_cast<double>(tableRows)});
        }
    }
    const bool bPairs = high > 0 && HasMisreadPair(s);
    const bool bC1 = high > 0 && HasC1(s);
    if (high > 0) {
        std::size_t count = 0;
        const diagnose::MisreadTable* tables = diagnose::MisreadTables(count);
        for (std::size_t k = 0; k < count; ++k) {
            const diagnose::MisreadTable& t = tables[k];
            if (!diagnose::IsSingleByte(t) && !bGarbled && !HasDoubleByteDebris(s)) continue;
            if (diagnose::IsSingleByte(t) && !bPairs) continue;
            std::optional<ByteString> utf8;
            if (diagnose::IsSingleByte(t)) {
                diagnose::RunStats stats;
                utf8 = diagnose::UnmisreadUtf8Runs(s, t, &PreferChar, &stats);
                // No text has C1 controls: a reading that makes new ones
                // read the text through the wrong table.
                // Nor is text whose only signs of a misread are ones text
                // writes itself.
                const bool bOwn = stats.sequences > 0 && stats.textsOwn == stats.sequences;
                if (utf8 && *utf8 != s && !(HasC1(*utf8) && !bC1) && !bOwn) {
                    out.push_back({std::string("mojibake read as ") + t.name,
                                   std::move(*utf8),
                                   &kUtf8Only,
                                   {},
                                   stats.telling > 0 && stats.left == 0});
                }
            }
            auto r = diagnose::Unmisread(s, t);
            if (!r || *r == s || HighBytes(*r) == 0) continue;
            if (std::string_view(*r).find('\x1b') == std::string_view::npos && !ReadsAsJapanese(*r))
                continue;
            out.push_back({std::string("mojibake read as ") + t.name,
                           std::move(*r),
                           diagnose::IsSingleByte(t) ? &kLegacySources : &kMisreadSources,
                           {}});
        }
        if (auto r = diagnose::C1AsWindows1252(s)) {
            out.push_back({kC1Step, std::move(*r), &kUtf8Only, {}});
        }
    }
    for (Candidate& c : out) {
        if (!c.own.empty()) c.readAs = &c.own;
    }
    return out;
}

std::string EncodingLabel(const std::string& icu) {
    if (icu == "UTF-8") return "utf-8";
    if (icu == "Shift_JIS") return "shift_jis";
    if (icu == "EUC-JP") return "euc-jp";
    if (icu == "ISO-2022-JP") return "iso-2022-jp";
    std::string l = icu;
    for (char& c : l) c = AsciiLower(c);
    return l;
}

// The least any step costs (see StepCost).
constexpr double kLeastStepCost = 1;

// What a step costs before its result is judged: how rare that damage is.
// UTF-8 misread as Windows-1252 or Latin-1 is by far the commonest mojibake;
// the other tables, and misreads of legacy Japanese, need more evidence.
double StepCost(const std::string& name) {
    if (name.rfind("mojibake ", 0) != 0) return kStepCost;
    // C1 controls have no place in text: where they stand, the Windows-1252
    // character of the same byte almost always stood before.
    if (name == kC1Step) return 1;
    const bool bCommonTable = name.find(" as windows-1252") != std::string::npos ||
                              name.find(" as iso-8859-1") != std::string::npos;
    const bool bUtf8 = name.rfind("mojibake utf-8 ", 0) == 0;
    if (bCommonTable) return bUtf8 ? kStepCost - 2 : kStepCost;
    return bUtf8 ? kStepCost + 12 : kStepCost + 20;
}

struct Chain {
    std::vector<std::string> steps;
    ByteString bytes;
    Reading reading;
    bool bTelling = false;   // of a single misread step: see Candidate
    double parentTotal = 0;  // of the chain one step shorter
    double Total() const {
        double t = reading.cost;
        for (const std::string& s : steps) t += StepCost(s);
        return t;
    }
};

// Names a misread step after the encoding its result reads best in.
std::string StepName(const Candidate& c, const Reading& r) {
    if (c.name.rfind("mojibake read as ", 0) == 0) {
        return "mojibake " + EncodingLabel(r.encoding) + c.name.substr(8);
    }
    return c.name;
}

// Best first, the text as it stands among them.
std::vector<Chain> Search(const ByteString& region, WholeText& whole) {
    std::vector<Chain> all;
    Chain identity{{}, region, BestReading(region)};
    all.push_back(identity);
    std::vector<Chain> frontier = {identity};
    for (int depth = 1; depth <= kMaxSteps && !frontier.empty(); ++depth) {
        std::vector<Chain> next;
        // The totals of the best kBeam chains so far: a candidate that must
        // cost more than the last of them cannot enter the beam, and its
        // reading stops as soon as that is sure.
        std::array<double, kBeam> beam;
        beam.fill(kNoLimit);
        for (const Chain& from : frontier) {
            const std::string last = from.steps.empty() ? "" : from.steps.back();
            double stepsSoFar = 0;
            for (const std::string& st : from.steps) stepsSoFar += StepCost(st);
            for (Candidate& c : Expand(from.bytes, last, whole, from.reading)) {
                const double limit =
                    beam.back() >= kNoLimit ? kNoLimit : beam.back() - stepsSoFar - kLeastStepCost;
                Reading r = BestReading(c.bytes, c.readAs, limit + c.evidence);
                if (r.encoding.empty()) continue;
                r.cost -= c.evidence;
                Chain ch{from.steps, std::move(c.bytes), r};
                ch.bTelling = from.steps.empty() && c.bTelling;
                ch.parentTotal = from.Total();
                ch.steps.push_back(StepName(c, r));
                const double total = ch.Total();
                if (total < beam.back()) {
                    beam.back() = total;
                    std::sort(beam.begin(), beam.end());
                }
                next.push_back(std::move(ch));
            }
        }
        std::sort(next.begin(), next.end(),
                  [](const Chain& a, const Chain& b) { return a.Total() < b.Total(); });
        if (next.size() > kBeam) next.resize(kBeam);
        for (const Chain& c : next) all.push_back(c);
        // Only a step that made the text read better is worth building on:
        // undoing real damage does, and the next undo starts from there.
        frontier.clear();
        for (Chain& c : next) {
            if (c.Total() < c.parentTotal) frontier.push_back(std::move(c));
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Chain& a, const Chain& b) { return a.Total() < b.Total(); });
    return all;
}

// Applies named steps again (for a chain found elsewhere in the message).
// bAnyRecovery: a recovery counts however few bytes it changed, for a
// region too short to show much (see the followers in Diagnose).
std::optional<ByteString> Apply(const ByteString& s, const std::vector<std::string>& steps,
                                WholeText& whole, bool bAnyRecovery = false) {
    ByteString cur = s;
    for (const std::string& name : steps) {
        if (name == "qp-decode") {
            if (!LooksQpEncoded(cur)) return std::nullopt;
            cur = diagnose::QpDecode(cur);
        } else if (name == "jis-esc") {
            cur = RepairJis(cur);
        } else if (name == "rot13") {
            cur = Rot13(cur);
        } else if (name.rfind("recover ", 0) == 0) {
            bool bFound = false;
            for (const StrippedEncodingInfo& info : StrippedEncodings()) {
                if (name.substr(8) == info.name) {
                    // As the first step the region's part of the whole
                    // text's recovery serves.
                    ByteString r = &name == &steps.front()
                                       ? whole.Recover(cur, info)
                                       : RecoverStrippedHighBits(cur, info.id, whole.boundaries);
                    // Western European text loses only its accents; what
                    // the recovery changed is judged by its words instead.
                    if (info.id != StrippedEncoding::Windows1252 && !bAnyRecovery &&
                        !ChangesMuch(cur, r))
                        return std::nullopt;
                    cur = std::move(r);
                    bFound = true;
                }
            }
            if (!bFound) return std::nullopt;
        } else if (name == kC1Step) {
            auto r = diagnose::C1AsWindows1252(cur);
            if (!r) return std::nullopt;
            cur = std::move(*r);
        } else {
            const std::size_t as = name.rfind(" read as ");
            if (as == std::string::npos) return std::nullopt;
            const diagnose::MisreadTable* t = diagnose::FindMisreadTable(name.substr(as + 9));
            if (!t) return std::nullopt;
            const bool bUtf8 = name.rfind("mojibake utf-8 ", 0) == 0;
            auto r = bUtf8 && diagnose::IsSingleByte(*t)
                         ? diagnose::UnmisreadUtf8Runs(cur, *t, &PreferChar)
                         : diagnose::Unmisread(cur, *t);
            if (!r) return std::nullopt;
            std::u32string chars;
            if (bUtf8 && !diagnose::DecodeStrict(*r, "UTF-8", chars)) return std::nullopt;
            cur = std::move(*r);
        }
    }
    return cur;
}

struct Region {
    Offset begin = 0;
    Offset end = 0;
};

// Paragraphs: runs of lines, each with the blank lines before it, cut at a
// line end when one grows too long. The blank lines go with what follows: in
// Shift_JIS that lost its high bits, a paragraph that starts with a kanji of
// lead byte 0x8A (皆, 学, 間) starts with what looks like one more blank line,
// and the character must not be cut in two.
std::vector<Region> SplitRegions(std::string_view text) {
    std::vector<Region> out;
    const std::size_t n = text.size();
    std::size_t start = 0;
    std::size_t i = 0;
    bool bPrevBlank = false;
    while (i < n) {
        std::size_t eol = text.find('\n', i);
        const std::size_t lineEnd = eol == std::string_view::npos ? n : eol + 1;
        std::string_view line = text.substr(i, lineEnd - i);
        const bool bBlank = line == "\n" || line == "\r\n";
        // The region holds the line before, and that line has text.
        if (bBlank && !bPrevBlank && i > start) {
            out.push_back({static_cast<Offset>(start), static_cast<Offset>(i)});
            start = i;
        } else if (i - start > kMaxRegion) {
            out.push_back({static_cast<Offset>(start), static_cast<Offset>(i)});
            start = i;
        }
        bPrevBlank = bBlank;
        i = lineEnd;
    }
    if (start < n || out.empty())
        out.push_back({static_cast<Offset>(start), static_cast<Offset>(n)});
    return out;
}

bool HasRotatedEsc(std::string_view s) {
    for (std::size_t i = s.find('\x1b'); i != std::string_view::npos; i = s.find('\x1b', i + 1)) {
        const std::string_view seq = s.substr(i + 1, 2);
        if (seq == "$O" || seq == "(O" || seq == "(W") return true;
    }
    return false;
}

// C1 controls in UTF-8: no text has them, misread text often does.
bool HasC1(std::string_view s) {
    for (std::size_t i = s.find('\xC2'); i != std::string_view::npos && i + 1 < s.size();
         i = s.find('\xC2', i + 1)) {
        const unsigned char c = static_cast<unsigned char>(s[i + 1]);
        if (c >= 0x80 && c <= 0x9F) return true;
    }
    return false;
}

// Whether s holds nothing but the lines that part a multipart message and
// blank lines: layout, whatever a step would make of it.
bool OnlyPartDelimiters(std::string_view s, const WholeText& whole) {
    if (whole.boundaries.empty()) return false;
    bool bAny = false;
    for (const std::string_view line : Lines(s)) {
        if (IsPartDelimiter(line, whole.boundaries)) {
            bAny = true;
        } else if (line.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            return false;
        }
    }
    return bAny;
}

// Whether anything in the region calls for a search at all. Clean text is
// most text, and most of it leaves here on cheap looks at its bytes; only
// mostly-ASCII text is read through the model, to catch ROT13 and stripped
// high bits.
// `whole` tells whether the text as a whole shows the marks of Western
// European text that lost its accents.
bool WorthSearching(std::string_view s, const WholeText& whole) {
    if (OnlyPartDelimiters(s, whole)) return false;
    // One pass over the bytes: which of them occur, and what the text costs
    // as ASCII. Most clean text is decided here.
    enum : unsigned char { kHigh = 1, kControl = 2, kEsc = 4, kEquals = 8, kDollar = 16 };
    static constexpr std::array<unsigned char, 256> kFlags = [] {
        std::array<unsigned char, 256> f{};
        for (int b = 0; b < 0x20; ++b) f[b] = kControl;
        f['\t'] = f['\n'] = f['\r'] = f['\f'] = 0;
        f[0x1b] = kEsc;
        f['='] = kEquals;
        f['$'] = kDollar;
        for (int b = 0x80; b < 0x100; ++b) f[b] = kHigh;
        return f;
    }();
    unsigned char seen = 0;
    std::size_t high = 0;
    for (unsigned char c : s) {
        seen |= kFlags[c];
        high += c >> 7;
    }
    // A paragraph of a text that shows the marks elsewhere need not show them.
    if (whole.bLatinSigns && high * 50 <= s.size() && s.size() >= kMinLatinParagraph) return true;
    if ((seen & kEquals) && HasQpEscape(s)) return true;
    if ((seen & kDollar) && HasJisRemains(s)) return true;
    if (seen & kControl) return true;
    if ((seen & kEsc) && HasRotatedEsc(s)) return true;
    if (high * 8 <= s.size() && !(seen & kEsc)) {
        // The ASCII letters tell: the few high bytes are accented letters,
        // which ROT13 and stripping leave alone or make ASCII.
        const Reading r{CostOfAscii(s), "US-ASCII", s.size() - high};
        // A word or two read oddly by chance (a name, a signature); they
        // are repaired when the rest of their message shows the damage.
        if (s.size() >= kMinOddBytes && IsOdd(r, s) && ProsePerChar(s) > kOddPerChar) return true;
        if (LooksStrippedCyrillic(s) || (whole.bLatinPossible && LooksStrippedLatin(s)))
            return true;
    }
    if (high == 0) return false;
    return (HasMisreadPair(s) || HasDoubleByteDebris(s) || HasC1(s)) &&
           ReadAs(s, "UTF-8").has_value();
}

struct RegionResult {
    Region region;
    std::vector<Chain> chains;  // best first; empty: not searched
    double identityCost = 0;
    std::size_t chosen = 0;  // index into chains; the identity when no damage
    // Took its chain only for following the recovery of its neighbours: how
    // much better it reads says nothing of how sure the repair is.
    bool bFollower = false;
    // Convinced only with the other paragraphs of its message that lost
    // their accents (see Diagnose): how much better they read together.
    std::optional<double> jointGain;
};

// ROT13 and recovery rewrite every letter: real damage of that kind reads
// far better undone, while undoing it on text that never had it (random
// strings, hashes, code) wins or loses a little by chance.
constexpr double kWholeTextShare = 0.1;

// What any reading of `chars` characters must beat the text as it stands
// by: readings of a long text differ by chance as the root of its length.
double PlainMargin(std::size_t chars) {
    return kMargin + kMarginPerRootChar * std::sqrt(static_cast<double>(chars));
}

double MarginFor(const Chain& c, double identityCost) {
    // C1 controls are never text: showing them as what they stood for needs
    // no more than a plain margin.
    if (c.steps.size() == 1 && c.steps[0] == kC1Step) return kMargin;
    // A misread that explains all the non-ASCII characters and shows a sign
    // no text does needs only to read better: the signs are the evidence
    // that a short text cannot give the model.
    if (c.steps.size() == 1 && c.bTelling) return kTellingMargin;
    double margin = PlainMargin(c.reading.chars);
    for (const std::string& s : c.steps) {
        // Western European text that lost its high bits lost only its
        // accents: undone, it reads better by what a few words are worth.
        if (s == "rot13" || (s.rfind("recover ", 0) == 0 && s != kRecoverLatin))
            margin = std::max(margin, kWholeTextShare * identityCost);
    }
    return margin;
}

double Confidence(double gain) { return 1.0 - std::exp(-gain / 25.0); }

int CountLines(std::string_view s) {
    int n = static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    if (!s.empty() && s.back() != '\n') ++n;
    return n;
}

// The encoding that shows a text: judged on what changed when something did
// (the rest is mostly ASCII around it), else on the text's lines that have
// bytes beyond ASCII, which alone tell encodings apart.
std::string DisplayEncoding(const ByteString& text,
                            const std::vector<std::pair<Offset, Offset>>& changed) {
    constexpr std::size_t kSample = 1 << 14;
    ByteString sample;
    for (const auto& [b, e] : changed) {
        if (sample.size() >= kSample) break;
        // Whole lines: a changed range may start or end inside a character.
        const std::size_t nl =
            b > 0 ? text.rfind('\n', static_cast<std::size_t>(b - 1)) : ByteString::npos;
        const std::size_t from = nl == ByteString::npos ? 0 : nl + 1;
        const std::size_t endNl = text.find('\n', static_cast<std::size_t>(e));
        const std::size_t to = endNl == ByteString::npos ? text.size() : endNl;
        sample.append(text, from, to - from);
        sample.push_back('\n');
    }
    for (std::size_t i = 0; changed.empty() && i < text.size() && sample.size() < kSample;) {
        const std::size_t nl = text.find('\n', i);
        const std::size_t end = nl == ByteString::npos ? text.size() : nl + 1;
        const std::string_view line(text.data() + i, end - i);
        if (!AllAscii(line) || line.find('\x1b') != std::string_view::npos) sample.append(line);
        i = end;
    }
    const bool bEsc = sample.find('\x1b') != ByteString::npos;
    if (!bEsc && AllAscii(sample)) return "US-ASCII";
    std::u32string chars;
    if (!bEsc && diagnose::DecodeStrict(sample, "UTF-8", chars)) return "UTF-8";
    return BestReading(sample).encoding;
}

Diagnosis Assemble(const ByteString& text, const std::vector<RegionResult>& regions,
                   const std::vector<std::size_t>& choice) {
    // A step is said to cover its paragraph from the first line with text,
    // and the blank lines after it, as a reader counts paragraphs; a region
    // holds the blank lines before its paragraph instead (see SplitRegions),
    // where a step may also change one.
    std::vector<Offset> from(regions.size() + 1, static_cast<Offset>(text.size()));
    for (std::size_t k = 0; k < regions.size(); ++k) {
        const RegionResult& rr = regions[k];
        const std::string_view orig(text.data() + rr.region.begin,
                                    static_cast<std::size_t>(rr.region.end - rr.region.begin));
        std::size_t blank = 0;
        while (orig.substr(blank, 1) == "\n" || orig.substr(blank, 2) == "\r\n")
            blank += orig[blank] == '\n' ? 1 : 2;
        if (!rr.chains.empty() && !rr.chains[choice[k]].steps.empty()) {
            const ByteString& bytes = rr.chains[choice[k]].bytes;
            std::size_t same = 0;
            while (same < blank && same < bytes.size() && bytes[same] == orig[same]) ++same;
            blank = same;
        }
        from[k] = rr.region.begin + static_cast<Offset>(blank);
    }
    Diagnosis d;
    double minGain = 1e300;
    bool bAny = false;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        const RegionResult& rr = regions[k];
        const std::string_view orig(text.data() + rr.region.begin,
                                    static_cast<std::size_t>(rr.region.end - rr.region.begin));
        if (rr.chains.empty() || rr.chains[choice[k]].steps.empty()) {
            d.result.append(orig);
            continue;
        }
        const Chain& c = rr.chains[choice[k]];
        bAny = true;
        for (const std::string& s : c.steps) d.steps.push_back({s, from[k], from[k + 1]});
        // The changed range: the chain's bytes less what they share with the
        // original at both ends.
        std::size_t pre = 0;
        while (pre < orig.size() && pre < c.bytes.size() && orig[pre] == c.bytes[pre]) ++pre;
        std::size_t suf = 0;
        while (suf < orig.size() - pre && suf < c.bytes.size() - pre &&
               orig[orig.size() - 1 - suf] == c.bytes[c.bytes.size() - 1 - suf])
            ++suf;
        const Offset at = static_cast<Offset>(d.result.size());
        d.changed.push_back(
            {at + static_cast<Offset>(pre), at + static_cast<Offset>(c.bytes.size() - suf)});
        d.linesAffected +=
            CountLines(std::string_view(c.bytes).substr(pre, c.bytes.size() - suf - pre));
        d.result += c.bytes;
        if (!rr.bFollower)
            minGain = std::min(minGain, rr.jointGain.value_or(rr.identityCost - c.Total()));
    }
    if (!bAny) {
        d.confidence = 1;
        for (const RegionResult& rr : regions) {
            if (rr.chains.size() > 1) {
                // How far the best repair fell short of the text as it stands.
                const double shortfall = rr.chains[0].steps.empty()
                                             ? rr.chains[1].Total() - rr.identityCost
                                             : kMargin - (rr.identityCost - rr.chains[0].Total());
                d.confidence = std::min(d.confidence, Confidence(std::max(shortfall, 0.0) + 1));
            }
        }
    } else {
        d.confidence = Confidence(minGain);
    }
    d.encoding = DisplayEncoding(d.result, d.changed);
    return d;
}

}  // namespace

std::vector<Diagnosis> Diagnose(const ByteString& text, std::size_t maxAlternatives) {
    std::vector<RegionResult> regions;
    WholeText whole;
    whole.text = &text;
    whole.boundaries = DeclaredBoundaries(text);
    const LatinSigns signs = CountLatinSignsOfText(text);
    whole.bLatinSigns = signs.Looks() || CountAccentWords(text).Looks();
    whole.bLatinPossible = signs.signs >= 2;
    const std::vector<Region> split = SplitRegions(text);
    for (const Region& r : split) {
        const std::size_t at = static_cast<std::size_t>(r.begin);
        if (whole.stretches.empty() || text.size() > WholeText::kWhole)
            whole.stretches.push_back(at);
    }
    for (const Region& r : split) {
        RegionResult rr;
        rr.region = r;
        const std::string_view part(text.data() + r.begin,
                                    static_cast<std::size_t>(r.end - r.begin));
        if (WorthSearching(part, whole)) {
            whole.begin = static_cast<std::size_t>(r.begin);
            rr.chains = Search(ByteString(part), whole);
            for (const Chain& c : rr.chains) {
                if (c.steps.empty()) rr.identityCost = c.reading.cost;
            }
        }
        regions.push_back(std::move(rr));
    }
    // Each region takes its best chain when it clearly beats the text as it
    // stands; the identity always sits somewhere in the list.
    std::vector<std::size_t> choice(regions.size(), 0);
    std::vector<std::vector<std::string>> accepted;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        RegionResult& rr = regions[k];
        if (rr.chains.empty()) continue;
        const Chain& best = rr.chains[0];
        std::size_t identity = 0;
        while (!rr.chains[identity].steps.empty()) ++identity;
        if (!best.steps.empty() &&
            rr.identityCost - best.Total() > MarginFor(best, rr.identityCost)) {
            choice[k] = 0;
            accepted.push_back(best.steps);
        } else {
            choice[k] = identity;
        }
    }
    // A Western European text that lost its accents reads better for their
    // recovery a few words a paragraph, too little for any one paragraph to
    // convince. But a mail path strips a whole message: the paragraphs that
    // read best recovered are judged together, by the margin their letters
    // call for together.
    {
        double gain = 0;
        std::size_t chars = 0;
        std::vector<std::size_t> latin;
        for (std::size_t k = 0; k < regions.size(); ++k) {
            const RegionResult& rr = regions[k];
            if (rr.chains.empty() || !rr.chains[choice[k]].steps.empty()) continue;
            const Chain& best = rr.chains[0];
            const double g = rr.identityCost - best.Total();
            if (best.steps.size() != 1 || best.steps[0] != kRecoverLatin || g <= 0) continue;
            gain += g;
            chars += best.reading.chars;
            latin.push_back(k);
        }
        if (latin.size() >= 2 && gain > PlainMargin(chars)) {
            for (const std::size_t k : latin) {
                choice[k] = 0;
                regions[k].jointGain = gain;
            }
            accepted.push_back({std::string(kRecoverLatin)});
        }
    }
    // A region too short to convince on its own still follows a chain that
    // convinced elsewhere in the same message, when it reads better for it.
    for (std::size_t k = 0; k < regions.size() && !accepted.empty(); ++k) {
        RegionResult& rr = regions[k];
        if (!rr.chains.empty() && !rr.chains[choice[k]].steps.empty()) continue;
        const ByteString part =
            text.substr(static_cast<std::size_t>(rr.region.begin),
                        static_cast<std::size_t>(rr.region.end - rr.region.begin));
        if (OnlyPartDelimiters(part, whole)) continue;
        std::optional<Chain> identity;
        for (const auto& steps : accepted) {
            if (rr.chains.empty() && !identity) {
                identity = Chain{{}, part, BestReading(part)};
                rr.identityCost = identity->reading.cost;
            }
            // Chains that rewrite every letter follow only into text that
            // itself reads oddly; the others carry their own evidence.
            Reading asIs = identity ? identity->reading : Reading{};
            for (const Chain& known : rr.chains) {
                if (known.steps.empty()) asIs = known.reading;
            }
            bool bWholeText = false;
            bool bRecover = false;
            for (const std::string& st : steps) {
                bRecover = bRecover || st.rfind("recover ", 0) == 0;
                bWholeText = bWholeText || st == "rot13" || bRecover;
            }
            // A line or two between recovered paragraphs (a greeting, 皆様
            // stripped to "3'MM") gives the text model too little to find
            // odd or to repay a step, and two kanji cost it more than four
            // letters: the recovery read the line with the text around it
            // and changed it only where its model was sure, so it follows
            // where the result is text at all.
            const bool bShortRecovered = bRecover && BytesBesideAddresses(part) <= kShortRegion;
            // A paragraph of a Western European message that lost its accents
            // shows no marks of it where it has no à or ü: it follows where
            // the recovery makes its words known.
            const bool bAccents = steps.size() == 1 && steps[0] == kRecoverLatin;
            if (bWholeText && !bShortRecovered && !bAccents && !IsOdd(asIs, part)) continue;
            whole.begin = static_cast<std::size_t>(rr.region.begin);
            auto r = Apply(part, steps, whole, bShortRecovered);
            if (!r || *r == part) continue;
            // Following a recovery that convinced elsewhere in the message,
            // a paragraph needs less: one in three of the words it changed
            // made known (German compounds and names seldom become known).
            const MadeKnown made = bAccents ? WordsMadeKnown(part, *r) : MadeKnown{};
            const bool bWordsKnown =
                (made.known > 0 && made.known * 3 >= made.changed) ||
                (bAccents && made.changed == 0 && OnlyPairedGuillemets(part, *r));
            if (bAccents && !bShortRecovered && !bWordsKnown) continue;
            Reading reading = BestReading(*r);
            Chain c{steps, std::move(*r), std::move(reading)};
            // A recovery that convinced elsewhere in the message was a whole
            // message's stripping: a paragraph of it needs no share of its own
            // cost as margin (a table of codes and names in capitals, stripped,
            // gains less than a tenth), only what any reading does.
            const double margin = bRecover     ? PlainMargin(c.reading.chars)
                                  : bWholeText ? MarginFor(c, rr.identityCost)
                                               : kMargin / 2;
            const bool bFollows = bShortRecovered || bWordsKnown
                                      ? !c.reading.encoding.empty()
                                      : rr.identityCost - c.Total() > margin;
            if (bFollows) {
                rr.bFollower = bShortRecovered || bWordsKnown;
                if (identity) rr.chains.push_back(std::move(*identity));
                rr.chains.insert(rr.chains.begin(), std::move(c));
                choice[k] = 0;
                break;
            }
        }
    }
    std::vector<Diagnosis> out;
    out.push_back(Assemble(text, regions, choice));
    // Alternatives: other chains for the region where the choice mattered most.
    std::size_t pivot = regions.size();
    double pivotCost = -1;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        if (regions[k].chains.size() > 1 && regions[k].identityCost > pivotCost) {
            pivot = k;
            pivotCost = regions[k].identityCost;
        }
    }
    if (pivot < regions.size()) {
        std::vector<std::size_t> alt = choice;
        for (std::size_t i = 0; i < regions[pivot].chains.size() && out.size() < maxAlternatives;
             ++i) {
            if (i == choice[pivot]) continue;
            alt[pivot] = i;
            // A paragraph that followed a chain may hold the same chain of its
            // own too: an alternative that gives the same text is none.
            Diagnosis d = Assemble(text, regions, alt);
            if (std::none_of(out.begin(), out.end(),
                             [&](const Diagnosis& o) { return o.result == d.result; }))
                out.push_back(std::move(d));
        }
    }
    if (!out.front().steps.empty()) {
        std::vector<std::size_t> none(regions.size(), 0);
        for (std::size_t k = 0; k < regions.size(); ++k) {
            while (none[k] < regions[k].chains.size() && !regions[k].chains[none[k]].steps.empty())
                ++none[k];
        }
        bool bListed = false;
        for (const Diagnosis& d : out) bListed = bListed || d.steps.empty();
        if (!bListed && maxAlternatives > 1) {
            Diagnosis d;
            d.result = text;
            d.encoding = DisplayEncoding(text, {});
            d.confidence = 1 - out.front().confidence;
            if (out.size() >= maxAlternatives) out.pop_back();
            out.push_back(std::move(d));
        }
    }
    if (out.size() > std::max<std::size_t>(maxAlternatives, 1)) out.resize(maxAlternatives);
    // The alternatives read worse than the first: none is surer than what
    // the first leaves open. (Each one's own confidence is that of its least
    // convincing paragraph, and leaving out one that gained little made an
    // alternative look surer than the first.)
    for (std::size_t i = 1; i < out.size(); ++i)
        out[i].confidence = std::min(out[i].confidence, 1 - out.front().confidence);
    return out;
}

bool UndoesDeclaredEncoding(std::string_view message, const Diagnosis& d) {
    if (d.steps.empty()) return false;
    const auto declared = archive::DeclaredEncodedRanges(message);
    for (const RepairStep& step : d.steps) {
        for (const archive::EncodedRange& range : declared) {
            const bool bOverlaps = static_cast<std::size_t>(step.begin) < range.end &&
                                   range.begin < static_cast<std::size_t>(step.end);
            if (bOverlaps &&
                (range.encoding == archive::TransferEncoding::Base64 || step.name == "qp-decode"))
                return true;
        }
    }
    return false;
}

}  // namespace skarvel
