#pragma once
// The character trigram model that tells which reading of stripped Japanese
// text is most likely. Characters are numbered by their JIS position, not by
// their bytes, so one model serves EUC-JP and Shift_JIS.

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

// The character that the bytes of one reading form, in either encoding.
CharId EucCharId(const unsigned char* b, int n);
CharId SjisCharId(const unsigned char* b, int n);

class CharModel {
public:
    // The model built into the program, parsed on first use.
    static const CharModel& BuiltIn();

    // Parses a model file's bytes; an empty model on malformed input.
    explicit CharModel(const unsigned char* data, std::size_t size);
    bool IsValid() const { return !m_uni.empty(); }

    // The cost of c after a b: -ln P(c | a b), read as the trigram if stored,
    // else backed off, in a weighted mean with -ln P(c | b) and the class
    // model's cost.
    double Cost(CharId a, CharId b, CharId c) const;

    // The weight of context (a b), looked up once and reused for every
    // character that may follow it.
    double ContextWeight(CharId a, CharId b) const;
    double CostAfter(double contextWeight, CharId a, CharId b, CharId c) const;

private:
    struct BigramSlot {
        std::uint32_t key = kEmpty;
        std::uint16_t cost = 0;
        std::uint16_t weight = 0;  // of (b c) as the context of a trigram
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::uint64_t kEmptyTri = ~std::uint64_t{0};

    const BigramSlot* FindBigram(CharId b, CharId c) const;
    double BigramCost(CharId a, CharId b, CharId c) const;
    // -ln P(class of c | classes of a b) P(c | its class)
    double ClassCost(CharId a, CharId b, CharId c) const;
    bool FindTrigram(CharId a, CharId b, CharId c, std::uint16_t& cost) const;

    std::vector<std::uint16_t> m_uni;     // -ln P(c)
    std::vector<std::uint16_t> m_weight;  // of (b) as the context of a bigram
    std::vector<BigramSlot> m_bi;         // open addressing, power-of-two size
    std::vector<std::uint64_t> m_tri;     // key << 16 | cost, open addressing
    std::uint32_t m_nClasses = 0;
    std::vector<std::uint16_t> m_class;      // of each character
    std::vector<std::uint16_t> m_classTri;   // -ln P(class | class class)
    std::vector<std::uint16_t> m_classMass;  // -ln of the class's unigram mass
};

}  // namespace skarvel::recover
