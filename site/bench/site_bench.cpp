// A 1,000-page site from a 2,000-token article with 500 word files, beside
// the same generation with each page written by a plain file write (no
// temporary file, no sync, no rename): the ratio of the two is what the safe
// writes cost. Also the page writer alone (records already in the article
// list) beside plain writes of the same bytes, so the cost of the writer
// itself can be told from the cost of generating variants.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/config_page.h"
#include "engine/engine.h"
#include "export/engine_variants.h"
#include "platform/fake/fake_services.h"
#include "site/page_writer.h"

namespace fs = std::filesystem;
using namespace vm;

namespace {

constexpr int kPages = 1000;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

long MaxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The application folder, engine and article shared by all benchmarks.
struct World {
    platform::fake::FakeServices fakes;
    fs::path app;
    std::unique_ptr<engine::ConfigPage> config;
    std::unique_ptr<engine::Engine> eng;
    exporter::ArticleControls main;
    std::string title, contents;
    site::SiteSettings settings;

    World() {
        app = fs::temp_directory_path() / ("vm-site-bench-" + std::to_string(::getpid()));
        fs::remove_all(app);
        fs::create_directories(app / "data");
        fs::create_directories(app / "templates");
        fs::create_directories(app / "out");
        fs::create_directories(app / "plain");
        fs::copy_file(fs::path(VM_TEMPLATES_DIR) / "classic.htm", app / "templates/classic.htm");
        // 500 words of 5 to 8 letters, each with three alternatives.
        std::vector<std::string> words;
        for (int i = 0; i < 500; ++i) {
            std::string w = "word";
            for (int k = i; k > 0 || w.size() < 5; k /= 26)
                w += static_cast<char>('a' + k % 26);
            words.push_back(w);
            std::ofstream(app / "data" / (w + ".dat")) << w << "x, " << w << "y, " << w << "z";
        }
        // 1,000 words and 1,000 delimiters: the title takes 8 tokens, the contents the rest.
        title = "Quick brown foxes jump ";
        for (int i = 0; i < 996; ++i) {
            contents += words[static_cast<std::size_t>(i * 7 % 500)];
            contents += (i % 40 == 39) ? "\n" : " ";
        }
        config = std::make_unique<engine::ConfigPage>(fakes.services);
        config->Load();
        eng = std::make_unique<engine::Engine>(app.string(), *config, fakes.services);
        eng->SplitArticle(title, contents);
        settings.outputFolder = (app / "out").string();
        settings.templateName = "classic.htm";
        settings.pageCount = std::to_string(kPages);
        settings.linkCount = "10";
        settings.createIndex = true;
        settings.createSiteMap = true;
    }
    ~World() { fs::remove_all(app); }

    // The files of the last build, as (name, bytes).
    std::vector<std::pair<std::string, std::string>> Built() const {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::directory_iterator(app / "out"))
            files.emplace_back(e.path().filename().string(), Slurp(e.path()));
        return files;
    }
};

World& TheWorld() {
    static World w;
    return w;
}

void BM_SiteBuild(benchmark::State& state) {
    World& w = TheWorld();
    exporter::MainWindowLink link = w.main.Link(exporter::EngineGenerator(*w.eng));
    std::size_t bytes = 0;
    for (auto _ : state) {
        w.main.txtTitle.text = w.title;
        w.main.txtArticle.text = w.contents;
        const auto r = site::GenerateWebSite(w.app.string(), w.settings, link);
        if (!r.error.empty()) state.SkipWithError(r.error.c_str());
    }
    for (const auto& [n, b] : w.Built())
        bytes += b.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["files"] = static_cast<double>(w.Built().size());
    state.counters["maxrss_kb"] = static_cast<double>(MaxRssKb());
}

// The build as verbamill-cli runs it: no record kept in the article list.
void BM_SiteBuildForgettingRecords(benchmark::State& state) {
    World& w = TheWorld();
    exporter::MainWindowLink link = w.main.Link(exporter::EngineGenerator(*w.eng));
    for (auto _ : state) {
        w.main.txtTitle.text = w.title;
        w.main.txtArticle.text = w.contents;
        const auto r =
            site::GenerateWebSite(w.app.string(), w.settings, link, {}, site::SiteRecords::Forget);
        if (!r.error.empty()) state.SkipWithError(r.error.c_str());
    }
    state.counters["maxrss_kb"] = static_cast<double>(MaxRssKb());
}

// The reference of the two builds: the same variants and the same pages, each
// page written with a plain file write as soon as it is made.
void BM_GenerateWithPlainWrites(benchmark::State& state) {
    World& w = TheWorld();
    exporter::MainWindowLink link = w.main.Link(exporter::EngineGenerator(*w.eng));
    const std::string templ = Slurp(w.app / "templates/classic.htm");
    const std::string linkName = site::CleanFileName(w.settings.navLinkName, "_");
    std::vector<std::string> names;
    for (int i = 1; i <= kPages; ++i)
        names.push_back("page" + std::to_string(i));
    auto plain = [&](const std::string& name, const std::string& bytes) {
        std::FILE* f = std::fopen((w.app / "plain" / name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    for (auto _ : state) {
        w.main.txtTitle.text = w.title;
        w.main.txtArticle.text = w.contents;
        std::int16_t cursor = 0;
        site::PageFill fill;
        for (int i = 1; i <= kPages; ++i) {
            fill.title = site::LineBreaksToHtml(w.main.txtTitle.text);
            fill.content = site::LineBreaksToHtml(w.main.txtArticle.text);
            link.Advance();
            fill.nav = site::BuildNavLinks(names, cursor, linkName, "htm", 10, "_") +
                       site::SiteMapNavLink("htm");
            plain(names[static_cast<std::size_t>(i - 1)] + ".htm",
                  site::FillTemplate(templ, fill, w.settings));
        }
        plain("index.htm", site::FillTemplate(templ, fill, w.settings));
        plain("sitemap.htm",
              site::FillTemplate(templ,
                                 site::PageFill{"Site map", site::SiteMapList(kPages, "htm", linkName), ""},
                                 w.settings));
    }
}

// The page writer alone: the article list already holds the 1,000 records.
void BM_WriteSitePagesOnly(benchmark::State& state) {
    World& w = TheWorld();
    if (w.main.lstArticles.Count() != kPages) {
        exporter::MainWindowLink link = w.main.Link(exporter::EngineGenerator(*w.eng));
        w.main.txtTitle.text = w.title;
        w.main.txtArticle.text = w.contents;
        site::GetPageArticles(link, kPages);
    }
    const std::string templ = Slurp(w.app / "templates/classic.htm");
    const std::string linkName = site::CleanFileName(w.settings.navLinkName, "_");
    for (auto _ : state) {
        const auto r =
            site::WriteSitePages(w.settings, templ, w.main.lstArticles, kPages, linkName);
        if (!r.error.empty()) state.SkipWithError(r.error.c_str());
    }
    state.counters["maxrss_kb"] = static_cast<double>(MaxRssKb());
}

// The reference: the same bytes written with plain file writes (no temporary file, no sync).
void BM_PlainWriteSameBytes(benchmark::State& state) {
    World& w = TheWorld();
    if (!fs::exists(w.app / "out/page1.htm")) {
        exporter::MainWindowLink link = w.main.Link(exporter::EngineGenerator(*w.eng));
        w.main.txtTitle.text = w.title;
        w.main.txtArticle.text = w.contents;
        site::GenerateWebSite(w.app.string(), w.settings, link);
    }
    const auto files = w.Built();
    std::size_t bytes = 0;
    for (const auto& [n, b] : files)
        bytes += b.size();
    for (auto _ : state) {
        for (const auto& [name, b] : files) {
            std::FILE* f = std::fopen((w.app / "plain" / name).c_str(), "wb");
            std::fwrite(b.data(), 1, b.size(), f);
            std::fclose(f);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

}  // namespace

BENCHMARK(BM_SiteBuild)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SiteBuildForgettingRecords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GenerateWithPlainWrites)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteSitePagesOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainWriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
