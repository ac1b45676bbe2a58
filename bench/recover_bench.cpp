// Recovery of stripped high bits in the engine alone: a 64 KiB message (the
// editor's Repair-menu case) and the reading preferred at one offset (what a
// tool window asks at every step), on the stripped dev texts.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "recover/Recover.h"

using namespace skarvel;

namespace {

constexpr std::size_t kMessage = 65536;

ByteString Stripped(const char* name) {
    const char* env = std::getenv("SKARVEL_CORPUS");
    const std::string dir =
        env ? std::string(env)
            : std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) +
                  "/../../shared/corpus";
    std::ifstream f(dir + "/" + name, std::ios::binary);
    ByteString text{std::istreambuf_iterator<char>(f), {}};
    if (text.empty()) std::abort();
    while (text.size() < kMessage) text += text;
    return text.substr(0, kMessage);
}

const char* FileOf(StrippedEncoding e) {
    return e == StrippedEncoding::EucJp ? "ja_dev_eucjp_stripped.txt" : "ja_dev_sjis_stripped.txt";
}

void BM_RecoverMessage(benchmark::State& state) {
    const auto e = static_cast<StrippedEncoding>(state.range(0));
    const ByteString text = Stripped(FileOf(e));
    for (auto _ : state) benchmark::DoNotOptimize(RecoverStrippedHighBits(text, e));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RecoverMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PreferredReadingAt(benchmark::State& state) {
    const auto e = static_cast<StrippedEncoding>(state.range(0));
    const ByteString text = Stripped(FileOf(e));
    Offset p = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PreferredReadingAt(text, e, p));
        p = (p + 7919) % static_cast<Offset>(text.size());
    }
}
BENCHMARK(BM_PreferredReadingAt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
