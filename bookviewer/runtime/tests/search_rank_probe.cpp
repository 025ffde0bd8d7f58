// Search probe: loads a book, writes its pages into a temporary folder as the
// viewer does, builds the best-matches index and runs queries, printing the
// first results of each with the time it took.
//
//   search_rank_probe BOOK [--top N] [--default] QUERY...
//
// Output: "index: PAGES pages, SECTIONS sections, WORDS words, MS ms, MB MB",
// then per query "query: Q (MS ms, N results)" and "  RANK FILE | TITLE" lines.
// --default ranks with the viewer's default order instead (for comparison).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/best_matches.h"
#include "bookviewer/runtime/search.h"

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: search_rank_probe BOOK [--top N] [--default] QUERY...\n");
        return 2;
    }
    std::size_t top = 5;
    bool defaultOrder = false;
    std::vector<std::string> queries;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--top" && i + 1 < argc)
            top = static_cast<std::size_t>(std::atoi(argv[++i]));
        else if (a == "--default")
            defaultOrder = true;
        else
            queries.push_back(a);
    }
    bv::BookArchive archive;
    bv::ProjectContext book;
    if (!archive.Open(argv[1]) || !archive.LoadBook(book)) {
        std::fprintf(stderr, "search_rank_probe: cannot load %s: %s\n", argv[1],
                     archive.LastError().c_str());
        return 1;
    }
    char pattern[] = "/tmp/search-probe-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const std::string folder = std::string(pattern) + "/";
    for (std::size_t k = 0; k < book.Pages.size(); ++k)
        if (!archive.ExtractPage(book, k, folder))
            std::fprintf(stderr, "search_rank_probe: page %s: %s\n", book.Pages[k].FileName.c_str(),
                         archive.LastError().c_str());

    auto t0 = std::chrono::steady_clock::now();
    const auto index = bv::viewer::BestMatchIndex::Build(book.Pages, folder);
    std::printf("index: %zu pages, %zu sections, %zu words, %.0f ms, %.1f MB\n", index->PageCount(),
                index->SectionCount(), index->WordCount(), MillisecondsSince(t0),
                index->MemoryBytes() / 1e6);
    for (const std::string& q : queries) {
        t0 = std::chrono::steady_clock::now();
        const std::vector<bv::viewer::ListItem> items =
            defaultOrder ? bv::viewer::SearchPages(book.Pages, folder, q, false)
                         : index->Search(q, false);
        const double ms = MillisecondsSince(t0);
        std::printf("query: %s (%.1f ms, %zu results)\n", q.c_str(), ms, items.size());
        for (std::size_t r = 0; r < items.size() && r < top; ++r)
            std::printf("  %zu %s | %s\n", r + 1, items[r].Path.substr(folder.size()).c_str(),
                        items[r].PageTitle.c_str());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
