// Throughput of the one-shot repairs (in memory, and in 256 KiB pieces as
// skarvel-repair streams them), the damage count and the candidate rules on
// text shaped like damaged mail, 64 KiB and 64 MiB long.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "repair/Analysis.h"
#include "repair/Streaming.h"
#include "repair/Transforms.h"
#include "repair/Candidates.h"

namespace {

using namespace skarvel;

// 64 KiB and 64 MiB; each benchmark that takes a size runs at both.
constexpr int64_t kSmall = 64 << 10;
constexpr int64_t kLarge = 64 << 20;

// Builds each size once and caches it in a static map. std::map nodes never move, so the returned
// reference stays valid as other sizes are added.
const ByteString& MailText(int64_t size) {
    static std::map<int64_t, ByteString> made;
    ByteString& s = made[size];
    if (!s.empty()) return s;
    const std::string_view pieces[] = {
        "Caf=E9 au lait =3D ok ", "$B0!0\"(B ",  "plain ASCII text, ",
        "\x1B$B$3$s\x1B(B ",      "=\r\n",       "\xA4\xA2\xA4\xA4 ",
        "soft = sign ",           "(J$@ mixed ",
    };
    // A fixed seed gives the same mix of pieces on every run. Pieces are added until the text
    // reaches size, and the last one is cut.
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    s.reserve(static_cast<size_t>(size));
    while (static_cast<int64_t>(s.size()) < size) s += pieces[pick(rng)];
    s.resize(static_cast<size_t>(size));
    return s;
}

// Reports throughput as iterations times the bytes of one pass, multiplied in 64 bits.
void Bytes(benchmark::State& state, size_t n) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// The transform is a template argument, so each registration is its own instantiation, named after
// the function by the macro.
template <ByteString (*Transform)(const ByteString&)>
void BM_Transform(benchmark::State& state) {
    const ByteString& text = MailText(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Transform(text));
    Bytes(state, text.size());
}
#define SKARVEL_BENCH_TRANSFORM(f) \
    BENCHMARK(BM_Transform<f>)->Name(#f)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)
SKARVEL_BENCH_TRANSFORM(ClearHighBit);
SKARVEL_BENCH_TRANSFORM(SetHighBit);
SKARVEL_BENCH_TRANSFORM(ToggleHighBit);
SKARVEL_BENCH_TRANSFORM(Rot13);
SKARVEL_BENCH_TRANSFORM(HexToChar);
SKARVEL_BENCH_TRANSFORM(RepairJis);

// Each piece is copied into the read buffer first, as read() would fill it.
void BM_InPieces(benchmark::State& state, StreamRepair kind) {
    const ByteString& text = MailText(state.range(0));
    // With 256 KiB pieces, the 64 KiB text fits in one and the 64 MiB text takes 256.
    constexpr size_t kPiece = 1 << 18;
    std::vector<unsigned char> in(kPiece);
    // One output area, sized for the largest piece, is reused. Each Feed writes from its start, so
    // only the byte counts are kept.
    std::vector<unsigned char> out(ChunkTransform::MaxOutput(kPiece));
    for (auto _ : state) {
        // A new transform each round, so no state carries over from the previous pass.
        auto t = MakeChunkTransform(kind);
        size_t total = 0;
        for (size_t at = 0; at < text.size(); at += kPiece) {
            const size_t n = std::min(kPiece, text.size() - at);
            std::memcpy(in.data(), text.data() + at, n);
            total += t->Feed(in.data(), n, out.data());
        }
        total += t->Finish(out.data());
        benchmark::DoNotOptimize(total);
    }
    Bytes(state, text.size());
}
#define SKARVEL_BENCH_PIECES(kind)                           \
    BENCHMARK_CAPTURE(BM_InPieces, kind, StreamRepair::kind) \
        ->Arg(kSmall)                                        \
        ->Arg(kLarge)                                        \
        ->Unit(benchmark::kMicrosecond)
SKARVEL_BENCH_PIECES(ClearHighBit);
SKARVEL_BENCH_PIECES(SetHighBit);
SKARVEL_BENCH_PIECES(ToggleHighBit);
SKARVEL_BENCH_PIECES(Rot13);
SKARVEL_BENCH_PIECES(HexToChar);
SKARVEL_BENCH_PIECES(RepairJis);

void BM_CountDamage(benchmark::State& state) {
    // Only the 64 MiB text is counted.
    const ByteString& text = MailText(kLarge);
    for (auto _ : state) benchmark::DoNotOptimize(CountDamage(text));
    Bytes(state, text.size());
}
BENCHMARK(BM_CountDamage)->Unit(benchmark::kMillisecond);

void BM_GeneralCandidates(benchmark::State& state) {
    // b wraps from 255 to 0, so the rounds cycle through all 256 values of the first argument.
    unsigned char b = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GeneralCandidates(b, b + 1, b + 2));
        ++b;
    }
}
BENCHMARK(BM_GeneralCandidates);

}  // namespace

BENCHMARK_MAIN();
