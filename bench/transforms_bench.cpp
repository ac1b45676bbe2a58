// The whole-text repairs on mail-like text, in memory and in 256 KiB pieces
// as skarvel-repair streams them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "repair/Streaming.h"

namespace skarvel {
namespace {

// Lines as mail systems leave them: quoted-printable escapes and soft line
// breaks, JIS text that lost its ESC bytes, stray 8-bit bytes.
const ByteString& MailText(std::size_t size) {
    static std::vector<std::pair<std::size_t, ByteString>> made;
    for (const auto& [n, text] : made) {
        if (n == size) return text;
    }
    static const std::string_view words[] = {
        "the",  "mail",       "server",     "caf=E9",   "na=EFve", "=3D",      "message",
        "text", "$B$3$s$K(B", "$B%F%9%H(B", "\xb1\xb2", "ROT",     "Subject:", "=20",
    };
    std::mt19937 rng(1);
    std::uniform_int_distribution<std::size_t> word(0, std::size(words) - 1);
    std::uniform_int_distribution<int> lineWords(6, 12);
    std::bernoulli_distribution soft(0.3);
    ByteString w;
    w.reserve(size + 200);
    while (w.size() < size) {
        for (int k = lineWords(rng); k > 0; --k) {
            w += words[word(rng)];
            w += ' ';
        }
        w += soft(rng) ? "=\r\n" : "\r\n";
    }
    w.resize(size);
    made.emplace_back(size, std::move(w));
    return made.back().second;
}

void InMemory(benchmark::State& state, StreamRepair kind) {
    const ByteString& w = MailText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ApplyWhole(kind, w));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.size()));
}

void InPieces(benchmark::State& state, StreamRepair kind) {
    const ByteString& w = MailText(static_cast<std::size_t>(state.range(0)));
    constexpr std::size_t kPiece = 1 << 18;
    std::vector<unsigned char> in(kPiece);
    std::vector<unsigned char> out(ChunkTransform::MaxOutput(kPiece));
    for (auto _ : state) {
        auto t = MakeChunkTransform(kind);
        std::size_t total = 0;
        for (std::size_t at = 0; at < w.size(); at += kPiece) {
            const std::size_t n = std::min(kPiece, w.size() - at);
            std::memcpy(in.data(), w.data() + at, n);  // as a read() would
            total += t->Feed(in.data(), n, out.data());
        }
        total += t->Finish(out.data());
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.size()));
}

#define SKARVEL_BENCH_KIND(name)                                                         \
    BENCHMARK_CAPTURE(InMemory, name, StreamRepair::name)->Arg(64 << 10)->Arg(64 << 20); \
    BENCHMARK_CAPTURE(InPieces, name, StreamRepair::name)->Arg(64 << 10)->Arg(64 << 20)

SKARVEL_BENCH_KIND(ClearHighBit);
SKARVEL_BENCH_KIND(SetHighBit);
SKARVEL_BENCH_KIND(ToggleHighBit);
SKARVEL_BENCH_KIND(Rot13);
SKARVEL_BENCH_KIND(HexToChar);
SKARVEL_BENCH_KIND(RepairJis);

}  // namespace
}  // namespace skarvel

BENCHMARK_MAIN();
