// Spinning a 30 KB spintax text COUNT times (the core of `spin --spintax
// --count COUNT`), beside the reference: COUNT plain copies of the same text
// into the same kind of buffer. The spin must grow linearly with COUNT; the
// complexity fit reports it.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/random.h"
#include "engine/spintax.h"

namespace {

// About 30 KB of prose where every third word is a group of three or four
// options and every tenth group nests another group.
const std::string& Text() {
    static const std::string text = [] {
        std::string t;
        const char* words[] = {"garden",  "tomato", "balcony", "water",  "sunny",
                               "morning", "plants", "harvest", "summer", "little"};
        for (int i = 0; t.size() < 30000; ++i) {
            const std::string w = words[i % 10];
            if (i % 3 == 0) {
                if (i % 30 == 0)
                    t += "{" + w + "|very {" + w + "s|" + w + "y}|" + w + "ish}";
                else
                    t += "{" + w + "|" + w + "s|" + w + "ed|" + w + "ing}";
            } else {
                t += w;
            }
            t += (i % 17 == 16) ? ".\r\n" : " ";
        }
        return t;
    }();
    return text;
}

void BM_SpinSpintax(benchmark::State& state) {
    const auto spintax = vm::engine::Spintax::Parse(Text());
    const auto count = state.range(0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        vm::engine::Random rng;
        std::string out;
        for (std::int64_t i = 0; i < count; ++i) {
            out.clear();
            spintax->SpinInto(rng, out);
            bytes += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetComplexityN(count);
}
BENCHMARK(BM_SpinSpintax)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_CopyText(benchmark::State& state) {
    const std::string& text = Text();
    const auto count = state.range(0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        for (std::int64_t i = 0; i < count; ++i) {
            out.assign(text);
            bytes += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetComplexityN(count);
}
BENCHMARK(BM_CopyText)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
