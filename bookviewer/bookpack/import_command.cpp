#include "bookviewer/bookpack/import_command.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "bookviewer/bookpack/manifest.h"
#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/archive/archive_writer.h"
#include "bookviewer/runtime/import/import.h"
#include "common/fileio.h"

namespace fs = std::filesystem;

namespace bookpack {

namespace {

int Failure(const std::string& text) {
    std::cerr << "bookpack: " << text << "\n";
    return 1;
}

// The private work folder; removed with everything in it when the import ends.
class WorkFolder {
  public:
    bool Make(std::string& error) {
        std::string pattern = bv::SystemTempFolder() + "/bookpack-import-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "cannot create a temporary folder: " + std::string(std::strerror(errno));
            return false;
        }
        path_ = pattern;
        return true;
    }
    ~WorkFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A name for the contents page no file of the book has: index.html (so that
// the book opens on its contents) when it is free, else contents.html, ...
std::string ContentsName(const bv::import::ImportedBook& book) {
    std::set<std::string> taken;
    for (const std::string& f : book.Files)
        taken.insert(Lower(f));
    for (int i = 0;; ++i) {
        const std::string name = i == 0   ? "index.html"
                                 : i == 1 ? "contents.html"
                                          : "contents-" + std::to_string(i) + ".html";
        if (!taken.count(name)) return name;
    }
}

// The book's name (its extraction folder and instance): the output file's
// name in letters, digits, '-' and '_'.
std::string BookNameFor(const std::string& out) {
    std::string name;
    for (char c : fs::path(out).stem().string())
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') name += c;
    if (name.empty()) name = "book";
    if (name.size() > 60) name.resize(60);
    return name;
}

std::string SortKey(std::size_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06zu", n);
    return buf;
}

// The manifest for the unpacked pages: the book's title, author and language,
// the contents page, one [page] block per text page in reading order (then
// the rest by name) with its title, keywords and sort key, and a last block
// that takes the images, styles and other files as they are.
std::string ManifestText(const bv::import::ImportedBook& book, const std::string& contentsName,
                         const std::string& bookName, const std::string& fallbackTitle) {
    std::string m = "# Made by bookpack import from a" +
                    std::string(book.Format == "EPUB" ? "n EPUB book" : " CHM help file") + "\n";
    m += "[book]\nBookName = " + QuoteValue(bookName) + "\n";
    m += "Title = " + QuoteValue(book.Title.empty() ? fallbackTitle : book.Title) + "\n";
    m += "Root = pages\n";
    m += "Contents = " + QuoteValue(contentsName) + "\n\n";
    if (!book.Author.empty()) m += "[constant Author]\nValue = " + QuoteValue(book.Author) + "\n\n";
    if (!book.Language.empty())
        m += "[constant Language]\nValue = " + QuoteValue(book.Language) + "\n\n";

    std::size_t n = 0;
    // The contents page is found from the toolbar and the index; its text
    // (the titles of every page) would only crowd the search results.
    m += "[page " + QuoteValue(contentsName) +
         "]\nSearchable = 0\nPageTitle = Contents\nSortKey = " + SortKey(n++) + "\n\n";
    std::vector<std::string> order = book.PageOrder;
    std::set<std::string> placed(order.begin(), order.end());
    for (const std::string& p : book.TextPages)
        if (!placed.count(p)) order.push_back(p);
    for (const std::string& p : order) {
        m += "[page " + QuoteValue(p) + "]\nSearchable = 1\nListed = 1\n";
        const auto title = book.PageTitles.find(p);
        if (title != book.PageTitles.end()) m += "PageTitle = " + QuoteValue(title->second) + "\n";
        const auto words = book.PageKeywords.find(p);
        if (words != book.PageKeywords.end() && !words->second.empty()) {
            std::string joined;
            for (const std::string& w : words->second)
                joined += (joined.empty() ? "" : ", ") + w;
            m += "Keywords = " + QuoteValue(joined) + "\n";
        }
        m += "SortKey = " + SortKey(n++) + "\n\n";
    }
    m += "[pages **]\n";
    return m;
}

std::size_t CountEntries(const std::vector<bv::import::ContentsEntry>& level) {
    std::size_t n = level.size();
    for (const auto& e : level)
        n += CountEntries(e.Children);
    return n;
}

}  // namespace

int ImportCommand(const std::string& file, const std::string& out, const std::string& viewer) {
    if (viewer.empty())
        return Failure("cannot find the bookviewer executable beside bookpack; give --viewer PATH");
    std::string error;
    WorkFolder work;
    if (!work.Make(error)) return Failure(error);
    const std::string pages = work.Path() + "/pages";
    if (::mkdir(pages.c_str(), 0700) != 0)
        return Failure("cannot create a temporary folder: " + std::string(std::strerror(errno)));

    bv::import::ImportedBook book;
    if (!bv::import::ImportFile(file, pages, bv::import::Limits{}, book, error))
        return Failure(error);
    // A damaged file can give a warning per entry: the first few are shown.
    constexpr std::size_t kShownWarnings = 20;
    for (std::size_t i = 0; i < book.Warnings.size() && i < kShownWarnings; ++i)
        std::cerr << "bookpack: warning: " << book.Warnings[i] << "\n";
    if (book.Warnings.size() > kShownWarnings)
        std::cerr << "bookpack: warning: " << book.Warnings.size() - kShownWarnings
                  << " more warnings not shown\n";

    const std::string contentsName = ContentsName(book);
    const std::string written = vm::fileio::WriteFileAtomic(
        pages + "/" + contentsName, bv::import::ContentsPage(book, contentsName));
    if (!written.empty()) return Failure("cannot write the contents page: " + written);
    const std::string manifestPath = work.Path() + "/book.manifest";
    const std::string manifestText =
        ManifestText(book, contentsName, BookNameFor(out), fs::path(file).stem().string());
    if (const std::string why = vm::fileio::WriteFileAtomic(manifestPath, manifestText);
        !why.empty())
        return Failure("cannot write the manifest: " + why);

    // From here on, the same steps as bookpack build.
    Manifest manifest;
    if (!ReadManifest(manifestPath, manifest, error))
        return Failure("the generated manifest: " + error);
    bv::BookInput input;
    if (!CollectBook(manifest, input, error)) return Failure(error);
    if (!bv::WriteBook(viewer, input, out, &error)) return Failure(error);
    std::size_t keywords = 0;
    for (const auto& [page, words] : book.PageKeywords)
        keywords += words.size();
    std::cout << "imported " << file << " (" << book.Format << "): " << book.TextPages.size()
              << " pages, " << CountEntries(book.Contents) << " contents entries, " << keywords
              << " keywords\nwrote " << out << ": " << input.Pages.size() << " files\n";
    return 0;
}

}  // namespace bookpack
