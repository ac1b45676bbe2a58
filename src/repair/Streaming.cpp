#include "repair/Streaming.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "repair/Transforms.h"

namespace skarvel {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kEquals = 0x3D;

}  // namespace

WholeRepair WholeTransform(StreamRepair kind) {
    switch (kind) {
        case StreamRepair::ClearHighBit:
            return ClearHighBit;
        case StreamRepair::SetHighBit:
            return SetHighBit;
        case StreamRepair::ToggleHighBit:
            return ToggleHighBit;
        case StreamRepair::Rot13:
            return Rot13;
        case StreamRepair::HexToChar:
            return HexToChar;
        case StreamRepair::RepairJis:
            return RepairJis;
    }
    return nullptr;
}

namespace {

// Copies in[0, k) to out and returns k, the offset of the first byte equal to
// a or b (n if there is none). Writes nothing beyond out[n - 1], so out needs
// only the room of the input.
std::size_t CopyUntil(const unsigned char* in, std::size_t n, unsigned char* out, unsigned char a,
                      unsigned char b) {
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    for (; k + 16 <= n; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        if (hits != 0) return k + static_cast<std::size_t>(__builtin_ctz(hits));
    }
#endif
    for (; k < n; ++k) {
        if (in[k] == a || in[k] == b) return k;
        out[k] = in[k];
    }
    return n;
}

// The four byte-for-byte repairs. The table comes from the in-memory transform
// itself, so the two can never disagree; the known shapes among them then run
// sixteen bytes at a time.
class ByteMapStream final : public ChunkTransform {
public:
    explicit ByteMapStream(WholeRepair f) {
        ByteString all(256, '\0');
        for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
        const ByteString mapped = f(all);
        for (int b = 0; b < 256; ++b) m_table[b] = static_cast<unsigned char>(mapped[b]);
        m_shape = ShapeOf(m_table);
    }

    std::size_t Feed(const unsigned char* in, std::size_t n, unsigned char* out) override {
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
        const __m128i low7 = _mm_set1_epi8(0x7F);
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i smallA = _mm_set1_epi8('a');
        // Letters are told apart with signed compares, so the offset from 'a' is
        // moved into the signed range first.
        const __m128i below26 = _mm_set1_epi8(static_cast<char>(26 ^ 0x80));
        const __m128i below13 = _mm_set1_epi8(static_cast<char>(13 ^ 0x80));
        const __m128i plus13 = _mm_set1_epi8(13);
        const __m128i minus13 = _mm_set1_epi8(-13);
        for (; m_shape != Shape::Table && i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            __m128i r;
            switch (m_shape) {
                case Shape::Clear:
                    r = _mm_and_si128(v, low7);
                    break;
                case Shape::Set:
                    r = _mm_or_si128(v, high);
                    break;
                case Shape::Toggle:
                    r = _mm_xor_si128(v, high);
                    break;
                default: {
                    const __m128i t =
                        _mm_xor_si128(_mm_sub_epi8(_mm_or_si128(v, caseBit), smallA), high);
                    const __m128i letter = _mm_cmplt_epi8(t, below26);
                    const __m128i firstHalf = _mm_cmplt_epi8(t, below13);
                    const __m128i shift = _mm_or_si128(_mm_and_si128(firstHalf, plus13),
                                                       _mm_andnot_si128(firstHalf, minus13));
                    r = _mm_add_epi8(v, _mm_and_si128(letter, shift));
                    break;
                }
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
        }
#endif
        const unsigned char* table = m_table.data();
        for (; i < n; ++i) out[i] = table[in[i]];
        return n;
    }
    std::size_t Finish(unsigned char*) override { return 0; }
    bool MapsBytes() const override { return true; }

private:
    enum class Shape { Clear, Set, Toggle, Rot13, Table };

    static Shape ShapeOf(const std::array<unsigned char, 256>& t) {
        auto all = [&t](auto rule) {
            for (int b = 0; b < 256; ++b) {
                if (t[b] != static_cast<unsigned char>(rule(b))) return false;
            }
            return true;
        };
        if (all([](int b) { return b & 0x7F; })) return Shape::Clear;
        if (all([](int b) { return b | 0x80; })) return Shape::Set;
        if (all([](int b) { return b ^ 0x80; })) return Shape::Toggle;
        if (all([](int b) {
                const int lower = b | 0x20;
                if (lower < 'a' || lower > 'z') return b;
                return lower <= 'm' ? b + 13 : b - 13;
            })) {
            return Shape::Rot13;
        }
        return Shape::Table;
    }

    std::array<unsigned char, 256> m_table{};
    Shape m_shape = Shape::Table;
};

// An '=' whose two following bytes are not yet known is held back, together
// with the one digit that may already have arrived.
class HexToCharStream final : public ChunkTransform {
public:
    std::size_t Feed(const unsigned char* in, std::size_t n, unsigned char* out) override {
        // An empty piece may come without any buffer; it changes nothing.
        if (n == 0) return 0;
        std::size_t written = 0;
        std::size_t i = 0;
        if (m_nHeld > 0) {
            // Rescan the held bytes with the first bytes of this piece behind them.
            unsigned char head[16];  // a full vector wide, though at most 4 are used
            std::memcpy(head, m_held, m_nHeld);
            const std::size_t nFromIn = n < 2 ? n : 2;
            std::memcpy(head + m_nHeld, in, nFromIn);
            const std::size_t nHead = m_nHeld + nFromIn;
            std::size_t used = 0;
            written += Scan(head, nHead, out, used);
            if (used < m_nHeld) {
                // Still short of two bytes behind the '=': everything so far is held.
                m_nHeld = nHead - used;
                std::memmove(m_held, head + used, m_nHeld);
                return written;
            }
            i = used - m_nHeld;
            m_nHeld = 0;
        }
        std::size_t used = 0;
        written += Scan(in + i, n - i, out + written, used);
        m_nHeld = n - i - used;
        std::memcpy(m_held, in + i + used, m_nHeld);
        return written;
    }

    std::size_t Finish(unsigned char* out) override {
        // At the true end an '=' with fewer than two bytes behind it is copied.
        std::memcpy(out, m_held, m_nHeld);
        const std::size_t written = m_nHeld;
        m_nHeld = 0;
        return written;
    }
    bool MapsBytes() const override { return false; }

private:
    // Decodes w[0, n) up to an '=' that has fewer than two bytes after it;
    // `used` is the offset where it stopped.
    static std::size_t Scan(const unsigned char* w, std::size_t n, unsigned char* out,
                            std::size_t& used) {
        std::size_t i = 0;
        std::size_t o = 0;
        while (i < n) {
            const std::size_t run = CopyUntil(w + i, n - i, out + o, kEquals, kEquals);
            o += run;
            i += run;
            if (i == n) break;
            if (i + 2 >= n) break;  // the digits, if any, are in the next piece
            const int v = HexPairValue(w[i + 1], w[i + 2]);
            if (v != -1) {
                out[o++] = static_cast<unsigned char>(v);
                i += 3;
            } else {
                out[o++] = kEquals;
                i += 1;
            }
        }
        used = i;
        return o;
    }

    unsigned char m_held[2] = {};
    std::size_t m_nHeld = 0;
};

// Carries the double-byte state, the bytes still to be copied blindly after an
// ESC, and a '$' or '(' whose partner byte is in the next piece.
class RepairJisStream final : public ChunkTransform {
public:
    std::size_t Feed(const unsigned char* in, std::size_t n, unsigned char* out) override {
        if (n == 0) return 0;
        std::size_t i = 0;
        std::size_t o = 0;
        if (m_held >= 0) {
            const unsigned char first = static_cast<unsigned char>(m_held);
            m_held = -1;
            if (Completes(first, in[0])) {
                out[o++] = kEsc;
                out[o++] = first;
                out[o++] = in[0];
                i = 1;
                m_bDouble = !m_bDouble;
            } else {
                out[o++] = first;
            }
        }
        while (m_nSkip > 0 && i < n) {
            out[o++] = in[i++];
            --m_nSkip;
        }
        while (i < n) {
            const std::size_t run = CopyUntil(in + i, n - i, out + o, kEsc, m_bDouble ? '(' : '$');
            o += run;
            i += run;
            if (i == n) break;
            const unsigned char c = in[i];
            if (c == kEsc) {
                // An intact sequence: ESC and up to two bytes copied unexamined.
                const std::size_t avail = n - i - 1;
                const std::size_t copy = avail < 2 ? avail : 2;
                std::memcpy(out + o, in + i, copy + 1);
                o += copy + 1;
                i += copy + 1;
                m_nSkip = 2 - copy;
            } else if (i + 1 == n) {
                m_held = c;
                ++i;
            } else if (Completes(c, in[i + 1])) {
                out[o++] = kEsc;
                out[o++] = c;
                out[o++] = in[i + 1];
                i += 2;
                m_bDouble = !m_bDouble;
            } else {
                out[o++] = c;
                ++i;
            }
        }
        return o;
    }

    std::size_t Finish(unsigned char* out) override {
        std::size_t o = 0;
        if (m_held >= 0) out[o++] = static_cast<unsigned char>(m_held);
        m_held = -1;
        m_nSkip = 0;
        m_bDouble = false;
        return o;
    }
    bool MapsBytes() const override { return false; }

private:
    // Whether first, second are the remains of a designation wanted in this state.
    bool Completes(unsigned char first, unsigned char second) const {
        if (!m_bDouble) return first == '$' && (second == 'B' || second == '@');
        return first == '(' && (second == 'J' || second == 'B');
    }

    bool m_bDouble = false;
    std::size_t m_nSkip = 0;
    int m_held = -1;
};

}  // namespace

std::unique_ptr<ChunkTransform> MakeChunkTransform(StreamRepair kind) {
    switch (kind) {
        case StreamRepair::HexToChar:
            return std::make_unique<HexToCharStream>();
        case StreamRepair::RepairJis:
            return std::make_unique<RepairJisStream>();
        default:
            return std::make_unique<ByteMapStream>(WholeTransform(kind));
    }
}

ByteString ApplyWhole(StreamRepair kind, const ByteString& w) { return WholeTransform(kind)(w); }

ByteString ApplyInChunks(StreamRepair kind, const std::vector<std::string_view>& pieces) {
    auto t = MakeChunkTransform(kind);
    ByteString result;
    ByteString out;
    for (std::string_view piece : pieces) {
        out.resize(ChunkTransform::MaxOutput(piece.size()));
        const std::size_t k = t->Feed(reinterpret_cast<const unsigned char*>(piece.data()),
                                      piece.size(), reinterpret_cast<unsigned char*>(out.data()));
        result.append(out.data(), k);
    }
    out.resize(ChunkTransform::MaxOutput(0));
    const std::size_t k = t->Finish(reinterpret_cast<unsigned char*>(out.data()));
    result.append(out.data(), k);
    return result;
}

}  // namespace skarvel
