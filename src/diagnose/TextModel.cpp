/*
 * Loads a character bigram model from a blob linked into the executable and scores a character
 * after its predecessor in nats. The constructor checks the header, then fills open-addressing
 * hash tables for bigrams and unigrams (each unigram also has a backoff weight and an in-class
 * cost), then class tables, then every ASCII pair. SlowCost returns a seen bigram's cost directly.
 * Otherwise it adds the predecessor's backoff, the class-transition cost, the character's cost
 * within its class and a script-change penalty. Kinds caches class and script per BMP block so
 * this backoff does not search the range list every time.
 */
#include "diagnose/TextModel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

// Embeds the file named by SKARVEL_TEXT_MODEL in read-only data, 16-byte aligned, between a start
// and an end symbol; their difference is the blob's size.
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl skarvel_text_model\n"
    "skarvel_text_model:\n"
    ".incbin \"" SKARVEL_TEXT_MODEL
    "\"\n"
    ".globl skarvel_text_model_end\n"
    "skarvel_text_model_end:\n"
    ".previous\n");
extern "C" const unsigned char skarvel_text_model[];
extern "C" const unsigned char skarvel_text_model_end[];

namespace skarvel::diagnose {

namespace {

constexpr double kScale = 1.0 / 256.0;

// Little-endian reads; the cast on p[3] makes the shift by 24 unsigned, so a top byte of 0x80 or
// more does not shift into an int's sign bit.
std::uint32_t U32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Folds high bits down and multiplies; callers mask the result with size - 1, so only the low bits
// choose the slot.
std::size_t Hash(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
}

// Returns the smallest power of two, at least 16, that is not below twice n, so a table is at most
// half full and probing reaches an empty slot. Example: n = 20 gives 16, then 32, then 64.
std::size_t TableSize(std::size_t n) {
    std::size_t size = 16;
    while (size < n * 2) size *= 2;
    return size;
}

// The coarse character classes of the model's backoff; tools/build_text_model.py
// numbers them the same way.
int CharClass(char32_t c) {
    struct Range {
        char32_t lo, hi;
        int k;
    };
    // The first range that holds a character gives its class; a no-break
    // space stands where a space would.
    static constexpr Range kRanges[] = {
        {0xA0, 0xA0, 1},      {0x0A, 0x0A, 0},      {0x09, 0x09, 1},      {0x20, 0x20, 1},
        {0x30, 0x39, 2},      {0x41, 0x5A, 3},      {0x61, 0x7A, 4},      {0x00, 0x1F, 6},
        {0x7F, 0x9F, 6},      {0x21, 0x7E, 5},      {0xD7, 0xD7, 7},      {0xF7, 0xF7, 7},
        {0xA0, 0xBF, 7},      {0xC0, 0xDE, 8},      {0xDF, 0xFF, 9},      {0x100, 0x24F, 10},
        {0x250, 0x36F, 11},   {0x370, 0x3FF, 12},   {0x400, 0x52F, 13},   {0x530, 0x1FFF, 14},
        {0x2000, 0x206F, 15}, {0x2070, 0x2FFF, 16}, {0x3000, 0x303F, 17}, {0x3040, 0x30FF, 18},
        {0x3400, 0x9FFF, 19}, {0xAC00, 0xD7A3, 20}, {0xFF00, 0xFFEF, 21}, {0xFFFD, 0xFFFD, 22},
        {0xE000, 0xF8FF, 22},
    };
    // The ranges overlap, so their order decides: 0xA0 gets 1 before 0xA0..0xBF can give 7, and
    // 0x0A gets 0 before 0x00..0x1F gives 6. A character in no range is class 23.
    for (const Range& r : kRanges) {
        if (c >= r.lo && c <= r.hi) return r.k;
    }
    return 23;
}

// Coarse scripts of letters, 0 for anything else.
int ScriptOf(char32_t c) {
    // Latin covers ASCII letters and U+00C0..U+024F except U+00D7 and U+00F7.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7))
        return 1;
    if (c >= 0x370 && c <= 0x3FF) return 2;
    if (c >= 0x400 && c <= 0x52F) return 3;
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xFF66 && c <= 0xFF9F))
        return 4;
    if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF)) return 5;
    if (c >= 0x590 && c <= 0x6FF) return 6;
    if (c >= 0x900 && c <= 0xDFF) return 7;
    if (c >= 0xE00 && c <= 0xE7F) return 8;
    return 0;
}

}  // namespace

// Parsed once, on the first call; the language makes initializing a function-local static
// thread-safe.
const TextModel& TextModel::BuiltIn() {
    static const TextModel model(
        skarvel_text_model, static_cast<std::size_t>(skarvel_text_model_end - skarvel_text_model));
    return model;
}

TextModel::TextModel(const unsigned char* data, std::size_t size) {
    constexpr std::size_t kHeader = 20;
    // Header layout: a 4-byte magic, version 2 at offset 4, the unigram count at 8, the bigram
    // count at 12, the unseen cost at 16 and the class count at 18. On any mismatch the model
    // stays invalid with empty tables.
    if (size < kHeader || std::memcmp(data, "SKTM", 4) != 0 || U32(data + 4) != 2) return;
    const std::size_t nUni = U32(data + 8);
    const std::size_t nBi = U32(data + 12);
    m_nClasses = U16(data + 18);
    // Unigram and bigram records take 12 bytes each, then come the class-transition and
    // unseen-class tables at 2 bytes per entry. With 24 classes that is (576 + 24) * 2 = 1200
    // bytes.
    if (m_nClasses != kClasses ||
        size < kHeader + nUni * 12 + nBi * 12 + (m_nClasses * m_nClasses + m_nClasses) * 2)
        return;
    // Costs are 16-bit fixed point in units of 1/256 nat: a stored 512 reads as 2.0.
    m_unseen = U16(data + 16) * kScale;
    m_uni.assign(TableSize(nUni), Slot{});
    m_bow.assign(m_uni.size(), 0);
    m_inClass.assign(m_uni.size(), 0);
    const unsigned char* p = data + kHeader;
    // A unigram record holds the code point, cost, backoff weight and in-class cost at offsets 0,
    // 4, 6 and 8. A duplicate key takes a later slot, and lookups find the first one.
    for (std::size_t i = 0; i < nUni; ++i, p += 12) {
        const std::uint64_t key = U32(p);
        std::size_t h = Hash(key) & (m_uni.size() - 1);
        while (m_uni[h].key != kEmpty) h = (h + 1) & (m_uni.size() - 1);
        m_uni[h] = {key, static_cast<float>(U16(p + 4) * kScale)};
        m_bow[h] = static_cast<float>(U16(p + 6) * kScale);
        m_inClass[h] = static_cast<float>(U16(p + 8) * kScale);
    }
    m_bi.assign(TableSize(nBi), Slot{});
    // A bigram record holds the previous code point, the code point and the cost at offsets 0, 4
    // and 8.
    for (std::size_t i = 0; i < nBi; ++i, p += 12) {
        const std::uint64_t key = Key(U32(p), U32(p + 4));
        std::size_t h = Hash(key) & (m_bi.size() - 1);
        while (m_bi[h].key != kEmpty) h = (h + 1) & (m_bi.size() - 1);
        m_bi[h] = {key, static_cast<float>(U16(p + 8) * kScale)};
    }
    for (std::size_t i = 0; i < kClasses * kClasses; ++i, p += 2)
        m_classNext[i] = static_cast<float>(U16(p) * kScale);
    for (std::size_t i = 0; i < kClasses; ++i, p += 2)
        m_classUnseen[i] = static_cast<float>(U16(p) * kScale);
    m_bValid = true;
    // Precomputes all 16384 ASCII pairs so that Cost answers them by index alone.
    for (char32_t a = 0; a < 128; ++a) {
        for (char32_t b = 0; b < 128; ++b)
            m_ascii[a * 128 + b] = static_cast<float>(SlowCost(a, b));
    }
}

// Probing stops at the first empty slot. For a model that failed to load, the table is empty and
// the lookup returns null.
const TextModel::Slot* TextModel::Find(std::uint64_t key) const {
    if (m_bi.empty()) return nullptr;
    for (std::size_t h = Hash(key) & (m_bi.size() - 1);; h = (h + 1) & (m_bi.size() - 1)) {
        if (m_bi[h].key == key) return &m_bi[h];
        if (m_bi[h].key == kEmpty) return nullptr;
    }
}

// On a hit, at receives the slot index, which callers use to read m_bow and m_inClass, arrays
// parallel to m_uni. On a miss, at is left unchanged.
const TextModel::Slot* TextModel::FindUni(char32_t c, std::size_t& at) const {
    if (m_uni.empty()) return nullptr;
    for (std::size_t h = Hash(c) & (m_uni.size() - 1);; h = (h + 1) & (m_uni.size() - 1)) {
        if (m_uni[h].key == c) {
            at = h;
            return &m_uni[h];
        }
        if (m_uni[h].key == kEmpty) return nullptr;
    }
}

namespace {

// Class and script of every BMP character, looked up rather than searched
// for: scoring text asks for them at nearly every character. A block of
// them is worked out when first asked for: a process that reads a few
// scripts does not pay for all of them at its start.
class Kinds {
public:
    std::uint8_t Class(char32_t c) { return Block(c).cls[c % kBlock]; }
    std::uint8_t Script(char32_t c) { return Block(c).script[c % kBlock]; }

private:
    static constexpr std::size_t kBlock = 256;
    struct Entries {
        std::array<std::uint8_t, kBlock> cls{};
        std::array<std::uint8_t, kBlock> script{};
    };
    // Double-checked filling: the acquire load sees a block that another thread filled under the
    // mutex and published with the release store. 256 blocks of 256 code points cover the BMP.
    const Entries& Block(char32_t c) {
        const std::size_t b = c / kBlock;
        if (!m_ready[b].load(std::memory_order_acquire)) {
            const std::lock_guard<std::mutex> lock(m_fill);
            if (!m_ready[b].load(std::memory_order_relaxed)) {
                for (std::size_t i = 0; i < kBlock; ++i) {
                    const auto ch = static_cast<char32_t>(b * kBlock + i);
                    m_blocks[b].cls[i] = static_cast<std::uint8_t>(CharClass(ch));
                    m_blocks[b].script[i] = static_cast<std::uint8_t>(ScriptOf(ch));
                }
                m_ready[b].store(true, std::memory_order_release);
            }
        }
        return m_blocks[b];
    }
    std::array<Entries, 0x10000 / kBlock> m_blocks{};
    std::array<std::atomic<bool>, 0x10000 / kBlock> m_ready{};
    std::mutex m_fill;
};
Kinds& BmpKinds() {
    static Kinds kinds;
    return kinds;
}
// Beyond the BMP, the range search runs on every call.
int ClassOf(char32_t c) { return c < 0x10000 ? BmpKinds().Class(c) : CharClass(c); }
int ScriptFor(char32_t c) { return c < 0x10000 ? BmpKinds().Script(c) : ScriptOf(c); }

}  // namespace

double TextModel::SlowCost(char32_t prev, char32_t c) const {
    // Example for a bigram with no entry: 'a' followed by a Cyrillic letter adds 6 nats for the
    // script change, while 'a' followed by kana adds 1 nat.
    if (const Slot* s = Find(Key(prev, c))) return s->cost;
    std::size_t at = 0;
    const double bow = FindUni(prev, at) ? m_bow[at] : 0.0;
    const int kp = ClassOf(prev);
    const int kc = ClassOf(c);
    // In its class, a character the training text never showed is as rare as
    // the class is large.
    const double inClass =
        FindUni(c, at) ? m_inClass[at] : m_classUnseen[static_cast<std::size_t>(kc)];
    // A word rarely changes script in its middle; Latin inside Japanese is
    // the one common exception.
    double change = 0;
    const int a = ScriptFor(prev);
    const int b = ScriptFor(c);
    // Script 0 means not a letter, and it never counts as a change.
    if (a && b && a != b) change = (a == 1 && b == 4) || (a == 4 && b == 1) ? 1.0 : 6.0;
    return bow + m_classNext[static_cast<std::size_t>(kp * kClasses + kc)] + inClass + change;
}

}  // namespace skarvel::diagnose
