// Listing every distinct text of a spintax of 1,000,000 texts (the core of
// `spin --spintax FILE --all`), beside the reference: as many random texts
// spun from the same spintax. Each run reports texts per second and how much
// the resident memory grew while listing (rss_growth_kB): it stays flat when
// the structure shows every text apart, and grows with the texts when
// fingerprints must be kept (the second listing, forced by listing nothing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/random.h"
#include "engine/spintax.h"

namespace {

// 10^5 * 2 * 5 = 1,000,000 distinct texts: five choices of ten words, a
// permutation of two and a choice of five with a nested group and weights.
const std::string& Text() {
    static const std::string text =
        "The {quick|fast|rapid|swift|speedy|nimble|brisk|hasty|fleet|lively} brown "
        "{fox|dog|cat|hare|wolf|bear|deer|lynx|mole|seal} "
        "{jumped|leapt|sprang|hopped|vaulted|bounded|skipped|bolted|dashed|darted} over the "
        "{lazy|idle|sleepy|drowsy|sluggish|slow|tired|weary|dozy|inert} "
        "{dog|hound|cur|mutt|pup|beagle|collie|terrier|poodle|spaniel}, "
        "[+ and +in the morning|at noon]. It was {3::very {nice|good}|fine|2::grand|odd}.\r\n";
    return text;
}

long RssKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

void ListAll(benchmark::State& state, const vm::engine::SpintaxLimits& limits) {
    const auto spintax = vm::engine::Spintax::Parse(Text());
    const auto count = state.range(0);
    std::int64_t texts = 0;
    long growth = 0;
    for (auto _ : state) {
        const long before = RssKb();
        vm::engine::SpintaxEnumerator all(*spintax, limits);
        std::string out;
        std::int64_t n = 0;
        while (n < count && all.Next(out)) {
            benchmark::DoNotOptimize(out.data());
            ++n;
        }
        growth = RssKb() - before;
        texts += n;
        state.counters["fingerprints"] = static_cast<double>(all.FingerprintsKept());
    }
    state.SetItemsProcessed(texts);
    state.counters["rss_growth_kB"] = static_cast<double>(growth);
}

void BM_ListAll(benchmark::State& state) {
    ListAll(state, {});
}
BENCHMARK(BM_ListAll)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same listing where nothing is listed up front, so the structure cannot
// show the texts apart and every text's fingerprint is kept.
void BM_ListAllKeepingFingerprints(benchmark::State& state) {
    ListAll(state, {0, 0});
}
BENCHMARK(BM_ListAllKeepingFingerprints)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The reference: the same number of random texts of the same spintax.
void BM_SpinRandom(benchmark::State& state) {
    const auto spintax = vm::engine::Spintax::Parse(Text());
    const auto count = state.range(0);
    std::int64_t texts = 0;
    for (auto _ : state) {
        vm::engine::Random rng;
        std::string out;
        for (std::int64_t i = 0; i < count; ++i) {
            out.clear();
            spintax->SpinInto(rng, out);
            benchmark::DoNotOptimize(out.data());
        }
        texts += count;
    }
    state.SetItemsProcessed(texts);
}
BENCHMARK(BM_SpinRandom)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
