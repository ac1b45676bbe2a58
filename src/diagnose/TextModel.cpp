#include "diagnose/TextModel.h"

#include <cstring>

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

std::uint32_t U32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::size_t Hash(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
}

std::size_t TableSize(std::size_t n) {
    std::size_t size = 16;
    while (size < n * 2) size *= 2;
    return size;
}

bool IsLetterOfScript(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x0400 && c <= 0x04FF) ||
           (c >= 0x00C0 && c <= 0x024F && c != 0xD7 && c != 0xF7) || (c >= 0x0370 && c <= 0x03FF);
}

// Coarse scripts of letters, 0 for anything else.
int ScriptOf(char32_t c) {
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

const TextModel& TextModel::BuiltIn() {
    static const TextModel model(
        skarvel_text_model, static_cast<std::size_t>(skarvel_text_model_end - skarvel_text_model));
    return model;
}

TextModel::TextModel(const unsigned char* data, std::size_t size) {
    constexpr std::size_t kHeader = 20;
    if (size < kHeader || std::memcmp(data, "SKTM", 4) != 0 || U32(data + 4) != 1) return;
    const std::size_t nUni = U32(data + 8);
    const std::size_t nBi = U32(data + 12);
    if (size < kHeader + nUni * 8 + nBi * 12) return;
    m_unseen = U16(data + 16) * kScale;
    m_uni.assign(TableSize(nUni), Slot{});
    m_bow.assign(m_uni.size(), 0);
    const unsigned char* p = data + kHeader;
    for (std::size_t i = 0; i < nUni; ++i, p += 8) {
        const std::uint64_t key = U32(p);
        std::size_t h = Hash(key) & (m_uni.size() - 1);
        while (m_uni[h].key != kEmpty) h = (h + 1) & (m_uni.size() - 1);
        m_uni[h] = {key, static_cast<float>(U16(p + 4) * kScale)};
        m_bow[h] = static_cast<float>(U16(p + 6) * kScale);
    }
    m_bi.assign(TableSize(nBi), Slot{});
    for (std::size_t i = 0; i < nBi; ++i, p += 12) {
        const std::uint64_t key = Key(U32(p), U32(p + 4));
        std::size_t h = Hash(key) & (m_bi.size() - 1);
        while (m_bi[h].key != kEmpty) h = (h + 1) & (m_bi.size() - 1);
        m_bi[h] = {key, static_cast<float>(U16(p + 8) * kScale)};
    }
    m_bValid = true;
    for (char32_t a = 0; a < 128; ++a) {
        for (char32_t b = 0; b < 128; ++b)
            m_ascii[a * 128 + b] = static_cast<float>(SlowCost(a, b));
    }
}

const TextModel::Slot* TextModel::Find(std::uint64_t key) const {
    if (m_bi.empty()) return nullptr;
    for (std::size_t h = Hash(key) & (m_bi.size() - 1);; h = (h + 1) & (m_bi.size() - 1)) {
        if (m_bi[h].key == key) return &m_bi[h];
        if (m_bi[h].key == kEmpty) return nullptr;
    }
}

double TextModel::UnigramCost(char32_t c) const {
    if (!m_uni.empty()) {
        for (std::size_t h = Hash(c) & (m_uni.size() - 1);; h = (h + 1) & (m_uni.size() - 1)) {
            if (m_uni[h].key == c) return m_uni[h].cost;
            if (m_uni[h].key == kEmpty) break;
        }
    }
    // Characters the training text never showed: a letter of a script it
    // knows is merely rare; controls, private use and replacement characters
    // are what broken decoding leaves behind.
    if (IsLetterOfScript(c)) return m_unseen - 4;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xFFFD || (c >= 0xE000 && c < 0xF900))
        return m_unseen + 6;
    return m_unseen;
}

double TextModel::Backoff(char32_t prev) const {
    if (!m_uni.empty()) {
        for (std::size_t h = Hash(prev) & (m_uni.size() - 1);; h = (h + 1) & (m_uni.size() - 1)) {
            if (m_uni[h].key == prev) return m_bow[h];
            if (m_uni[h].key == kEmpty) break;
        }
    }
    return 0;
}

double TextModel::SlowCost(char32_t prev, char32_t c) const {
    if (const Slot* s = Find(Key(prev, c))) return s->cost;
    // A word rarely changes script in its middle; Latin inside Japanese is
    // the one common exception.
    double change = 0;
    const int a = ScriptOf(prev);
    const int b = ScriptOf(c);
    if (a && b && a != b) change = (a == 1 && b == 4) || (a == 4 && b == 1) ? 1.0 : 6.0;
    return Backoff(prev) + UnigramCost(c) + change;
}

}  // namespace skarvel::diagnose
