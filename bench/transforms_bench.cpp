// Throughput of the one-shot repairs, the damage count and the candidate
// rules on a 64 MiB text shaped like damaged mail.

#include <benchmark/benchmark.h>

#include <random>

#include "repair/Analysis.h"
#include "repair/Transforms.h"
#include "tools/Candidates.h"

namespace {

using namespace skarvel;

const ByteString& MailText() {
    static const ByteString text = [] {
        const std::string_view pieces[] = {
            "Caf=E9 au lait =3D ok ", "$B0!0\"(B ",  "plain ASCII text, ",
            "\x1B$B$3$s\x1B(B ",      "=\r\n",       "\xA4\xA2\xA4\xA4 ",
            "soft = sign ",           "(J$@ mixed ",
        };
        std::mt19937 rng(7);
        std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
        ByteString s;
        s.reserve(64u << 20);
        while (s.size() < (64u << 20)) s += pieces[pick(rng)];
        s.resize(64u << 20);
        return s;
    }();
    return text;
}

template <ByteString (*Transform)(const ByteString&)>
void BM_Transform(benchmark::State& state) {
    const ByteString& text = MailText();
    for (auto _ : state) benchmark::DoNotOptimize(Transform(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Transform<ClearHighBit>)->Name("ClearHighBit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform<ToggleHighBit>)->Name("ToggleHighBit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform<Rot13>)->Name("Rot13")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform<HexToChar>)->Name("HexToChar")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform<RepairJis>)->Name("RepairJis")->Unit(benchmark::kMillisecond);

void BM_CountDamage(benchmark::State& state) {
    const ByteString& text = MailText();
    for (auto _ : state) benchmark::DoNotOptimize(CountDamage(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CountDamage)->Unit(benchmark::kMillisecond);

void BM_GeneralCandidates(benchmark::State& state) {
    unsigned char b = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GeneralCandidates(b, b + 1, b + 2));
        ++b;
    }
}
BENCHMARK(BM_GeneralCandidates);

}  // namespace

BENCHMARK_MAIN();
