// Building the sorted index: TokenNdxCreate over 1,000,000 tokens beside
// std::stable_sort of the same positions with a plain string comparison, and
// the binary insertion build beside the stable sort on smaller sizes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "tokenizer/bench/bench_text.h"
#include "tokenizer/split_extra.h"
#include "tokenizer/string_array_ndx.h"

namespace vm::tokenizer::bench {
namespace {

// Token lists are made once per size, with seed 77, and reused, so every benchmark of the same
// size works on the same tokens.
const std::vector<std::string>& Tokens(std::size_t n) {
    static std::vector<std::vector<std::string>> cache;
    for (const auto& c : cache)
        if (c.size() == n) return c;
    cache.push_back(ArticleTokens(n, 77));
    return cache.back();
}

// range(0) is the token count and range(1) the compare method, 0 or 1; only TokenNdxCreate is
// timed, the split happens once before the loop.
void BM_TokenNdxCreate(benchmark::State& state) {
    const auto method = static_cast<std::int16_t>(state.range(1));
    const auto& tokens = Tokens(static_cast<std::size_t>(state.range(0)));
    std::string text;
    for (const auto& t : tokens)
        text += t;
    clsSplitExtra s;
    s.DesignMode(false);
    s.TokenCompareMethod(method);
    // With every article delimiter separate, splitting the joined tokens gives back exactly those
    // tokens, so the index covers the same input as the reference sort.
    for (const auto& d : ArticleDelimiters())
        s.AddDelimiter(d, DELIM_Separate);
    s.SplitString(text);
    // A differing count would mean a different input from the references, so the run ends with an
    // error instead of timing.
    if (s.TokenCount() != static_cast<std::int32_t>(tokens.size())) {
        state.SkipWithError("token count differs");
        return;
    }
    for (auto _ : state) {
        s.TokenNdxCreate();
        benchmark::DoNotOptimize(s.SortedIndex().data());
    }
    // Items are tokens indexed: the token count per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TokenNdxCreate)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);

void BM_StableSortReference(benchmark::State& state) {
    const auto& tokens = Tokens(static_cast<std::size_t>(state.range(0)));
    std::vector<std::int32_t> index(tokens.size());
    for (auto _ : state) {
        std::iota(index.begin(), index.end(), 0);
        // Reference: positions ordered stably by std::string's operator<, a byte-wise comparison;
        // iota resets the identity order so each sort starts from the same input.
        std::stable_sort(index.begin(), index.end(), [&](std::int32_t a, std::int32_t b) {
            return tokens[static_cast<std::size_t>(a)] < tokens[static_cast<std::size_t>(b)];
        });
        benchmark::DoNotOptimize(index.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StableSortReference)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_NdxCreateStable(benchmark::State& state) {
    const auto& tokens = Tokens(static_cast<std::size_t>(state.range(0)));
    std::vector<std::int32_t> index;
    for (auto _ : state) {
        // Compare method 0 at the same three sizes as the insertion build, so the two can be set
        // side by side.
        basStringArrayNdx::NdxCreate(tokens, index, 0);
        benchmark::DoNotOptimize(index.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_NdxCreateStable)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NdxCreateByInsertion(benchmark::State& state) {
    const auto& tokens = Tokens(static_cast<std::size_t>(state.range(0)));
    std::vector<std::int32_t> index;
    for (auto _ : state) {
        // Smaller sizes than the 1,000,000-token runs above, matched by the stable build for
        // comparison.
        basStringArrayNdx::NdxCreateByInsertion(tokens, index, 0);
        benchmark::DoNotOptimize(index.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_NdxCreateByInsertion)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm::tokenizer::bench

BENCHMARK_MAIN();
