// Search speed: the book search over 1,000 page files of up to 64 KB for a
// three-word query, beside a plain scan of the same bytes for the same words
// (read each file, look for each word once) in the same run; prints the
// ratio of the two (CPU and wall time) at the end. The best-matches order is
// measured beside them: a search with its index read, and reading the index.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bookviewer/runtime/best_matches.h"
#include "bookviewer/runtime/reading.h"
#include "bookviewer/runtime/search.h"

namespace {

struct Book {
    std::string folder;
    std::vector<bv::PageEntry> pages;
    Book() {
        folder = (std::filesystem::temp_directory_path() / ("bvbench-" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::create_directories(folder);
        std::mt19937 rng(42);
        static const char* words[] = {"river", "stone", "garden", "light", "window", "harbour", "copper",
                                      "meadow", "lantern", "violet", "thunder", "marble", "fox", "hound"};
        for (int i = 0; i < 1000; ++i) {
            std::string text = "<html><body><p>";
            const std::size_t size = 4000 + rng() % 60000;  // up to 64 KB
            while (text.size() < size) {
                text += words[rng() % 14];
                text += (rng() % 12 == 0) ? ".</p><p>" : " ";
            }
            text += "</p></body></html>";
            bv::PageEntry p;
            p.FileName = "p" + std::to_string(i) + ".html";
            p.PageTitle = std::string("Page ") + words[i % 14];
            p.Description = "About " + std::string(words[(i * 7) % 14]);
            p.Keywords = words[(i * 3) % 14];
            p.Searchable = 1;
            std::ofstream(folder + p.FileName, std::ios::binary) << text;
            pages.push_back(p);
        }
    }
    ~Book() { std::filesystem::remove_all(folder); }
};

Book& TheBook() {
    static Book book;
    return book;
}

void BM_BookSearch(benchmark::State& state) {
    Book& b = TheBook();
    for (auto _ : state) {
        auto items = bv::viewer::SearchPages(b.pages, b.folder, "lantern copper fox", false);
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BookSearch)->Unit(benchmark::kMillisecond);

// The same search with what the results page shows besides: each result's
// hit count and snippet from its main text.
void BM_BookSearchWithSnippets(benchmark::State& state) {
    Book& b = TheBook();
    const std::vector<std::string> words = bv::viewer::SplitQuery("lantern copper fox");
    for (auto _ : state) {
        auto items = bv::viewer::SearchPages(b.pages, b.folder, "lantern copper fox", false);
        bv::viewer::AddHitContexts(items, words, false);
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BookSearchWithSnippets)->Unit(benchmark::kMillisecond);

// The best-matches order on the same pages, its index read once beforehand.
void BM_BestMatchesSearch(benchmark::State& state) {
    Book& b = TheBook();
    static const auto index = bv::viewer::BestMatchIndex::Build(b.pages, b.folder);
    for (auto _ : state) {
        auto items = index->Search("lantern copper fox", false);
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BestMatchesSearch)->Unit(benchmark::kMillisecond);

// Reading the same pages into the best-matches index.
void BM_BestMatchesIndex(benchmark::State& state) {
    Book& b = TheBook();
    for (auto _ : state) {
        auto index = bv::viewer::BestMatchIndex::Build(b.pages, b.folder);
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BestMatchesIndex)->Unit(benchmark::kMillisecond);

void BM_PlainScan(benchmark::State& state) {
    Book& b = TheBook();
    const std::vector<std::string> words = {"lantern", "copper", "fox"};
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const bv::PageEntry& p : b.pages) {
            std::ifstream in(b.folder + p.FileName, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (const std::string& w : words) hits += text.find(w) != std::string::npos;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

// The console report, keeping the time per iteration of every benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const double n = static_cast<double>(r.iterations);
            cpu[r.benchmark_name()] = r.cpu_accumulated_time / n;
            wall[r.benchmark_name()] = r.real_accumulated_time / n;
        }
    }
    std::map<std::string, double> cpu, wall;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* search = "BM_BookSearch";
    const char* scan = "BM_PlainScan";
    for (const char* name :
         {search, "BM_BookSearchWithSnippets", "BM_BestMatchesSearch", "BM_BestMatchesIndex"})
        if (reporter.cpu.count(name) && reporter.cpu.count(scan) && reporter.cpu[scan] > 0 &&
            reporter.wall[scan] > 0)
            std::printf("%s / plain scan: %.2fx CPU, %.2fx wall\n", name,
                        reporter.cpu[name] / reporter.cpu[scan],
                        reporter.wall[name] / reporter.wall[scan]);
    benchmark::Shutdown();
    return 0;
}
