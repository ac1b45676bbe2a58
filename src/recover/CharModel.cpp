#include "recover/CharModel.h"

#include <algorithm>
#include <cstring>

// The model files are linked into the program as they are, so the binary
// needs no data files at run time and the build needs no generator.
#define SKARVEL_MODEL(symbol, file)                     \
    asm(".section .rodata\n"                            \
        ".balign 16\n"                                  \
        ".globl " #symbol "\n" #symbol                  \
        ":\n"                                           \
        ".incbin \"" SKARVEL_RECOVER_MODEL_DIR "/" file \
        "\"\n"                                          \
        ".globl " #symbol "_end\n" #symbol              \
        "_end:\n"                                       \
        ".previous\n");                                 \
    extern "C" const unsigned char symbol[];            \
    extern "C" const unsigned char symbol##_end[];

SKARVEL_MODEL(skarvel_model_ja, "ja.bin")
SKARVEL_MODEL(skarvel_model_ko, "ko.bin")
SKARVEL_MODEL(skarvel_model_zh_cn, "zh_cn.bin")
SKARVEL_MODEL(skarvel_model_zh_tw, "zh_tw.bin")
SKARVEL_MODEL(skarvel_model_ru, "ru.bin")
SKARVEL_MODEL(skarvel_model_latin, "latin.bin")

namespace skarvel::recover {

namespace {

constexpr double kScale = 1.0 / 1000.0;  // stored costs are -ln p * 1000
constexpr double kTrigramShare = 0.35;
constexpr double kBigramShare = 0.35;

bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

CharId Jis(unsigned row, unsigned cell) {
    return static_cast<CharId>(kJisBase + (row - 1) * 94 + (cell - 1));
}

class Reader {
public:
    Reader(const unsigned char* p, std::size_t n) : m_p(p), m_n(n) {}
    template <typename T>
    bool Read(T& v) {
        if (m_n - m_at < sizeof(T)) return m_ok = false;
        std::memcpy(&v, m_p + m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }
    template <typename T>
    bool ReadArray(std::vector<T>& v, std::size_t count) {
        if (count > (m_n - m_at) / sizeof(T)) return m_ok = false;
        v.resize(count);
        std::memcpy(v.data(), m_p + m_at, count * sizeof(T));
        m_at += count * sizeof(T);
        return true;
    }
    bool Ok() const { return m_ok; }

private:
    const unsigned char* m_p;
    std::size_t m_n;
    std::size_t m_at = 0;
    bool m_ok = true;
};

}  // namespace

CharId EucCharId(const unsigned char* b, int n) {
    if (n == 1) return b[0] < 0x80 ? b[0] : kNoChar;
    if (n == 2 && In(b[0], 0xA1, 0xFE) && In(b[1], 0xA1, 0xFE)) {
        return Jis(b[0] - 0xA0, b[1] - 0xA0);
    }
    if (n == 2 && b[0] == 0x8E && In(b[1], 0xA1, 0xDF)) {
        return static_cast<CharId>(kKanaBase + b[1] - 0xA0);
    }
    if (n == 3 && b[0] == 0x8F && In(b[1], 0xA1, 0xFE) && In(b[2], 0xA1, 0xFE)) return kJis0212;
    return kNoChar;
}

CharId SjisCharId(const unsigned char* b, int n) {
    if (n == 1) {
        if (b[0] < 0x80) return b[0];
        if (In(b[0], 0xA1, 0xDF)) return static_cast<CharId>(kKanaBase + b[0] - 0xA0);
        return kNoChar;
    }
    if (n != 2) return kNoChar;
    const unsigned s1 = b[0];
    const unsigned s2 = b[1];
    if (!(In(s1, 0x81, 0x9F) || In(s1, 0xE0, 0xEF))) return kNoChar;
    if (!(In(s2, 0x40, 0x7E) || In(s2, 0x80, 0xFC))) return kNoChar;
    unsigned row = ((s1 <= 0x9F ? s1 - 0x81 : s1 - 0xC1) * 2) + 1;
    unsigned cell;
    if (s2 >= 0x9F) {
        ++row;
        cell = s2 - 0x9E;
    } else {
        cell = s2 - 0x3F - (s2 >= 0x80 ? 1 : 0);
    }
    return Jis(row, cell);
}

const CharModel& CharModel::BuiltIn(Script script) {
    // Each is parsed the first time its script is asked for.
    const auto load = [](const unsigned char* begin, const unsigned char* end) {
        return CharModel(begin, static_cast<std::size_t>(end - begin));
    };
    switch (script) {
        case Script::Japanese: {
            static const CharModel m = load(skarvel_model_ja, skarvel_model_ja_end);
            return m;
        }
        case Script::Korean: {
            static const CharModel m = load(skarvel_model_ko, skarvel_model_ko_end);
            return m;
        }
        case Script::SimplifiedChinese: {
            static const CharModel m = load(skarvel_model_zh_cn, skarvel_model_zh_cn_end);
            return m;
        }
        case Script::TraditionalChinese: {
            static const CharModel m = load(skarvel_model_zh_tw, skarvel_model_zh_tw_end);
            return m;
        }
        case Script::Cyrillic: {
            static const CharModel m = load(skarvel_model_ru, skarvel_model_ru_end);
            return m;
        }
        case Script::Latin:
            break;
    }
    static const CharModel m = load(skarvel_model_latin, skarvel_model_latin_end);
    return m;
}

CharModel::CharModel(const unsigned char* data, std::size_t size) {
    Reader r(data, size);
    char magic[4] = {};
    std::uint32_t version = 0, vocab = 0, nBi = 0, nTri = 0;
    r.Read(magic);
    r.Read(version);
    r.Read(vocab);
    r.Read(nBi);
    r.Read(nTri);
    if (!r.Ok() || std::memcmp(magic, "SKLM", 4) != 0 || version < 1 || version > 5 ||
        vocab < 129 || vocab > 0xFFFF) {
        return;
    }
    std::vector<std::uint16_t> uni, weight, biNext, biCost, biWeight, triNext, triCost;
    std::vector<std::uint32_t> biStart, triStart;
    r.ReadArray(uni, vocab);
    r.ReadArray(weight, vocab);
    r.ReadArray(biStart, vocab + 1);
    r.ReadArray(biNext, nBi);
    r.ReadArray(biCost, nBi);
    r.ReadArray(biWeight, nBi);
    r.ReadArray(triStart, std::size_t{nBi} + 1);
    r.ReadArray(triNext, nTri);
    r.ReadArray(triCost, nTri);
    std::uint32_t nClasses = 0;
    std::vector<std::uint16_t> cls, classTri, classMass;
    r.Read(nClasses);
    if (!r.Ok() || nClasses == 0 || nClasses > 64) return;
    r.ReadArray(cls, vocab);
    r.ReadArray(classTri, std::size_t{nClasses} * nClasses * nClasses);
    r.ReadArray(classMass, nClasses);
    // Version 2 adds which numbers are characters of the encoding, version 3
    // the words of an alphabetic script, version 4 stores them in lower case
    // with each character's lower-case form.
    std::vector<std::uint8_t> defined;
    if (version >= 2) r.ReadArray(defined, (std::size_t{vocab} + 7) / 8);
    std::uint64_t letterClasses = 0;
    std::uint32_t nWords = 0;
    std::vector<std::uint32_t> words;
    std::vector<std::uint16_t> fold;
    std::vector<std::uint8_t> levels;
    if (version >= 3) {
        r.Read(letterClasses);
        r.Read(nWords);
        r.ReadArray(words, nWords);
        if (!std::is_sorted(words.begin(), words.end())) return;
    }
    if (version >= 4) {
        r.ReadArray(levels, nWords);
        r.ReadArray(fold, vocab);
        for (const auto c : fold) {
            if (c >= vocab) return;
        }
    }
    // Version 5 adds the pairs of neighbouring words around the words that
    // stripping makes alike.
    std::uint32_t nPairs = 0;
    std::vector<std::uint32_t> pairs;
    std::vector<std::uint8_t> pairLevels;
    if (version >= 5) {
        r.Read(nPairs);
        r.ReadArray(pairs, nPairs);
        r.ReadArray(pairLevels, nPairs);
        if (!std::is_sorted(pairs.begin(), pairs.end())) return;
    }
    if (!r.Ok() || biStart[vocab] != nBi || triStart[nBi] != nTri) return;
    for (const auto c : cls) {
        if (c >= nClasses) return;
    }

    // Every row must lie inside the next level and be sorted, so a search
    // in it is sound.
    for (std::uint32_t b = 0; b < vocab; ++b) {
        if (biStart[b] > biStart[b + 1] || biStart[b + 1] > nBi) return;
        for (std::uint32_t i = biStart[b]; i < biStart[b + 1]; ++i) {
            if (biNext[i] >= vocab || (i > biStart[b] && biNext[i] <= biNext[i - 1])) return;
            if (triStart[i] > triStart[i + 1] || triStart[i + 1] > nTri) return;
            for (std::uint32_t j = triStart[i]; j < triStart[i + 1]; ++j) {
                if (triNext[j] >= vocab || (j > triStart[i] && triNext[j] <= triNext[j - 1])) {
                    return;
                }
            }
        }
    }
    m_biStart = std::move(biStart);
    m_biNext = std::move(biNext);
    m_bi.resize(nBi);
    for (std::uint32_t i = 0; i < nBi; ++i) m_bi[i] = {biCost[i], biWeight[i], triStart[i]};
    m_bi.push_back({0, 0, nTri});
    m_triNext = std::move(triNext);
    m_triCost = std::move(triCost);
    m_nClasses = nClasses;
    m_inClass.resize(vocab);
    for (std::uint32_t c = 0; c < vocab; ++c) m_inClass[c] = uni[c] - classMass[cls[c]];
    m_class = std::move(cls);
    m_classTri = std::move(classTri);
    m_classMass = std::move(classMass);
    m_defined = std::move(defined);
    if (levels.empty()) levels.assign(words.size(), 0);
    m_words = HashLevels(words, levels);
    m_pairs = HashLevels(pairs, pairLevels);
    if (fold.empty()) {
        fold.resize(vocab);
        for (std::uint32_t c = 0; c < vocab; ++c) fold[c] = static_cast<std::uint16_t>(c);
    }
    m_fold = std::move(fold);
    m_letter.assign(vocab, false);
    for (std::uint32_t c = 0; c < vocab; ++c) m_letter[c] = (letterClasses >> m_class[c]) & 1;
    m_noChar = static_cast<CharId>(vocab - 1);
    m_uni = std::move(uni);
    m_weight = std::move(weight);
}

// An open-addressed table, half full: a hash is found in a probe or two,
// where a search of the sorted list took seventeen. 0 marks a free slot.
CharModel::HashLevels::HashLevels(const std::vector<std::uint32_t>& keys,
                                  const std::vector<std::uint8_t>& levels) {
    if (keys.empty()) return;
    std::size_t size = 16;
    while (size < keys.size() * 2) size <<= 1;
    m_keys.assign(size, 0);
    m_levels.assign(size, 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::uint32_t k = keys[i];
        if (k == 0) {
            m_zeroLevel = levels[i];
            continue;
        }
        std::size_t h = (k * 0x9E3779B1u) & (size - 1);
        while (m_keys[h] != 0) h = (h + 1) & (size - 1);
        m_keys[h] = k;
        m_levels[h] = levels[i];
    }
}

int CharModel::HashLevels::Find(std::uint32_t hash) const {
    if (m_keys.empty()) return -1;
    if (hash == 0) return m_zeroLevel;
    const std::size_t mask = m_keys.size() - 1;
    for (std::size_t h = (hash * 0x9E3779B1u) & mask;; h = (h + 1) & mask) {
        if (m_keys[h] == hash) return m_levels[h];
        if (m_keys[h] == 0) return -1;
    }
}

CharModel::Context CharModel::FindBigram(CharId b, CharId c) const {
    const auto first = m_biNext.begin() + m_biStart[b];
    const auto last = m_biNext.begin() + m_biStart[b + 1];
    const auto at = std::lower_bound(first, last, c);
    return at != last && *at == c ? static_cast<Context>(at - m_biNext.begin()) : kNoContext;
}

bool CharModel::FindTrigram(Context ab, CharId c, std::uint16_t& cost) const {
    const auto first = m_triNext.begin() + m_bi[ab].triStart;
    const auto last = m_triNext.begin() + m_bi[ab + 1].triStart;
    const auto at = std::lower_bound(first, last, c);
    if (at == last || *at != c) return false;
    cost = m_triCost[static_cast<std::size_t>(at - m_triNext.begin())];
    return true;
}

double CharModel::ClassCost(CharId a, CharId b, CharId c) const {
    const std::size_t k = m_nClasses;
    const std::uint16_t classCost = m_classTri[(m_class[a] * k + m_class[b]) * k + m_class[c]];
    return (classCost + m_inClass[c]) * kScale;
}

int CharModel::TrigramCost(Context ab, CharId c) const {
    std::uint16_t cost;
    return ab != kNoContext && FindTrigram(ab, c, cost) ? cost : -1;
}

double CharModel::CostAfter(Context ab, Context bc, CharId a, CharId b, CharId c) const {
    return CostWith(TrigramCost(ab, c), ab, bc, a, b, c);
}

double CharModel::CostWith(int tri, Context ab, Context bc, CharId a, CharId b, CharId c) const {
    const double byClass = ClassCost(a, b, c);
    const double bigram =
        bc != kNoContext ? m_bi[bc].cost * kScale : m_weight[b] * kScale + byClass;
    const double trigram =
        tri >= 0 ? tri * kScale : (ab != kNoContext ? m_bi[ab].weight * kScale : 0.0) + bigram;
    // The trigrams of a few million characters are sure of themselves far
    // beyond what they have seen. A weighted geometric mean with the bigram
    // and with the class model tempers them: rare words and short ASCII
    // tokens come out much better, on the dev texts and on held-out text alike.
    return kTrigramShare * trigram + kBigramShare * bigram +
           (1.0 - kTrigramShare - kBigramShare) * byClass;
}

double CharModel::Cost(CharId a, CharId b, CharId c) const {
    return CostAfter(FindBigram(a, b), FindBigram(b, c), a, b, c);
}

}  // namespace skarvel::recover
