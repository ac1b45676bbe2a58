#include "repair/Transforms.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace skarvel {

namespace {

using ByteTable = std::array<unsigned char, 256>;

// Every byte-for-byte transform is one table lookup per byte, so they all run
// at memory speed on large texts.
template <class Rule>
constexpr ByteTable MakeTable(Rule rule) {
    ByteTable t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(rule(b));
    return t;
}

constexpr ByteTable kRot13 = MakeTable([](int b) {
    if (b >= 'A' && b <= 'Z') return 'A' + (b - 'A' + 13) % 26;
    if (b >= 'a' && b <= 'z') return 'a' + (b - 'a' + 13) % 26;
    return b;
});

// -1 for a byte that is not one of 0-9 A-F; lower-case is deliberately not a digit.
constexpr std::array<signed char, 256> kHexDigit = [] {
    std::array<signed char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        t[b] = b >= '0' && b <= '9'   ? static_cast<signed char>(b - '0')
               : b >= 'A' && b <= 'F' ? static_cast<signed char>(b - 'A' + 10)
                                      : static_cast<signed char>(-1);
    }
    return t;
}();

// The three high-bit repairs work on eight bytes at a time.
template <class WordOp>
ByteString MapWords(const ByteString& w, WordOp op) {
    ByteString r = w;
    char* p = r.data();
    const size_t n = r.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        word = op(word);
        std::memcpy(p + i, &word, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<char>(op(static_cast<unsigned char>(p[i])) & 0xFF);
    return r;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Bytes RepairJis has to stop at; everything else is copied in runs.
constexpr std::array<bool, 256> kJisStop = [] {
    std::array<bool, 256> t{};
    t[0x1B] = t[0x24] = t[0x28] = true;
    return t;
}();

constexpr unsigned char kEsc = 0x1B;

}  // namespace

ByteString ClearHighBit(const ByteString& w) {
    return MapWords(w, [](std::uint64_t x) { return x & ~kHighBits; });
}

ByteString SetHighBit(const ByteString& w) {
    return MapWords(w, [](std::uint64_t x) { return x | kHighBits; });
}

ByteString ToggleHighBit(const ByteString& w) {
    return MapWords(w, [](std::uint64_t x) { return x ^ kHighBits; });
}

ByteString Rot13(const ByteString& w) {
    ByteString r(w.size(), '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(w.data());
    auto* out = reinterpret_cast<unsigned char*>(r.data());
    for (size_t i = 0, n = w.size(); i < n; ++i) out[i] = kRot13[in[i]];
    return r;
}

int HexPairValue(unsigned char first, unsigned char second) {
    const int lo = kHexDigit[second];
    if (lo < 0) return -1;
    const int hi = kHexDigit[first];
    if (hi < 0) return -1;
    return hi * 16 + lo;
}

ByteString HexToChar(const ByteString& w) {
    const size_t n = w.size();
    const char* in = w.data();
    ByteString r(n, '\0');  // never grows: each escape shrinks by two
    char* out = r.data();
    size_t i = 0;
    size_t o = 0;
    while (i < n) {
        const void* eq = std::memchr(in + i, '=', n - i);
        const size_t next = eq ? static_cast<size_t>(static_cast<const char*>(eq) - in) : n;
        std::memcpy(out + o, in + i, next - i);
        o += next - i;
        i = next;
        if (i == n) break;
        if (i + 2 < n) {
            const int v = HexPairValue(static_cast<unsigned char>(in[i + 1]),
                                       static_cast<unsigned char>(in[i + 2]));
            if (v >= 0) {
                out[o++] = static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out[o++] = in[i++];  // a malformed escape: the '=' stays, scanning goes on behind it
    }
    r.resize(o);
    return r;
}

ByteString RepairJis(const ByteString& w) {
    const size_t n = w.size();
    const auto* in = reinterpret_cast<const unsigned char*>(w.data());
    ByteString r;
    r.reserve(n + n / 32 + 16);
    bool bDoubleByte = false;
    size_t copied = 0;  // w[copied, i) still waits to be appended
    size_t i = 0;
    while (i < n) {
        while (i < n && !kJisStop[in[i]]) ++i;
        if (i == n) break;
        const unsigned char b = in[i];
        if (b == kEsc) {
            // An intact sequence is taken as it stands and leaves the state alone.
            i = i + 3 < n ? i + 3 : n;
            continue;
        }
        if (i + 1 < n) {
            const unsigned char next = in[i + 1];
            const bool bRestore = bDoubleByte ? b == 0x28 && (next == 0x4A || next == 0x42)
                                              : b == 0x24 && (next == 0x42 || next == 0x40);
            if (bRestore) {
                r.append(w, copied, i - copied);
                r.push_back(static_cast<char>(kEsc));
                copied = i;  // the two remains follow with the next run
                i += 2;
                bDoubleByte = !bDoubleByte;
                continue;
            }
        }
        ++i;
    }
    r.append(w, copied, n - copied);
    return r;
}

}  // namespace skarvel
