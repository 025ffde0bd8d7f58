// Splitting a 10 MB article-like text with the article's 28 delimiters,
// beside a plain one-pass byte-class splitter that knows those delimiters
// at compile time. Both produce the same tokens (checked before timing).

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tokenizer/bench/bench_text.h"
#include "tokenizer/split_extra.h"

namespace vm::tokenizer::bench {
namespace {

const std::string& TenMegabytes() {
    // Built on first use and kept; ArticleText gives at least this many bytes.
    static const std::string text = ArticleText(10 * 1000 * 1000);
    return text;
}

// The reference: one pass, one table lookup per byte; the four quotation
// marks U+2018, U+2019, U+201C, U+201D are E2 80 98/99/9C/9D.
std::vector<std::string> ByteClassSplit(const std::string& t) {
    // The 24 one-byte delimiters; with the four three-byte quotation marks below they make the 28.
    static const std::array<bool, 256> isDelim = [] {
        std::array<bool, 256> a{};
        for (const char c : std::string("*,. \n:;/!?'\"()[]{}+-_<>|"))
            a[static_cast<unsigned char>(c)] = true;
        return a;
    }();
    std::vector<std::string> out;
    const std::size_t n = t.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(t[i]);
        std::size_t len = 0;
        if (isDelim[b]) {
            len = 1;
        } else if (b == 0xE2 && i + 2 < n && static_cast<unsigned char>(t[i + 1]) == 0x80) {
            const auto c = static_cast<unsigned char>(t[i + 2]);
            if (c == 0x98 || c == 0x99 || c == 0x9C || c == 0x9D) len = 3;
        }
        if (len == 0) {
            ++i;
            continue;
        }
        // Text before a delimiter becomes a token only when not empty, so adjacent delimiters give
        // no empty tokens; each delimiter is a token of its own.
        if (start < i) out.emplace_back(t, start, i - start);
        out.emplace_back(t, i, len);
        i += len;
        start = i;
    }
    // Text after the last delimiter is the final token.
    if (start < n) out.emplace_back(t, start, n - start);
    return out;
}

std::vector<std::string> SplitExtraTokens(const std::string& t) {
    clsSplitExtra s;
    // Not in design mode, so an error shows an Ok message instead of asking Yes or No.
    s.DesignMode(false);
    for (const auto& d : ArticleDelimiters())
        s.AddDelimiter(d, DELIM_Separate);
    s.SplitString(t);
    std::vector<std::string> out;
    s.TransferTokenArray(out);
    return out;
}

void CheckSameTokens() {
    // The static initializer runs the comparison once in the program, before whichever benchmark
    // times first; any difference ends the program.
    static const bool ok = [] {
        const std::string& t = TenMegabytes();
        if (SplitExtraTokens(t) != ByteClassSplit(t)) {
            std::fprintf(stderr, "split_bench: the two splitters disagree\n");
            std::abort();
        }
        return true;
    }();
    (void)ok;
}

void BM_SplitExtra_Article28(benchmark::State& state) {
    CheckSameTokens();
    const std::string& t = TenMegabytes();
    clsSplitExtra s;
    s.DesignMode(false);
    for (const auto& d : ArticleDelimiters())
        s.AddDelimiter(d, DELIM_Separate);
    for (auto _ : state) {
        // SplitString appends to the token store, so it is cleared first; otherwise tokens would
        // pile up over iterations.
        s.ClearTokens();
        s.SplitString(t);
        benchmark::DoNotOptimize(s.TokenCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    // The token count of the last split, reported beside the time.
    state.counters["tokens"] = static_cast<double>(s.TokenCount());
}
BENCHMARK(BM_SplitExtra_Article28)->Unit(benchmark::kMillisecond);

void BM_ByteClassReference(benchmark::State& state) {
    CheckSameTokens();
    const std::string& t = TenMegabytes();
    std::size_t count = 0;
    for (auto _ : state) {
        // A new vector is built each iteration, so allocating the token strings is timed here as
        // in the splitter above.
        std::vector<std::string> tokens = ByteClassSplit(t);
        count = tokens.size();
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["tokens"] = static_cast<double>(count);
}
BENCHMARK(BM_ByteClassReference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vm::tokenizer::bench
