// Codec and extraction speed beside references:
//  - decoding pages beside zlib inflate of the same pages (zlib default
//    level) and beside a plain copy of the decoded bytes;
//  - encoding at each level beside zlib deflate level 6, with the output
//    sizes as counters (ratio = compressed / original);
//  - extracting a 1,000-page, 50 MB book beside writing the same bytes: as
//    the viewer does (straight into a fresh folder) beside plain writes of
//    the files, and as bookpack extract does (through a FileBatch: beside the
//    names, one sync, renames) beside the same files through a FileBatch.
// The ratios of those pairs are printed at the end.
// The corpus is the HTML of an installed documentation package when present
// (BV_BENCH_CORPUS names another folder), else generated HTML-like pages.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/archive/archive_writer.h"
#include "bookviewer/runtime/archive/codec.h"
#include "common/fileio.h"

namespace {

namespace fs = std::filesystem;

// Builds one synthetic HTML page from a small word list, taking every choice from rng, so a
// generator with the same seed yields the same pages. A page has 20 to 59 paragraphs of 30 to 89
// words, and about one word in 17 is preceded by a link tag to one of 500 page names.
std::string GeneratedPage(std::mt19937& rng) {
    static const char* words[] = {"book", "viewer", "search", "page",    "index", "topic", "the",
                                  "and",  "of",     "window", "toolbar", "text",  "link",  "menu"};
    std::string s =
        "<html><head><title>Page</title><link rel=\"stylesheet\" href=\"s.css\">"
        "</head><body><div class=\"content\">\n";
    int paragraphs = 20 + static_cast<int>(rng() % 40);
    for (int p = 0; p < paragraphs; ++p) {
        s += "<p class=\"para\">";
        int n = 30 + static_cast<int>(rng() % 60);
        for (int w = 0; w < n; ++w) {
            if (rng() % 17 == 0) s += "<a href=\"page" + std::to_string(rng() % 500) + ".html\">";
            s += words[rng() % 14];
            s += ' ';
        }
        s += "</p>\n";
    }
    return s + "</div></body></html>\n";
}

// About 20 MB of pages.
const std::vector<std::string>& Corpus() {
    // The lambda runs once, on the first call; every benchmark then shares this vector.
    static std::vector<std::string> pages = [] {
        std::vector<std::string> out;
        const char* env = std::getenv("BV_BENCH_CORPUS");
        fs::path dir = env ? env : "/usr/share/doc/wx3.2-doc/html";
        std::error_code ec;
        std::size_t total = 0;
        if (fs::is_directory(dir, ec)) {
            std::vector<fs::path> files;
            for (auto& e : fs::recursive_directory_iterator(dir, ec))
                if (e.path().extension() == ".html") files.push_back(e.path());
            // Sorting makes the chosen files, and so every measurement's input, independent of
            // directory iteration order.
            std::sort(files.begin(), files.end());
            for (const fs::path& f : files) {
                // The bound is checked before each read, so a file read while the total is still
                // under 20u << 20 (20,971,520 bytes) is kept whole and the total ends just past
                // the bound.
                if (total > 20u << 20) break;
                if (auto text = vm::fileio::ReadFile(f.string())) {
                    total += text->size();
                    out.push_back(std::move(*text));
                }
            }
        }
        // Used when the folder is missing or yields no .html files. The fixed seed 1 makes the
        // generated corpus identical on every run.
        if (out.empty()) {
            std::mt19937 rng(1);
            while (total < 20u << 20) {
                out.push_back(GeneratedPage(rng));
                total += out.back().size();
            }
        }
        return out;
    }();
    return pages;
}

// Recomputed on each call. Every benchmark uses it to report throughput in uncompressed bytes.
std::size_t CorpusBytes() {
    std::size_t n = 0;
    for (const std::string& p : Corpus())
        n += p.size();
    return n;
}

// Keeps one slot per level, indexed by the level's numeric value (0 to 2, the values BM_Encode
// passes). A slot is filled on first use, so encoding never falls inside a decode measurement.
const std::vector<std::string>& Encoded(bv::EncodeLevel level) {
    static std::vector<std::string> cache[3];
    std::vector<std::string>& c = cache[static_cast<int>(level)];
    if (c.empty())
        for (const std::string& p : Corpus())
            c.push_back(bv::EncodeBytes(p, level));
    return c;
}

// Starts from compressBound, the largest output compress2 can produce, then shrinks to the length
// compress2 writes back into size.
std::string Deflate(const std::string& in, int level) {
    uLongf size = compressBound(in.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(in.data()), in.size(), level);
    out.resize(size);
    return out;
}

// The zlib counterpart of Encoded, computed once at zlib's default level.
const std::vector<std::string>& Deflated() {
    static std::vector<std::string> c;
    if (c.empty())
        for (const std::string& p : Corpus())
            c.push_back(Deflate(p, Z_DEFAULT_COMPRESSION));
    return c;
}

// Decodes the Optimal-level encodings. Throughput is counted in decoded bytes, like the other
// decode benchmarks.
void BM_Decode(benchmark::State& state) {
    const auto& packed = Encoded(bv::EncodeLevel::Optimal);
    std::string out;
    for (auto _ : state) {
        for (const std::string& p : packed) {
            bv::DecodeBytes(p, out);
            // Keeps the compiler from discarding a decode whose result is otherwise unused.
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    const auto& packed = Deflated();
    const auto& pages = Corpus();
    std::string out;
    for (auto _ : state) {
        for (std::size_t i = 0; i < packed.size(); ++i) {
            // uncompress needs a destination at least as large as the original, so out is sized to
            // the known page size. size passes in that capacity and receives the written length.
            out.resize(pages[i].size());
            uLongf size = out.size();
            uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(packed[i].data()), packed[i].size());
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
    const auto& pages = Corpus();
    std::string out;
    for (auto _ : state) {
        for (const std::string& p : pages) {
            out.assign(p);  // a fresh copy of the decoded size, as the decoder produces
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

// The Arg value is cast to the EncodeLevel. packed is reset each iteration, so the ratio covers
// one full pass over the corpus; for example, 20 MB encoded to 5 MB reports 0.25.
void BM_Encode(benchmark::State& state) {
    auto level = static_cast<bv::EncodeLevel>(state.range(0));
    std::size_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const std::string& p : Corpus())
            packed += bv::EncodeBytes(p, level).size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(CorpusBytes());
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The reference for BM_Encode: zlib at level 6, measured and reported the same way.
void BM_ZlibDeflate6(benchmark::State& state) {
    std::size_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const std::string& p : Corpus())
            packed += Deflate(p, 6).size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(CorpusBytes());
}
BENCHMARK(BM_ZlibDeflate6)->Unit(benchmark::kMillisecond);

// A book of 1,000 pages and about 50 MB taken from the corpus.
struct BenchBook {
    // The temporary folder for the book file and the out and copy folders written by the
    // benchmarks.
    fs::path dir;
    std::string path;
    bv::BookArchive archive;
    // Filled by LoadBook and passed back to every ExtractPage call.
    bv::ProjectContext context;
    // The page bytes kept in memory. They are the data for the reference writes and the source of
    // the byte totals.
    std::vector<std::string> contents;
};

// Builds the book on the first call and returns the cached one afterwards; an empty path means not
// yet built. Slot 1 holds the book whose pages are marked Compressed. The folder name includes the
// process id so main can find and remove it.
BenchBook& Book(bool compressed) {
    static BenchBook books[2];
    BenchBook& b = books[compressed ? 1 : 0];
    if (!b.path.empty()) return b;
    b.dir = fs::temp_directory_path() /
            ("bv_bench_" + std::to_string(::getpid()) + (compressed ? "_c" : "_p"));
    fs::create_directories(b.dir / "out");
    bv::BookInput in;
    in.InstanceName = "bench";
    in.Level = bv::EncodeLevel::Fast;
    const auto& pages = Corpus();
    std::size_t page = 0;
    // Each of the 1,000 pages joins whole corpus pages, taken in turn, until it holds at least
    // 50,000 bytes, so the book is about 50 MB. Both books start at corpus page 0, so their
    // contents are identical and differ only in storage.
    for (int i = 0; i < 1000; ++i) {
        std::string content;
        while (content.size() < 50 * 1000 * 1000 / 1000)
            content += pages[page++ % pages.size()];
        bv::BookPageInput p;
        p.Entry.FileName = "p" + std::to_string(i) + ".html";
        p.Entry.Compressed = compressed;
        p.Content = content;
        b.contents.push_back(std::move(content));
        in.Pages.push_back(std::move(p));
    }
    std::string archive;
    // A base size of 0 means the book file holds only the archive, with offsets counted from its
    // first byte.
    bv::BuildArchive(in, 0, archive);
    b.path = (b.dir / "book").string();
    vm::fileio::WriteFileAtomic(b.path, archive);
    b.archive.Open(b.path);
    b.archive.SetTempFolder(b.dir.string());
    b.archive.LoadBook(b.context);
    // Extracted again and again: the bound on what one book writes is not
    // what is measured here.
    b.archive.SetWriteAllowance(UINT64_MAX);
    return b;
}

// Arg 0 extracts the plain book and Arg 1 the compressed one. The folder reset is outside the
// timed region, so only ExtractPage calls are measured. A failed page marks the run as an error,
// and RatioReporter then leaves it out.
void BM_ExtractBook(benchmark::State& state) {
    BenchBook& b = Book(state.range(0) != 0);
    std::string out = (b.dir / "out").string();
    for (auto _ : state) {
        state.PauseTiming();  // a fresh folder, as the viewer extracts into
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        for (std::size_t i = 0; i < b.context.Pages.size(); ++i)
            if (!b.archive.ExtractPage(b.context, i, out)) state.SkipWithError("extract failed");
    }
    std::size_t total = 0;
    for (const auto& c : b.contents)
        total += c.size();
    // Counts the same total as BM_WriteSameFiles, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_ExtractBook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: writing the same 1,000 files from memory.
void BM_WriteSameFiles(benchmark::State& state) {
    // Uses the plain book only for its in-memory contents, which equal the compressed book's. The
    // files are written with plain stdio calls.
    BenchBook& b = Book(false);
    fs::path out = b.dir / "copy";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        for (std::size_t i = 0; i < b.contents.size(); ++i) {
            std::string p = (out / ("p" + std::to_string(i) + ".html")).string();
            FILE* f = std::fopen(p.c_str(), "wb");
            std::fwrite(b.contents[i].data(), 1, b.contents[i].size(), f);
            std::fclose(f);
        }
    }
    std::size_t total = 0;
    for (const auto& c : b.contents)
        total += c.size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_WriteSameFiles)->Unit(benchmark::kMillisecond);

// As bookpack extract writes a book: every page through one FileBatch.
void BM_ExtractBookBatch(benchmark::State& state) {
    BenchBook& b = Book(true);
    std::string out = (b.dir / "out").string();
    for (auto _ : state) {
        state.PauseTiming();  // a fresh folder
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        vm::fileio::FileBatch batch;
        // While the batch is attached, ExtractPage writes through it. Detaching it before the
        // iteration ends leaves the archive with no pointer to the batch, which is destroyed at
        // the end of each iteration.
        b.archive.SetBatch(&batch);
        for (std::size_t i = 0; i < b.context.Pages.size(); ++i)
            if (!b.archive.ExtractPage(b.context, i, out)) state.SkipWithError("extract failed");
        b.archive.SetBatch(nullptr);
        // An empty result from Commit means every file was committed; anything else marks the run
        // as failed.
        if (!batch.Commit().empty()) state.SkipWithError("commit failed");
    }
}
// UseRealTime adds /real_time to the reported name, and that is the name Finalize pairs up.
BENCHMARK(BM_ExtractBookBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same files from memory through a FileBatch.
void BM_WriteSameFilesBatch(benchmark::State& state) {
    // The same files as BM_ExtractBookBatch, added straight from memory, so the difference between
    // the two is the archive reading and decoding.
    BenchBook& b = Book(true);
    fs::path out = b.dir / "copy";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        vm::fileio::FileBatch batch;
        for (std::size_t i = 0; i < b.contents.size(); ++i)
            batch.Add((out / ("p" + std::to_string(i) + ".html")).string(), b.contents[i]);
        if (!batch.Commit().empty()) state.SkipWithError("commit failed");
    }
}
BENCHMARK(BM_WriteSameFilesBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console output, and at the end the ratio of each measurement to its
// reference (medians when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Prints each run as usual, then records its real and CPU times by name. Without repetitions
    // each plain run is recorded; with repetitions only the median aggregate is. Runs with errors
    // are not recorded, so their pairs are skipped.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            // find returns npos for a name without "_median", and substr then keeps the whole
            // name. For example, "BM_ExtractBook/1_median" becomes "BM_ExtractBook/1".
            std::string key = name.substr(0, name.find("_median"));
            if (r.run_type == Run::RT_Aggregate || !repeated_) {
                real_[key] = r.GetAdjustedRealTime();
                cpu_[key] = r.GetAdjustedCPUTime();
            }
        }
    }
    // After the normal summary, prints measured time divided by reference time for each pair;
    // 1.50x means half as long again as the reference. A pair with either side unrecorded, because
    // it was filtered out or failed, is left out.
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_ExtractBook/1", "BM_WriteSameFiles"},
            {"BM_ExtractBook/0", "BM_WriteSameFiles"},
            {"BM_ExtractBookBatch/real_time", "BM_WriteSameFilesBatch/real_time"},
        };
        for (const auto& [what, reference] : pairs) {
            if (!real_.count(what) || !real_.count(reference)) continue;
            std::printf("%-32s / %-34s real %.2fx  cpu %.2fx\n", what, reference,
                        real_[what] / real_[reference], cpu_[what] / cpu_[reference]);
        }
    }
    // Set by main before the run. It decides whether ReportRuns records single runs or only
    // medians.
    bool repeated_ = false;

  private:
    std::map<std::string, double> real_, cpu_;
};

}  // namespace

// Runs the selected benchmarks with RatioReporter, then removes both temporary book folders, whose
// names Book builds from this process's id.
int main(int argc, char** argv) {
    RatioReporter reporter;
    for (int i = 1; i < argc; ++i)  // before Initialize takes the option out
        if (std::strncmp(argv[i], "--benchmark_repetitions=", 24) == 0 && std::atoi(argv[i] + 24) > 1)
            reporter.repeated_ = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Book may have built either folder, both or neither. The error_code overload makes remove_all
    // report a missing folder through ec instead of throwing.
    for (bool c : {false, true}) {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() /
                           ("bv_bench_" + std::to_string(::getpid()) + (c ? "_c" : "_p")),
                       ec);
    }
    return 0;
}
