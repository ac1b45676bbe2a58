#include "recover/CharModel.h"

#include <algorithm>
#include <array>
#include <cmath>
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

bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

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
    // The next count elements, where they lie; an empty array past the end.
    template <typename T>
    PackedArray<T> View(std::size_t count) {
        if (count > (m_n - m_at) / sizeof(T)) {
            m_ok = false;
            return {};
        }
        const PackedArray<T> v(m_p + m_at, count);
        m_at += count * sizeof(T);
        return v;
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
    if (n == 2 && In(b[0], 0xA1, 0xFE) && In(b[1], 0xA1, 0xFE)) return EucJisCharId(b[0], b[1]);
    if (n == 2 && b[0] == 0x8E && In(b[1], 0xA1, 0xDF)) {
        return static_cast<CharId>(kKanaBase + b[1] - 0xA0);
    }
    if (n == 3 && b[0] == 0x8F && In(b[1], 0xA1, 0xFE) && In(b[2], 0xA1, 0xFE)) return kJis0212;
    return kNoChar;
}

namespace {

// What LinearMix needs of e^-x and ln, read from small tables between whose
// points it interpolates: the functions of the library cost more than the
// rest of a memo miss, and the error (below 4e-5 of a cost's nat) decides
// nothing a cost stored to a thousandth of a nat could.
struct MixTables {
    static constexpr int kExpSteps = 64;  // per nat
    static constexpr int kExpNats = 24;   // beyond, a dearer estimate adds nothing
    static constexpr int kLogSteps = 1024;
    std::array<float, kExpSteps * kExpNats + 2> exp{};
    // ln s for s from 1/4 to 1: the mean of three probabilities, the largest
    // of which is 1, weighted at least 1/4.
    std::array<float, kLogSteps * 3 / 4 + 2> log{};
    MixTables() {
        for (std::size_t i = 0; i < exp.size(); ++i)
            exp[i] = static_cast<float>(std::exp(-static_cast<double>(i) / kExpSteps));
        for (std::size_t i = 0; i < log.size(); ++i)
            log[i] = static_cast<float>(std::log(0.25 + static_cast<double>(i) / kLogSteps));
    }
};
const MixTables kMixTables;

constexpr float kLinearTrigramShare = 0.5f;
constexpr float kLinearLowerShare = (1.0f - kLinearTrigramShare) / 2;

}  // namespace

double CharModel::LinearMix(double trigram, double bigram, double byClass) {
    const MixTables& t = kMixTables;
    const double least = std::min({trigram, bigram, byClass});
    const auto p = [&](double cost) {
        const double x = (cost - least) * MixTables::kExpSteps;
        if (x >= MixTables::kExpSteps * MixTables::kExpNats) return 0.0f;
        const int i = static_cast<int>(x);
        const float f = static_cast<float>(x - i);
        return t.exp[i] + (t.exp[i + 1] - t.exp[i]) * f;
    };
    const float s = kLinearTrigramShare * p(trigram) + kLinearLowerShare * (p(bigram) + p(byClass));
    const float x = (std::clamp(s, 0.25f, 1.0f) - 0.25f) * MixTables::kLogSteps;
    const int i = static_cast<int>(x);
    return least - (t.log[i] + (t.log[i + 1] - t.log[i]) * (x - static_cast<float>(i)));
}

const CharModel& CharModel::BuiltIn(Script script) {
    // Each is parsed the first time its script is asked for.
    const auto load = [](const unsigned char* begin, const unsigned char* end,
                         Mix mix = Mix::Geometric) {
        return CharModel(begin, static_cast<std::size_t>(end - begin), mix);
    };
    switch (script) {
        case Script::Japanese: {
            // Japanese reads better by the mean of the probabilities, in the
            // dev texts and in message catalogues it never saw alike; its
            // only words are the ASCII ones.
            static const CharModel m = load(skarvel_model_ja, skarvel_model_ja_end, Mix::Linear);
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

namespace {

// Whether every row of next, as start bounds them, is in increasing order.
[[maybe_unused]] bool RowsSorted(const PackedArray<std::uint32_t>& start,
                                 const PackedArray<std::uint16_t>& next) {
    for (std::size_t row = 0; row + 1 < start.size(); ++row) {
        for (std::uint32_t i = start[row] + 1; i < start[row + 1]; ++i) {
            if (next[i] <= next[i - 1]) return false;
        }
    }
    return true;
}

// Whether start, the rows of an array of size n, increases to n: every row
// then lies inside the array.
bool RowsInside(const PackedArray<std::uint32_t>& start, std::uint32_t n) {
    std::uint32_t bad = 0;
    for (std::size_t i = 0; i + 1 < start.size(); ++i) bad |= start[i] > start[i + 1];
    return bad == 0 && start[start.size() - 1] == n;
}

}  // namespace

CharModel::CharModel(const unsigned char* data, std::size_t size, Mix mix)
    : m_mix(mix), m_foldedLetter(std::size_t{1} << 16, kNotLetter) {
    Reader r(data, size);
    char magic[4] = {};
    std::uint32_t version = 0, vocab = 0, nBi = 0, nTri = 0;
    r.Read(magic);
    r.Read(version);
    r.Read(vocab);
    r.Read(nBi);
    r.Read(nTri);
    if (!r.Ok() || std::memcmp(magic, "SKLM", 4) != 0 || version < 1 || version > 6 ||
        vocab < 129 || vocab > 0xFFFF) {
        return;
    }
    const auto uni = r.View<std::uint16_t>(vocab);
    const auto weight = r.View<std::uint16_t>(vocab);
    const auto biStart = r.View<std::uint32_t>(vocab + 1);
    const auto biNext = r.View<std::uint16_t>(nBi);
    const auto biCost = r.View<std::uint16_t>(nBi);
    const auto biWeight = r.View<std::uint16_t>(nBi);
    const auto triStart = r.View<std::uint32_t>(std::size_t{nBi} + 1);
    const auto triNext = r.View<std::uint16_t>(nTri);
    const auto triCost = r.View<std::uint16_t>(nTri);
    std::uint32_t nClasses = 0;
    r.Read(nClasses);
    if (!r.Ok() || nClasses == 0 || nClasses > 64) return;
    const auto cls = r.View<std::uint16_t>(vocab);
    const auto classTri = r.View<std::uint16_t>(std::size_t{nClasses} * nClasses * nClasses);
    const auto classMass = r.View<std::uint16_t>(nClasses);
    // Version 2 adds which numbers are characters of the encoding, version 3
    // the words of an alphabetic script, version 4 stores them in lower case
    // with each character's lower-case form.
    PackedArray<std::uint8_t> defined;
    if (version >= 2) defined = r.View<std::uint8_t>((std::size_t{vocab} + 7) / 8);
    std::uint64_t letterClasses = 0;
    std::uint32_t nWords = 0;
    PackedArray<std::uint32_t> words;
    PackedArray<std::uint16_t> fold;
    PackedArray<std::uint8_t> levels;
    if (version >= 3) {
        r.Read(letterClasses);
        r.Read(nWords);
        words = r.View<std::uint32_t>(nWords);
    }
    if (version >= 4) {
        levels = r.View<std::uint8_t>(nWords);
        fold = r.View<std::uint16_t>(vocab);
    }
    // A table of hashes with their levels: how many, then each part.
    const auto readLevels = [&r](PackedArray<std::uint32_t>& keys,
                                 PackedArray<std::uint8_t>& keyLevels) {
        std::uint32_t n = 0;
        r.Read(n);
        keys = r.View<std::uint32_t>(n);
        keyLevels = r.View<std::uint8_t>(n);
    };
    // Version 5 adds the pairs of neighbouring words around the words that
    // stripping makes alike, version 6 how often words end in each four and
    // five letters.
    PackedArray<std::uint32_t> pairs;
    PackedArray<std::uint8_t> pairLevels;
    if (version >= 5) readLevels(pairs, pairLevels);
    PackedArray<std::uint32_t> endings;
    PackedArray<std::uint8_t> endingLevels;
    if (version >= 6) readLevels(endings, endingLevels);
    if (!r.Ok()) return;
    // What a lookup indexes with must stay inside what it indexes.
    if (!RowsInside(biStart, nBi) || !RowsInside(triStart, nTri)) return;
    for (std::uint32_t c = 0; c < vocab; ++c) {
        if (cls[c] >= nClasses || (!fold.empty() && fold[c] >= vocab)) return;
    }
#ifndef NDEBUG
    // A search in a row is sound only if the row is sorted.
    if (!RowsSorted(biStart, biNext) || !RowsSorted(triStart, triNext)) return;
#endif

    m_biStart = biStart;
    m_biNext = biNext;
    m_biCost = biCost;
    m_biWeight = biWeight;
    m_triStart = triStart;
    m_triNext = triNext;
    m_triCost = triCost;
    m_nClasses = nClasses;
    m_class.resize(vocab);
    m_inClass.resize(vocab);
    for (std::uint32_t c = 0; c < vocab; ++c) {
        m_class[c] = static_cast<std::uint8_t>(cls[c]);
        m_inClass[c] = uni[c] - classMass[cls[c]];
    }
    m_classTri = classTri;
    m_defined = defined;
    m_words = HashLevels(words, levels);
    m_pairs = HashLevels(pairs, pairLevels);
    m_endings = HashLevels(endings, endingLevels);
    for (std::uint32_t c = 0; c < vocab; ++c) {
        const bool bLetter = (letterClasses >> m_class[c]) & 1;
        m_foldedLetter[c] = !bLetter ? kNotLetter : fold.empty() ? static_cast<CharId>(c) : fold[c];
    }
    m_noChar = static_cast<CharId>(vocab - 1);
    m_uni = uni;
    m_weight = weight;
}

// The keys are hashes, spread evenly: their top bits index where each
// stretch of the sorted list starts, so a lookup scans two keys or so, and
// the index takes one pass over the list where a hash table took a
// scattered write per key.
CharModel::HashLevels::HashLevels(const PackedArray<std::uint32_t>& keys,
                                  const PackedArray<std::uint8_t>& levels)
    : m_keys(keys), m_levels(levels) {
    if (keys.empty()) return;
    int bits = 1;
    while (bits < 24 && (std::size_t{1} << bits) < keys.size() / 2) ++bits;
    m_shift = 32 - bits;
    const std::size_t buckets = std::size_t{1} << bits;
    m_start.resize(buckets + 1);
    // Keys out of order would only be missed: each start is still a
    // position in the list.
    std::size_t filled = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::size_t top = keys[i] >> m_shift;
        while (filled <= top) m_start[filled++] = static_cast<std::uint32_t>(i);
    }
    while (filled <= buckets) m_start[filled++] = static_cast<std::uint32_t>(keys.size());
}

int CharModel::EndingLevels(const CharId* letters, std::size_t n) const {
    if (m_endings.Empty() || n < 5) return 0;
    int levels = 0;
    for (const std::size_t length : {4, 5}) {
        std::uint32_t hash = kWordHashStart;
        for (std::size_t i = n - length; i < n; ++i) hash = WordHash(hash, letters[i]);
        // The length is mixed in: an ending of four is no ending of five.
        hash = WordHash(hash, static_cast<CharId>(0xFF00 + length));
        levels += std::max(0, m_endings.Find(hash));
    }
    return levels;
}

double CharModel::CostAfter(Context ab, Context bc, CharId a, CharId b, CharId c) const {
    return CostWith(TrigramCost(ab, c), ab, bc, a, b, c);
}

double CharModel::Cost(CharId a, CharId b, CharId c) const {
    return CostAfter(FindBigram(a, b), FindBigram(b, c), a, b, c);
}

}  // namespace skarvel::recover
