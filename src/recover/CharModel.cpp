#include "recover/CharModel.h"

#include <cstring>

// The model file is linked into the program as it is, so the binary needs no
// data files at run time and the build needs no generator.
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl skarvel_recover_model\n"
    "skarvel_recover_model:\n"
    ".incbin \"" SKARVEL_RECOVER_MODEL
    "\"\n"
    ".globl skarvel_recover_model_end\n"
    "skarvel_recover_model_end:\n"
    ".previous\n");
extern "C" const unsigned char skarvel_recover_model[];
extern "C" const unsigned char skarvel_recover_model_end[];

namespace skarvel::recover {

namespace {

constexpr double kScale = 1.0 / 1000.0;  // stored costs are -ln p * 1000
constexpr double kTrigramShare = 0.35;
constexpr double kBigramShare = 0.35;

bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

CharId Jis(unsigned row, unsigned cell) {
    return static_cast<CharId>(kJisBase + (row - 1) * 94 + (cell - 1));
}

std::uint32_t Mix32(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<std::uint32_t>(k);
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

std::size_t TableSize(std::size_t entries) {
    std::size_t size = 16;
    while (size < entries * 2) size <<= 1;
    return size;
}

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

const CharModel& CharModel::BuiltIn() {
    static const CharModel model(
        skarvel_recover_model,
        static_cast<std::size_t>(skarvel_recover_model_end - skarvel_recover_model));
    return model;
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
    if (!r.Ok() || std::memcmp(magic, "SKLM", 4) != 0 || version != 1 || vocab != kVocabulary) {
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
    if (!r.Ok() || biStart[vocab] != nBi || triStart[nBi] != nTri) return;
    for (const auto c : cls) {
        if (c >= nClasses) return;
    }

    m_bi.assign(TableSize(nBi), BigramSlot{});
    m_tri.assign(TableSize(nTri), kEmptyTri);
    const std::size_t biMask = m_bi.size() - 1;
    const std::size_t triMask = m_tri.size() - 1;
    for (std::uint32_t b = 0; b < vocab; ++b) {
        if (biStart[b] > biStart[b + 1] || biStart[b + 1] > nBi) return;
        for (std::uint32_t i = biStart[b]; i < biStart[b + 1]; ++i) {
            const std::uint32_t c = biNext[i];
            if (c >= vocab || triStart[i] > triStart[i + 1] || triStart[i + 1] > nTri) return;
            const std::uint32_t key = b << 14 | c;
            std::size_t h = Mix32(key) & biMask;
            while (m_bi[h].key != kEmpty) h = (h + 1) & biMask;
            m_bi[h] = {key, biCost[i], biWeight[i]};
            for (std::uint32_t j = triStart[i]; j < triStart[i + 1]; ++j) {
                const std::uint64_t tkey = std::uint64_t{key} << 14 | triNext[j];
                std::size_t t = Mix32(tkey) & triMask;
                while (m_tri[t] != kEmptyTri) t = (t + 1) & triMask;
                m_tri[t] = tkey << 16 | triCost[j];
            }
        }
    }
    m_nClasses = nClasses;
    m_class = std::move(cls);
    m_classTri = std::move(classTri);
    m_classMass = std::move(classMass);
    m_uni = std::move(uni);
    m_weight = std::move(weight);
}

const CharModel::BigramSlot* CharModel::FindBigram(CharId b, CharId c) const {
    const std::uint32_t key = std::uint32_t{b} << 14 | c;
    const std::size_t mask = m_bi.size() - 1;
    for (std::size_t h = Mix32(key) & mask;; h = (h + 1) & mask) {
        if (m_bi[h].key == key) return &m_bi[h];
        if (m_bi[h].key == kEmpty) return nullptr;
    }
}

bool CharModel::FindTrigram(CharId a, CharId b, CharId c, std::uint16_t& cost) const {
    const std::uint64_t key = (std::uint64_t{a} << 28) | (std::uint64_t{b} << 14) | c;
    const std::size_t mask = m_tri.size() - 1;
    for (std::size_t h = Mix32(key) & mask;; h = (h + 1) & mask) {
        const std::uint64_t v = m_tri[h];
        if (v == kEmptyTri) return false;
        if ((v >> 16) == key) {
            cost = static_cast<std::uint16_t>(v & 0xFFFF);
            return true;
        }
    }
}

double CharModel::ContextWeight(CharId a, CharId b) const {
    const BigramSlot* s = FindBigram(a, b);
    return s ? s->weight * kScale : 0.0;
}

double CharModel::ClassCost(CharId a, CharId b, CharId c) const {
    const std::size_t k = m_nClasses;
    const std::uint16_t classCost = m_classTri[(m_class[a] * k + m_class[b]) * k + m_class[c]];
    return (classCost + static_cast<int>(m_uni[c]) - m_classMass[m_class[c]]) * kScale;
}

double CharModel::BigramCost(CharId a, CharId b, CharId c) const {
    if (const BigramSlot* s = FindBigram(b, c)) return s->cost * kScale;
    return m_weight[b] * kScale + ClassCost(a, b, c);
}

double CharModel::CostAfter(double contextWeight, CharId a, CharId b, CharId c) const {
    const double bigram = BigramCost(a, b, c);
    std::uint16_t cost;
    const double trigram = FindTrigram(a, b, c, cost) ? cost * kScale : contextWeight + bigram;
    // The trigrams of a few million characters are sure of themselves far
    // beyond what they have seen. A weighted geometric mean with the bigram
    // and with the class model tempers them: rare words and short ASCII
    // tokens come out much better, on the dev texts and on held-out text alike.
    return kTrigramShare * trigram + kBigramShare * bigram +
           (1.0 - kTrigramShare - kBigramShare) * ClassCost(a, b, c);
}

double CharModel::Cost(CharId a, CharId b, CharId c) const {
    return CostAfter(ContextWeight(a, b), a, b, c);
}

}  // namespace skarvel::recover
