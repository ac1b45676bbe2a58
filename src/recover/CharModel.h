#pragma once
// The character trigram models that tell which reading of stripped text is
// most likely, one per script. Japanese characters are numbered by their JIS
// position, not by their bytes, so one model serves EUC-JP and Shift_JIS;
// the other scripts number theirs by their bytes in their one encoding (see
// tools/build_model.py).

#include <cstdint>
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

// The character that the bytes of one reading form, in either encoding.
CharId EucCharId(const unsigned char* b, int n);
CharId SjisCharId(const unsigned char* b, int n);

class CharModel {
public:
    // The script's model built into the program, parsed on first use.
    static const CharModel& BuiltIn(Script script);

    // Parses a model file's bytes; an empty model on malformed input.
    explicit CharModel(const unsigned char* data, std::size_t size);
    bool IsValid() const { return !m_uni.empty(); }

    // The number of bytes that form no character: the last of the model's.
    CharId NoChar() const { return m_noChar; }
    // Whether c is a character of the encoding (every one, for a model that
    // does not say).
    bool Defined(CharId c) const {
        return c < m_noChar && (m_defined.empty() || (m_defined[c >> 3] >> (c & 7) & 1));
    }

    // Words, for a model of an alphabetic script: runs of letters hashed
    // with WordHash. A character model of three cannot tell "utilisée" from
    // "utilisie", nor "PID" from "пид"; a word seen in training can.
    bool HasWords() const { return !m_words.Empty(); }
    bool IsLetter(CharId c) const { return c < m_letter.size() && m_letter[c]; }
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
    // Words are stored in lower case: a word hashes the folded characters.
    CharId Fold(CharId c) const { return c < m_fold.size() ? m_fold[c] : c; }
    static constexpr std::uint32_t kWordHashStart = 2166136261u;
    static std::uint32_t WordHash(std::uint32_t hash, CharId c) { return (hash ^ c) * 16777619u; }

    // A stored pair (a b), as the context of what follows it.
    using Context = std::uint32_t;
    static constexpr Context kNoContext = 0xFFFFFFFFu;
    Context FindBigram(CharId a, CharId b) const;

    // The cost of c after a b: -ln P(c | a b), read as the trigram if stored,
    // else backed off, in a weighted mean with -ln P(c | b) and the class
    // model's cost.
    double Cost(CharId a, CharId b, CharId c) const;
    // The same, given ab = FindBigram(a, b) and bc = FindBigram(b, c), which
    // a search keeps as the context of the character after c.
    double CostAfter(Context ab, Context bc, CharId a, CharId b, CharId c) const;
    // The stored cost of c after ab, -1 if none; and the cost given it, for
    // a caller that keeps what it looked up.
    int TrigramCost(Context ab, CharId c) const;
    double CostWith(int tri, Context ab, Context bc, CharId a, CharId b, CharId c) const;

private:
    // The stored pairs sorted by first character, then second, and each
    // pair's followers sorted likewise: a lookup is a search in one short
    // row, close together in memory.
    struct BigramRow {
        std::uint16_t cost = 0;      // -ln P(c | b)
        std::uint16_t weight = 0;    // of (b c) as the context of a trigram
        std::uint32_t triStart = 0;  // its followers in m_triNext
    };

    // -ln P(class of c | classes of a b) P(c | its class)
    double ClassCost(CharId a, CharId b, CharId c) const;
    bool FindTrigram(Context ab, CharId c, std::uint16_t& cost) const;

    std::vector<std::uint16_t> m_uni;      // -ln P(c)
    std::vector<std::uint16_t> m_weight;   // of (b) as the context of a bigram
    std::vector<std::uint32_t> m_biStart;  // row of each first character
    std::vector<std::uint16_t> m_biNext;   // second character of each pair
    std::vector<BigramRow> m_bi;           // and one past the last
    std::vector<std::uint16_t> m_triNext;
    std::vector<std::uint16_t> m_triCost;
    std::uint32_t m_nClasses = 0;
    std::vector<std::uint16_t> m_class;      // of each character
    std::vector<std::uint16_t> m_classTri;   // -ln P(class | class class)
    std::vector<std::uint16_t> m_classMass;  // -ln of the class's unigram mass
    std::vector<int> m_inClass;              // -ln P(c | its class)
    std::vector<std::uint8_t> m_defined;     // a bit per character; empty: all
    // Hashes with their levels.
    class HashLevels {
    public:
        HashLevels() = default;
        HashLevels(const std::vector<std::uint32_t>& keys, const std::vector<std::uint8_t>& levels);
        bool Empty() const { return m_keys.empty(); }
        int Find(std::uint32_t hash) const;  // -1 if absent

    private:
        std::vector<std::uint32_t> m_keys;  // open addressing, power-of-two size
        std::vector<std::uint8_t> m_levels;
        int m_zeroLevel = -1;  // of the hash 0, which marks a free slot
    };
    HashLevels m_words;
    HashLevels m_pairs;
    std::vector<bool> m_letter;
    std::vector<CharId> m_fold;  // each character's lower-case form
    CharId m_noChar = 0;
};

}  // namespace skarvel::recover
