#include "diagnose/Signs.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/MailFormat.h"
#include "base/Text.h"
#include "recover/CharModel.h"
#include "recover/Recover.h"

namespace skarvel::diagnose {

namespace {

// How much more often a word must have been seen in training than what
// stripping left of it, to count as made known: ten times (levels are 16
// ln(count)).
constexpr int kMuchCommoner = 37;

// Whether a word of lexicon level `is` was made known from one of level
// `was` (-1 for a word never seen).
bool MadeKnownFrom(int is, int was) { return is >= 0 && (was < 0 || is >= was + kMuchCommoner); }

}  // namespace

bool HasQpEscape(std::string_view s) {
    for (std::size_t i = s.find('='); i != std::string_view::npos; i = s.find('=', i + 1)) {
        if (i + 2 < s.size() && IsUpperHexDigit(s[i + 1]) && IsUpperHexDigit(s[i + 2])) return true;
        if (i + 1 < s.size() && (s[i + 1] == '\n' || s[i + 1] == '\r')) return true;
    }
    return false;
}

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

namespace {

// Whether s is capitals as KOI8-R's small letters strip to, and words.
bool CapitalsLikeStrippedCyrillic(std::string_view s) {
    enum : unsigned char { kOther, kSmall, kCapital, kMark, kBlank };
    static constexpr std::array<unsigned char, 256> kClass = [] {
        std::array<unsigned char, 256> c{};
        for (const char b : std::string_view(" \t\r\n")) c[static_cast<unsigned char>(b)] = kBlank;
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
    std::size_t inWords = 0;  // letters, and marks between letters
    std::size_t visible = 0;  // bytes but blanks
    unsigned char before = kOther;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char k = kClass[static_cast<unsigned char>(s[i])];
        capitals += k == kCapital;
        small += k == kSmall;
        inWords += letter(k) || (k == kMark && letter(before) && letter(cls(i + 1)));
        visible += k != kBlank;
        before = k;
    }
    // A sentence or two is enough: the text model judges the recovery, and
    // capitals in English read worse for it. Words, not a token of random
    // letters, digits and marks ("*RHQ%L6GR]A??rG"), which reads better as
    // anything by chance.
    return capitals >= 8 && capitals >= 3 * small && inWords * 4 >= visible * 3;
}

}  // namespace

bool LooksStrippedCyrillic(std::string_view s) {
    if (CapitalsLikeStrippedCyrillic(s)) return true;
    // A line of the paragraph will do: beside a row of a code table, whose
    // character names in capitals stripping made small letters.
    for (const std::string_view line : Lines(s)) {
        if (line.size() < s.size() && CapitalsLikeStrippedCyrillic(line)) return true;
    }
    return false;
}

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

namespace {

// A long word that training never showed, either way, but whose ending is
// far commoner recovered than stripped: a form of a word that training
// showed in other forms ("explosées" of "explosies"), ten times as common
// in both its endings.
bool EndsMuchCommoner(const recover::CharModel& model, std::string_view before,
                      std::string_view after) {
    constexpr std::size_t kLongest = 64;
    if (after.size() < recover::CharModel::kEndingsFrom || after.size() > kLongest) return false;
    std::array<recover::CharId, kLongest> a{};
    std::array<recover::CharId, kLongest> b{};
    for (std::size_t k = 0; k < after.size(); ++k) {
        a[k] = model.FoldedLetter(static_cast<unsigned char>(after[k]));
        b[k] = model.FoldedLetter(static_cast<unsigned char>(before[k]));
    }
    return model.EndingLevels(a.data(), after.size()) >=
           model.EndingLevels(b.data(), after.size()) + 2 * kMuchCommoner;
}

// A compound that training never showed, either way, whose last part
// holds every letter the recovery changed and is a word made known
// ("Zeitbeschränkung" of "Zeitbeschrdnkung": "beschränkung"). German
// compounds freely, and its parts, of five letters or more, are words.
bool EndsInWordMadeKnown(const recover::CharModel& model, std::string_view before,
                         std::string_view after) {
    constexpr std::size_t kHead = 3;  // letters a compound's first part has at least
    constexpr std::size_t kPart = 5;
    std::size_t first = 0;
    while (first < after.size() && after[first] == before[first]) ++first;
    if (after.size() < kHead + kPart) return false;
    for (std::size_t start = kHead; start <= first && start + kPart <= after.size(); ++start) {
        std::uint32_t hashAfter = recover::CharModel::kWordHashStart;
        std::uint32_t hashBefore = recover::CharModel::kWordHashStart;
        for (std::size_t k = start; k < after.size(); ++k) {
            hashAfter = recover::CharModel::WordHash(
                hashAfter, model.FoldedLetter(static_cast<unsigned char>(after[k])));
            hashBefore = recover::CharModel::WordHash(
                hashBefore, model.FoldedLetter(static_cast<unsigned char>(before[k])));
        }
        if (MadeKnownFrom(model.WordLevel(hashAfter), model.WordLevel(hashBefore))) return true;
    }
    return false;
}

}  // namespace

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
            const std::string_view wordBefore = before.substr(i, end - i);
            const std::string_view wordAfter = after.substr(i, end - i);
            if (MadeKnownFrom(is, was) || (is < 0 && was < 0 && bBeforeLetters &&
                                           (EndsMuchCommoner(model, wordBefore, wordAfter) ||
                                            EndsInWordMadeKnown(model, wordBefore, wordAfter)))) {
                ++m.known;
                m.knownWords.push_back(hashAfter);
            }
        }
        i = end;
    }
    return m;
}

bool ChangedLikeAToken(std::string_view before, std::string_view after) {
    // Eight bytes are four characters. Fewer than one in twelve of them
    // punctuation: one line of Chinese in fifty to a hundred, of Korean in
    // a few hundred, of Japanese or Big5 none measured; a message of a few
    // lines rarer still.
    constexpr std::size_t kFewest = 8;
    constexpr std::size_t kOtherOneIn = 12;
    std::size_t changed = 0;
    std::size_t other = 0;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        ++changed;
        other += !IsAsciiAlnum(before[i]);
    }
    return changed >= kFewest && other * kOtherOneIn < changed;
}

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

AccentWords CountAccentWords(std::string_view whole) {
    using recover::CharModel;
    constexpr std::size_t kWordsLookedAt = 4000;
    const CharModel& model = CharModel::BuiltIn(recover::Script::Latin);
    // Stripped, ü ß à Ü are | _ ` \ inside a word ("\bersetzung"): those
    // marks are part of the words looked at.
    const auto letter = [&](unsigned char c) {
        return c < 0x80 && (model.FoldedLetter(c) != CharModel::kNotLetter ||
                            (c > 0x20 && !IsAsciiAlnum(static_cast<char>(c)) &&
                             model.FoldedLetter(c | 0x80) != CharModel::kNotLetter));
    };
    AccentWords n;
    std::array<recover::CharId, 32> word{};
    // The words of the prose: a short message's header fields and their
    // tokens would outnumber those of its few sentences.
    ForEachProseLine(whole, [&](std::string_view text) {
        for (std::size_t i = 0; i < text.size() && n.words < kWordsLookedAt;) {
            if (!letter(static_cast<unsigned char>(text[i]))) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && letter(static_cast<unsigned char>(text[end]))) ++end;
            const std::size_t len = end - i;
            const bool bAfterHigh =
                end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80;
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
        return n.words < kWordsLookedAt;
    });
    return n;
}

std::size_t HighBytes(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += c >= 0x80;
    return n;
}

bool IsDataLine(std::string_view line) {
    constexpr std::size_t kLongToken = 16;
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
            const char c = line[i];
            alnum += IsAsciiAlnum(c);
            bDigit = bDigit || IsAsciiDigit(c) || c == '+' || c == '/';
            bLetter = bLetter || IsAsciiAlpha(c);
            bBase64 = bBase64 && (IsAsciiAlnum(c) || c == '+' || c == '/' || c == '=');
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

void ForEachProseLine(std::string_view s, const std::function<bool(std::string_view)>& f) {
    bool bBlockStart = true;
    bool bHeaders = false;
    const Lines lines(s);
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        const std::string_view line = *it;
        // An archive's "From " line opens a message, whose header block
        // follows it.
        if (bBlockStart && line.starts_with("From ")) continue;
        const bool bBlank = IsBlankLine(line);
        if (bBlank) {
            bHeaders = false;
        } else if (bBlockStart && !HeaderFieldName(line).empty()) {
            // A block of header fields has more fields, a folded one, or
            // ends where it starts; a paragraph that opens "Note: ..."
            // goes on with text.
            const auto next = std::next(it);
            const std::string_view after = next != lines.end() ? *next : std::string_view{};
            bHeaders = IsBlankLine(after) || after.front() == ' ' || after.front() == '\t' ||
                       !HeaderFieldName(after).empty();
        }
        if (!bBlank && !bHeaders && !IsDataLine(line) && !IsRuleLine(line) && !f(line)) return;
        bBlockStart = bBlank || line.starts_with("--");
    }
}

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

bool HasDoubleByteDebris(std::string_view s) {
    return s.find("\xEF\xBD") != std::string_view::npos ||
           s.find("\xEF\xBE") != std::string_view::npos ||
           s.find("\xEF\xBF\xBD") != std::string_view::npos;
}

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

std::size_t BytesBesideAddresses(std::string_view s) {
    std::size_t n = s.size();
    for (const auto& [from, to] : AsciiByMaking(s)) n -= to - from;
    return n;
}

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

bool HasRotatedEsc(std::string_view s) {
    for (std::size_t i = s.find('\x1b'); i != std::string_view::npos; i = s.find('\x1b', i + 1)) {
        const std::string_view seq = s.substr(i + 1, 2);
        if (seq == "$O" || seq == "(O" || seq == "(W") return true;
    }
    return false;
}

bool HasC1(std::string_view s) {
    for (std::size_t i = s.find('\xC2'); i != std::string_view::npos && i + 1 < s.size();
         i = s.find('\xC2', i + 1)) {
        const unsigned char c = static_cast<unsigned char>(s[i + 1]);
        if (c >= 0x80 && c <= 0x9F) return true;
    }
    return false;
}

}  // namespace skarvel::diagnose
