#include "repair/Transforms.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "repair/Streaming.h"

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

// The rules that read across bytes are written once, for text that arrives in
// pieces; a whole text is simply their only piece.
ByteString AsOnePiece(StreamRepair kind, const ByteString& w) {
    const auto t = MakeChunkTransform(kind);
    ByteString r(ChunkTransform::MaxOutput(w.size()) + ChunkTransform::MaxOutput(0), '\0');
    auto* out = reinterpret_cast<unsigned char*>(r.data());
    std::size_t k = t->Feed(reinterpret_cast<const unsigned char*>(w.data()), w.size(), out);
    k += t->Finish(out + k);
    r.resize(k);
    return r;
}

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

ByteString HexToChar(const ByteString& w) { return AsOnePiece(StreamRepair::HexToChar, w); }

ByteString RepairJis(const ByteString& w) { return AsOnePiece(StreamRepair::RepairJis, w); }

}  // namespace skarvel
