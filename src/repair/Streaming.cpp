#include "repair/Streaming.h"

#include <array>
#include <cstring>

#include "repair/Transforms.h"

namespace skarvel {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kEquals = 0x3D;

using ByteFunction = ByteString (*)(const ByteString&);

ByteFunction WholeFunction(StreamRepair kind) {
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

// The four byte-for-byte repairs as a lookup table, taken from the in-memory
// transform itself so the two can never disagree.
class ByteMapStream final : public ChunkTransform {
public:
    explicit ByteMapStream(ByteFunction f) {
        ByteString all(256, '\0');
        for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
        const ByteString mapped = f(all);
        for (int b = 0; b < 256; ++b) m_table[b] = static_cast<unsigned char>(mapped[b]);
    }

    std::size_t Feed(const unsigned char* in, std::size_t n, unsigned char* out) override {
        const unsigned char* table = m_table.data();
        for (std::size_t i = 0; i < n; ++i) out[i] = table[in[i]];
        return n;
    }
    std::size_t Finish(unsigned char*) override { return 0; }
    bool MapsBytes() const override { return true; }

private:
    std::array<unsigned char, 256> m_table{};
};

// An '=' whose two following bytes are not yet known is held back, together
// with the one digit that may already have arrived.
class HexToCharStream final : public ChunkTransform {
public:
    std::size_t Feed(const unsigned char* in, std::size_t n, unsigned char* out) override {
        std::size_t written = 0;
        std::size_t i = 0;
        if (m_nHeld > 0) {
            // Rescan the held bytes with the first bytes of this piece behind them.
            unsigned char head[4];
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
            const void* hit = std::memchr(w + i, kEquals, n - i);
            const std::size_t next = hit ? static_cast<const unsigned char*>(hit) - w : n;
            std::memcpy(out + o, w + i, next - i);
            o += next - i;
            i = next;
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
    RepairJisStream() {
        for (int b = 0; b < 256; ++b) {
            m_stops[0][b] = b == kEsc || b == '$';
            m_stops[1][b] = b == kEsc || b == '(';
        }
    }

    std::size_t Feed(const unsigned char* in, std::size_t n, unsigned char* out) override {
        std::size_t i = 0;
        std::size_t o = 0;
        if (n == 0) return 0;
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
            const bool* stops = m_stops[m_bDouble ? 1 : 0];
            std::size_t run = i;
            while (run < n && !stops[in[run]]) ++run;
            std::memcpy(out + o, in + i, run - i);
            o += run - i;
            i = run;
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

    bool m_stops[2][256] = {};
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
            return std::make_unique<ByteMapStream>(WholeFunction(kind));
    }
}

ByteString ApplyWhole(StreamRepair kind, const ByteString& w) { return WholeFunction(kind)(w); }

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
