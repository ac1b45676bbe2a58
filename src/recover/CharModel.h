#pragma once
// The character trigram models that tell which reading of stripped text is
// most likely, one per script. Japanese characters are numbered by their JIS
// position, not by their bytes, so one model serves EUC-JP and Shift_JIS;
// the other scripts number theirs by their bytes in their one encoding (see
// tools/build_model.py).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace skarvel::recover {

using CharId = std::uint16_t;

inline constexpr CharId kKanaBase = 128;  // half-width katakana 0xA1-0xDF
inline constexpr CharId kJisBase = 256;   // JIS X 0208 row/cell
inline constexpr CharId kJis0212 = kJisBase + 94 * 94;
inline constexpr CharId kNoChar = kJis0212 + 1;  // bytes that form no character
inline constexpr CharId kVocabulary = kNoChar + 1;
inline constexpr CharId kNewline = 0x0A;

// The other scripts' numbering: ASCII as it is, then from kWideBase on.
inline constexpr CharId kWideBase = 256;
inline constexpr int kBig5Trails = 157;  // 0x40-0x7E, then 0xA1-0xFE

enum class Script { Japanese, Korean, SimplifiedChinese, TraditionalChinese, Cyrillic, Latin };

// The JIS X 0208 character of an EUC-JP lead and trail byte, both 0xA1-0xFE.
inline CharId EucJisCharId(unsigned char lead, unsigned char trail) {
    return static_cast<CharId>(kJisBase + (lead - 0xA1) * 94 + (trail - 0xA1));
}

// The JIS X 0208 character at a row and cell, both from 1.
inline CharId JisCharId(unsigned row, unsigned cell) {
    return static_cast<CharId>(kJisBase + (row - 1) * 94 + (cell - 1));
}

// The character that the bytes of one reading form, in either encoding.
// Shift_JIS inline: its readings ask for one at nearly every byte.
CharId EucCharId(const unsigned char* b, int n);
inline CharId SjisCharId(const unsigned char* b, int n) {
    const auto in = [](unsigned x, unsigned lo, unsigned hi) { return x >= lo && x <= hi; };
    if (n == 1) {
        if (b[0] < 0x80) return b[0];
        if (in(b[0], 0xA1, 0xDF)) return static_cast<CharId>(kKanaBase + b[0] - 0xA0);
        return kNoChar;
    }
    if (n != 2) return kNoChar;
    const unsigned s1 = b[0];
    const unsigned s2 = b[1];
    if (!(in(s1, 0x81, 0x9F) || in(s1, 0xE0, 0xEF))) return kNoChar;
    if (!(in(s2, 0x40, 0x7E) || in(s2, 0x80, 0xFC))) return kNoChar;
    unsigned row = ((s1 <= 0x9F ? s1 - 0x81 : s1 - 0xC1) * 2) + 1;
    unsigned cell;
    if (s2 >= 0x9F) {
        ++row;
        cell = s2 - 0x9E;
    } else {
        cell = s2 - 0x3F - (s2 >= 0x80 ? 1 : 0);
    }
    return JisCharId(row, cell);
}

// An array of a model file, read where it lies: the models are linked into
// the program, and copying megabytes of them cost more than recovering a
// short text. Elements are loaded with memcpy, as the file does not align
// them.
template <typename T>
class PackedArray {
public:
    PackedArray() = default;
    PackedArray(const unsigned char* p, std::size_t n) : m_p(p), m_n(n) {}
    T operator[](std::size_t i) const {
        T v;
        std::memcpy(&v, m_p + i * sizeof(T), sizeof(T));
        return v;
    }
    std::size_t size() const { return m_n; }
    bool empty() const { return m_n == 0; }

private:
    const unsigned char* m_p = nullptr;
    std::size_t m_n = 0;
};

class CharModel {
public:
    // The script's model built into the program, parsed on first use.
    static const CharModel& BuiltIn(Script script);

    // Parses a model file's bytes, which must outlive the model: it reads its
    // tables in place. An empty model on input that would lead a lookup out
    // of bounds. The order within rows is checked only in debug builds: the
    // models built into the program come sorted from their generator.
    // How the three orders' estimates are tempered into one (see CostWith).
    enum class Mix { Geometric, Linear };
    explicit CharModel(const unsigned char* data, std::size_t size, Mix mix = Mix::Geometric);
    bool IsValid() const { return !m_uni.empty(); }

    // The number of bytes that form no character: the last of the model's.
    CharId NoChar() const { return m_noChar; }
    // Whether c is a character of the encoding (every one, for a model that
    // does not say).
    bool Defined(CharId c) const {
        return c < m_noChar && (m_defined.empty() || (m_defined[c >> 3] >> (c & 7) & 1));
    }
    // Whether training showed c at all: every character it showed begins a
    // pair, if only with the line end after it.
    bool Seen(CharId c) const { return c < m_noChar && m_biStart[c] != m_biStart[c + 1]; }

    // Words, for a model of an alphabetic script: runs of letters hashed
    // with WordHash. A character model of three cannot tell "utilisée" from
    // "utilisie", nor "PID" from "пид"; a word seen in training can.
    bool HasWords() const { return !m_words.Empty(); }
    // How often a word was seen in training, as 16 ln(count) (0 for a word
    // seen once, or for every word of a model that kept no counts); -1 for
    // a word never seen.
    int WordLevel(std::uint32_t hash) const { return m_words.Find(hash); }
    // The same for two neighbouring words, where one is spelt like another
    // word once both are stripped ("esta" and "está"): -1 if not seen.
    bool HasWordPairs() const { return !m_pairs.Empty(); }
    int PairLevel(std::uint32_t first, std::uint32_t second) const {
        return m_pairs.Find(PairHash(first, second));
    }
    static std::uint32_t PairHash(std::uint32_t a, std::uint32_t b) {
        return ((a * 16777619u) ^ b) * 16777619u;
    }
    // Words this long or longer are judged by their endings too: the
    // shorter words' forms are those that training shows, and their endings
    // would only outweigh the words where both are known (English "entries",
    // French "entrées").
    static constexpr std::size_t kEndingsFrom = 8;
    // How often words end in the same last four and last five of these
    // folded letters (five or more), for words never seen whole: each as
    // 16 ln(count), summed; 0 for endings hardly ever seen, or for a model
    // that does not say.
    int EndingLevels(const CharId* letters, std::size_t n) const;
    // Words are stored in lower case: a word hashes its letters folded.
    // The folded letter, or kNotLetter for a character that makes no word.
    static constexpr CharId kNotLetter = 0xFFFF;
    CharId FoldedLetter(CharId c) const { return m_foldedLetter[c]; }
    static constexpr std::uint32_t kWordHashStart = 2166136261u;
    static std::uint32_t WordHash(std::uint32_t hash, CharId c) { return (hash ^ c) * 16777619u; }

    // A stored pair (a b), as the context of what follows it.
    using Context = std::uint32_t;
    static constexpr Context kNoContext = 0xFFFFFFFFu;
    Context FindBigram(CharId b, CharId c) const {
        const std::uint32_t at = Search(m_biNext, m_biStart[b], m_biStart[b + 1], c);
        return at != kNotFound ? at : kNoContext;
    }

    // The cost of c after a b: -ln P(c | a b), read as the trigram if stored,
    // else backed off, in a weighted mean with -ln P(c | b) and the class
    // model's cost.
    double Cost(CharId a, CharId b, CharId c) const;
    // The same, given ab = FindBigram(a, b) and bc = FindBigram(b, c), which
    // a search keeps as the context of the character after c.
    double CostAfter(Context ab, Context bc, CharId a, CharId b, CharId c) const;
    // The stored cost of c after ab, -1 if none; and the cost given it, for
    // a caller that keeps what it looked up.
    int TrigramCost(Context ab, CharId c) const {
        if (ab == kNoContext) return -1;
        const std::uint32_t at = Search(m_triNext, m_triStart[ab], m_triStart[ab + 1], c);
        return at != kNotFound ? m_triCost[at] : -1;
    }
    // In the header: the search asks for it whenever its memo misses.
    double CostWith(int tri, Context ab, Context bc, CharId a, CharId b, CharId c) const {
        const double byClass = ClassCost(a, b, c);
        const double bigram =
            bc != kNoContext ? m_biCost[bc] * kScale : m_weight[b] * kScale + byClass;
        const double trigram =
            tri >= 0 ? tri * kScale : (ab != kNoContext ? m_biWeight[ab] * kScale : 0.0) + bigram;
        // The trigrams of a few million characters are sure of themselves far
        // beyond what they have seen; a mean with the bigram and with the
        // class model tempers them, and rare words and short ASCII tokens come
        // out much better, on the dev texts and on held-out text alike.
        if (m_mix == Mix::Linear) return LinearMix(trigram, bigram, byClass);
        // A weighted geometric mean loses a third to a half of the mass,
        // unevenly; the scripts that keep it had the search's other terms
        // (the word bonuses, the per-character offset) weighed against it,
        // and read worse by the plain mean without them weighed anew.
        return kTrigramShare * trigram + kBigramShare * bigram +
               (1.0 - kTrigramShare - kBigramShare) * byClass;
    }

private:
    // The mean of the probabilities is itself a distribution over what
    // follows, so a reading of two characters and one of a single character
    // compare on one scale. Out of line, so that the geometric mean that the
    // other scripts take stays small enough to inline.
    [[gnu::noinline]] static double LinearMix(double trigram, double bigram, double byClass);

    static constexpr double kScale = 1.0 / 1000.0;  // stored costs are -ln p * 1000
    static constexpr double kTrigramShare = 0.35;
    static constexpr double kBigramShare = 0.35;
    Mix m_mix = Mix::Geometric;
    static constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

    // Where c lies in next[first, end), sorted; kNotFound if absent. Most
    // rows are a few entries long, where a scan beats halving.
    static std::uint32_t Search(const PackedArray<std::uint16_t>& next, std::uint32_t first,
                                std::uint32_t end, CharId c) {
        // The first entry not below c lies in [first, first + len]; halving
        // without a branch on the comparison, which is a coin toss.
        std::uint32_t len = end - first;
        while (len > 4) {
            const std::uint32_t half = len / 2;
            first = next[first + half] < c ? first + half : first;
            len -= half;
        }
        for (; first < end; ++first) {
            const CharId x = next[first];
            if (x >= c) return x == c ? first : kNotFound;
        }
        return kNotFound;
    }

    // -ln P(class of c | classes of a b) P(c | its class)
    double ClassCost(CharId a, CharId b, CharId c) const {
        const std::size_t k = m_nClasses;
        const std::uint16_t classCost = m_classTri[(m_class[a] * k + m_class[b]) * k + m_class[c]];
        return (classCost + m_inClass[c]) * kScale;
    }

    // The stored pairs sorted by first character, then second, and each
    // pair's followers sorted likewise: a lookup is a search in one short
    // row.
    PackedArray<std::uint16_t> m_uni;       // -ln P(c)
    PackedArray<std::uint16_t> m_weight;    // of (b) as the context of a bigram
    PackedArray<std::uint32_t> m_biStart;   // row of each first character
    PackedArray<std::uint16_t> m_biNext;    // second character of each pair
    PackedArray<std::uint16_t> m_biCost;    // -ln P(c | b)
    PackedArray<std::uint16_t> m_biWeight;  // of (b c) as the context of a trigram
    PackedArray<std::uint32_t> m_triStart;  // followers of each pair, and one past the last
    PackedArray<std::uint16_t> m_triNext;
    PackedArray<std::uint16_t> m_triCost;
    std::uint32_t m_nClasses = 0;
    std::vector<std::uint8_t> m_class;      // of each character
    PackedArray<std::uint16_t> m_classTri;  // -ln P(class | class class)
    std::vector<int> m_inClass;             // -ln P(c | its class)
    PackedArray<std::uint8_t> m_defined;    // a bit per character; empty: all
    // Hashes with their levels.
    class HashLevels {
    public:
        HashLevels() = default;
        // keys sorted; without levels, every key has level 0.
        HashLevels(const PackedArray<std::uint32_t>& keys, const PackedArray<std::uint8_t>& levels);
        bool Empty() const { return m_keys.empty(); }
        int Find(std::uint32_t hash) const {  // -1 if absent
            if (m_keys.empty()) return -1;
            const std::uint32_t top = hash >> m_shift;
            for (std::uint32_t i = m_start[top], end = m_start[top + 1]; i < end; ++i) {
                const std::uint32_t k = m_keys[i];
                if (k >= hash) return k == hash ? (m_levels.empty() ? 0 : m_levels[i]) : -1;
            }
            return -1;
        }

    private:
        PackedArray<std::uint32_t> m_keys;
        PackedArray<std::uint8_t> m_levels;
        // Where the keys with each value of their top bits start.
        std::vector<std::uint32_t> m_start;
        int m_shift = 32;
    };
    HashLevels m_words;
    HashLevels m_pairs;
    HashLevels m_endings;
    // Read for every reading, so one table, with an entry for every CharId
    // so that it needs no bounds check.
    std::vector<CharId> m_foldedLetter;
    CharId m_noChar = 0;
};

}  // namespace skarvel::recover
