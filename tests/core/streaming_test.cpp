// A repair fed in pieces must give exactly the bytes of the in-memory repair,
// wherever the pieces are cut: in the middle of an escape, between the two
// bytes of a $B pair, right behind an ESC.

#include "repair/Streaming.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace skarvel {
namespace {

constexpr StreamRepair kAllKinds[] = {
    StreamRepair::ClearHighBit, StreamRepair::SetHighBit, StreamRepair::ToggleHighBit,
    StreamRepair::Rot13,        StreamRepair::HexToChar,  StreamRepair::RepairJis,
};

std::string Hex(const ByteString& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s) {
        r += digits[c >> 4];
        r += digits[c & 15];
        r += ' ';
    }
    return r;
}

// Every cut into two pieces, then one piece per byte.
void ExpectSameCutAnywhere(StreamRepair kind, const ByteString& w) {
    const ByteString whole = ApplyWhole(kind, w);
    const std::string_view v(w);
    for (std::size_t cut = 0; cut <= v.size(); ++cut) {
        ASSERT_EQ(Hex(ApplyInChunks(kind, {v.substr(0, cut), v.substr(cut)})), Hex(whole))
            << "kind " << static_cast<int>(kind) << ", text " << Hex(w) << ", cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < v.size(); ++i) bytes.push_back(v.substr(i, 1));
    ASSERT_EQ(Hex(ApplyInChunks(kind, bytes)), Hex(whole))
        << "kind " << static_cast<int>(kind) << ", text " << Hex(w) << ", byte by byte";
}

TEST(Streaming, EscapesAndDesignationsCutAnywhere) {
    const ByteString cases[] = {
        "",
        "Caf=E9 =41=42",
        "==41",
        "=3D41",
        "end =4",
        "end =",
        "=G1=1G=e9=\r\n",
        "=00",
        "$B\x30\x21(B",
        "$@\x30\x21(J",
        "$B$B(B(B",
        "(B before $B",
        "\x1b$B\x30\x21\x1b(B",
        "\x1b$B$B(B",
        "ab$",
        "ab\x1b",
        "ab\x1b$",
        "\x1b\x1b$B(B",
        "$\x1b$B",
    };
    for (StreamRepair kind : kAllKinds) {
        for (const ByteString& w : cases) ExpectSameCutAnywhere(kind, w);
    }
}

// Bytes that matter to some repair, densely mixed so that every pattern meets
// every cut.
ByteString RandomText(std::mt19937& rng, std::size_t n) {
    static const ByteString alphabet = "=0123456789ABCDEFGaf$@B(J\x1b\x80\xe9\xff\r\n x";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    ByteString w(n, '\0');
    for (char& c : w) c = alphabet[pick(rng)];
    return w;
}

TEST(Streaming, RandomTextsCutAtEveryBoundary) {
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<std::size_t> length(0, 24);
    for (int round = 0; round < 400; ++round) {
        const ByteString w = RandomText(rng, length(rng));
        for (StreamRepair kind : kAllKinds) ExpectSameCutAnywhere(kind, w);
    }
}

TEST(Streaming, LongTextInUnevenPieces) {
    std::mt19937 rng(7);
    const ByteString w = RandomText(rng, 1 << 20);
    std::uniform_int_distribution<std::size_t> size(0, 70000);
    for (StreamRepair kind : kAllKinds) {
        std::vector<std::string_view> pieces;
        const std::string_view v(w);
        for (std::size_t at = 0; at < v.size();) {
            const std::size_t n = std::min(size(rng), v.size() - at);
            pieces.push_back(v.substr(at, n));  // empty pieces included
            at += n;
        }
        EXPECT_EQ(ApplyInChunks(kind, pieces), ApplyWhole(kind, w))
            << "kind " << static_cast<int>(kind);
    }
}

// Every byte value at every position of a 16-byte block, plus a ragged tail.
TEST(Streaming, ByteMapsRepairInPlace) {
    for (StreamRepair kind : kAllKinds) {
        auto t = MakeChunkTransform(kind);
        if (!t->MapsBytes()) continue;
        ByteString w(256 * 17 + 5, '\0');
        for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<char>(i * 7 + i / 256);
        const ByteString expected = ApplyWhole(kind, w);
        auto* p = reinterpret_cast<unsigned char*>(w.data());
        EXPECT_EQ(t->Feed(p, w.size(), p), w.size());
        EXPECT_EQ(w, expected) << "kind " << static_cast<int>(kind);
    }
}

// Callers hand over an empty read as a null buffer; what is held back survives it.
TEST(Streaming, EmptyPieceWithoutBufferKeepsHeldBytes) {
    const struct {
        StreamRepair kind;
        ByteString first, second, expected;
    } cases[] = {
        {StreamRepair::HexToChar, "x=4", "1", "xA"},
        {StreamRepair::RepairJis, "a$", "B", "a\x1b$B"},
        {StreamRepair::RepairJis, "\x1b", "$B", "\x1b$B"},
    };
    for (const auto& c : cases) {
        auto t = MakeChunkTransform(c.kind);
        unsigned char out[64];
        ByteString result;
        auto feed = [&](const ByteString& s) {
            result.append(reinterpret_cast<const char*>(out),
                          t->Feed(reinterpret_cast<const unsigned char*>(s.data()), s.size(), out));
        };
        feed(c.first);
        result.append(reinterpret_cast<const char*>(out), t->Feed(nullptr, 0, out));
        feed(c.second);
        result.append(reinterpret_cast<const char*>(out), t->Finish(out));
        EXPECT_EQ(Hex(result), Hex(c.expected)) << Hex(c.first) << "| |" << Hex(c.second);
    }
}

// A transform must never write past the room MaxOutput promises, also for
// the densest possible run of restored designations.
TEST(Streaming, OutputStaysWithinPromisedRoom) {
    ByteString dense;
    for (int i = 0; i < 64; ++i) dense += "$B(B";
    for (std::size_t piece = 1; piece <= 9; ++piece) {
        auto t = MakeChunkTransform(StreamRepair::RepairJis);
        ByteString out;
        for (std::size_t at = 0; at < dense.size(); at += piece) {
            const std::size_t n = std::min(piece, dense.size() - at);
            ByteString room(ChunkTransform::MaxOutput(n) + 16, '\x5A');
            const std::size_t k = t->Feed(reinterpret_cast<const unsigned char*>(dense.data() + at),
                                          n, reinterpret_cast<unsigned char*>(room.data()));
            ASSERT_LE(k, ChunkTransform::MaxOutput(n));
            ASSERT_EQ(room.substr(ChunkTransform::MaxOutput(n)), ByteString(16, '\x5A'));
            out.append(room.data(), k);
        }
        unsigned char tail[ChunkTransform::MaxOutput(0)];
        out.append(reinterpret_cast<const char*>(tail), t->Finish(tail));
        EXPECT_EQ(out, ApplyWhole(StreamRepair::RepairJis, dense)) << "pieces of " << piece;
    }
}

}  // namespace
}  // namespace skarvel
