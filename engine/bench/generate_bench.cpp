// Contents variants of a 5,000-token article whose 1,000 distinct words all
// have word files: the generator as it is (kept alternatives, read again when
// a file changes) and with readOncePerVariant off (every occurrence reads its
// file), beside the same generation with the alternatives in memory.
// generate_ratio.sh runs it and prints the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "common/text.h"
#include "engine/config_page.h"
#include "engine/engine.h"
#include "platform/fake/fake_services.h"

namespace {

struct Article {
    Article() {
        dir = std::filesystem::temp_directory_path() / ("vm-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "data");
        config.Load();
        config.cmbCustomizationLevel.Select("Level 2");
        std::string contents;
        // 1,000 distinct words of letters only, each with three alternatives.
        for (int w = 0; w < 1000; ++w) {
            std::string word = "w";
            for (int x = w; x > 0 || word.size() < 4; x /= 26)
                word += static_cast<char>('a' + x % 26);
            words.push_back(word);
            const std::string alt = word + "x, " + word + "y, " + word + "z";
            std::ofstream(dir / "data" / (word + ".dat"), std::ios::binary) << alt;
            memory[word] = alt;
        }
        // 2,500 words and 2,500 blanks: 5,000 tokens.
        for (int i = 0; i < 2500; ++i)
            contents += words[(i * 7) % 1000] + " ";
        engine = std::make_unique<vm::engine::Engine>(dir.string(), config, fakes.services);
        engine->SplitArticle("Title ", contents);
    }
    ~Article() { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    vm::platform::fake::FakeServices fakes;
    vm::engine::ConfigPage config{fakes.services};
    std::unique_ptr<vm::engine::Engine> engine;
    std::vector<std::string> words;
    std::unordered_map<std::string, std::string> memory;
};

Article& Shared() {
    static Article a;
    return a;
}

void BM_ContentsFromWordFiles(benchmark::State& state) {
    auto& a = Shared();
    a.engine->readOncePerVariant = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(a.engine->GenerateContents());
    state.counters["variants/s"] =
        benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
    state.counters["tokens"] = static_cast<double>(a.engine->sContentWords.size());
}

void BM_ContentsFromMemory(benchmark::State& state) {
    auto& a = Shared();
    for (auto _ : state) {
        std::string out;
        for (const auto& t : a.engine->sContentWords) {
            if (!a.engine->IsSpinnableWord(t)) {
                out += t;
            } else {
                const auto it = a.memory.find(t);
                out += a.engine->SpinWord(t, it == a.memory.end() ? std::string() : it->second);
            }
        }
        benchmark::DoNotOptimize(vm::text::ReplaceAll(out, "\n", "\r\n"));
    }
    state.counters["variants/s"] =
        benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ContentsFromWordFiles)->ArgName("readOncePerVariant")->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentsFromMemory)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
