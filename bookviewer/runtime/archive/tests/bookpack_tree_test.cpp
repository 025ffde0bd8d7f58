// bookpack on page folders as authors have them: symbolic links inside and
// outside the folder, titles from <title> with character references and a
// common tail, the contents page named by the manifest; and a real manual
// (Debian's python3-doc) packed straight from its installed tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "bookviewer/bookpack/manifest.h"
#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/archive/tests/archive_test_writer.h"
#include "bookviewer/runtime/booktext/contents.h"
#include "bookviewer/runtime/booktext/titles.h"

namespace {

namespace fs = std::filesystem;

// Missing parent folders are created first. The temporary stream is flushed and closed at the end
// of the statement, so the file is complete before the next call.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each test gets a fresh folder under the temporary directory, named by process id and test name,
// so concurrent runs and separate tests do not share files. pages/ exists from the start as the
// usual Root.
class Tree : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("bv_tree_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers from an earlier run that ended before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "pages");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Parses the manifest text (relative to the test folder) and collects the book.
    bool Collect(const std::string& manifestText, bv::BookInput& book, std::string& error,
                 bookpack::CollectReport& report) {
        bookpack::Manifest m;
        // Relative paths in the manifest resolve against dir_. A parse failure returns false with
        // error set, and collection is skipped.
        if (!bookpack::ParseManifest(manifestText, dir_.string(), m, error)) return false;
        return bookpack::CollectBook(m, book, error, &report);
    }
    // Sorting makes comparisons independent of the order in which the walker visits files.
    static std::vector<std::string> Names(const bv::BookInput& book) {
        std::vector<std::string> names;
        for (const auto& p : book.Pages)
            names.push_back(p.Entry.FileName);
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// Builds one folder with every kind of link, then collects it under each FollowLinks setting and
// checks the stored pages, the skipped count and the warnings.
TEST_F(Tree, SymbolicLinks) {
    const fs::path pages = dir_ / "pages";
    Write(pages / "index.html", "<title>Start</title>");
    Write(pages / "sub/page.html", "<title>Sub</title>");
    Write(dir_ / "outside/lib.js", "var lib;");
    Write(dir_ / "outside/more/deep.html", "<title>Deep</title>");
    fs::create_symlink("../index.html", pages / "sub/inner.html");  // a file inside
    fs::create_symlink("sub", pages / "alias");                     // a folder inside
    fs::create_symlink("../outside/lib.js", pages / "lib.js");      // a file outside
    fs::create_symlink(dir_ / "outside" / "more", pages / "more");  // a folder outside
    // sub/up points back at pages itself, so following it would recurse without end. Seen through
    // alias, it appears again as alias/up.
    fs::create_symlink("..", pages / "sub/up");                     // a loop
    fs::create_symlink("gone.html", pages / "dangling.html");       // no target
    // ring1 and ring2 point at each other and never reach a file.
    fs::create_symlink("ring2", pages / "ring1");                   // links in a ring
    fs::create_symlink("ring1", pages / "ring2");

    // The alias/ pages appear because a folder link inside the tree is followed in all three
    // modes. sub/inner.html stores the linked index.html under the link's own name.
    const std::vector<std::string> inside = {"alias/inner.html", "alias/page.html", "index.html",
                                             "sub/inner.html", "sub/page.html"};
    std::vector<std::string> outside = inside;
    outside.insert(outside.end(), {"lib.js", "more/deep.html"});
    std::sort(outside.begin(), outside.end());
    // The default row keeps the same pages as inside, and lib.js and more are followed only with
    // outside, which drops the skipped count from 7 to 5. The inside row lists four names but
    // expects 7 warnings: the warned list only checks that these are present, and the count check
    // covers the rest.
    const struct {
        const char* follow;  // FollowLinks value ("" when not given)
        std::vector<std::string> stored;
        int skipped;                      // links counted as skipped
        std::vector<const char*> warned;  // each named in a warning of its own
    } cases[] = {
        // "alias/up" and "sub/up" both lead back into a folder that holds them.
        {"",
         inside,
         7,
         {"lib.js", "more", "sub/up", "alias/up", "dangling.html", "ring1", "ring2"}},
        {"inside", inside, 7, {"lib.js", "more", "sub/up", "dangling.html"}},
        {"outside", outside, 5, {"sub/up", "alias/up", "dangling.html", "ring1", "ring2"}},
    };
    for (const auto& c : cases) {
        std::string manifest = "[book]\nRoot = pages\n";
        if (*c.follow) manifest += std::string("FollowLinks = ") + c.follow + "\n";
        manifest += "[pages **]\n";
        bv::BookInput book;
        std::string error;
        bookpack::CollectReport report;
        ASSERT_TRUE(Collect(manifest, book, error, report)) << c.follow << ": " << error;
        EXPECT_EQ(Names(book), c.stored) << c.follow;
        EXPECT_EQ(report.SkippedLinks, c.skipped) << c.follow;
        // Each skipped link gives exactly one warning, so the warning count equals SkippedLinks.
        EXPECT_EQ(report.Warnings.size(), static_cast<std::size_t>(c.skipped)) << c.follow;
        for (const char* name : c.warned) {
            // The trailing colon stops a name from matching a longer one that starts with it, such
            // as more matching more/deep.html.
            const std::string needle = std::string("link ") + name + ":";
            const bool found = std::any_of(
                report.Warnings.begin(), report.Warnings.end(),
                [&](const std::string& w) { return w.find(needle) != std::string::npos; });
            EXPECT_TRUE(found) << c.follow << ": no warning for " << name;
        }
    }
    // The page under a link's name holds the target's bytes.
    bv::BookInput book;
    std::string error;
    bookpack::CollectReport report;
    ASSERT_TRUE(
        Collect("[book]\nRoot = pages\nFollowLinks = outside\n[pages **]\n", book, error, report));
    // A collected page holds its bytes either in Content or at SourcePath. An empty SourcePath
    // means the bytes are in Content.
    auto bytes = [](const bv::BookPageInput& p) {
        if (p.SourcePath.empty()) return p.Content;
        std::ifstream in(p.SourcePath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const auto& p : book.Pages) {
        if (p.Entry.FileName == "sub/inner.html") {
            EXPECT_EQ(bytes(p), "<title>Start</title>");
        }
        if (p.Entry.FileName == "lib.js") {
            EXPECT_EQ(bytes(p), "var lib;");
        }
    }
}

// The Root may itself be a link. It is walked through, and it is not counted as a skipped link.
TEST_F(Tree, ARootThatIsALinkIsWalked) {
    Write(dir_ / "real/a.html", "<title>A</title>");
    Write(dir_ / "real/b/c.html", "<title>C</title>");
    fs::create_symlink("real", dir_ / "pages-link");
    bv::BookInput book;
    std::string error;
    bookpack::CollectReport report;
    ASSERT_TRUE(Collect("[book]\nRoot = pages-link\n[pages **]\n", book, error, report)) << error;
    EXPECT_EQ(Names(book), (std::vector<std::string>{"a.html", "b/c.html"}));
    EXPECT_EQ(report.SkippedLinks, 0);
}

TEST_F(Tree, TitlesFromTheirPages) {
    const fs::path pages = dir_ / "pages";
    Write(pages / "asyncio.html",
          "<title>asyncio &#8212; Asynchronous I/O &#8212; Python 3.11.2 documentation</title>");
    Write(pages / "notitle.html",
          "<title>&lt;no title&gt; &#8212; Python 3.11.2 documentation</title>");
    Write(pages / "only-tail.html", "<title>Python 3.11.2 documentation</title>");
    Write(pages / "none.html", "<p>no title</p>");
    Write(pages / "given.html", "<title>ignored</title>");
    // This .css file contains a title tag, but only HTML pages supply titles, so its name is used.
    Write(pages / "style.css", "<title>not html</title>");
    const std::string manifest =
        "[book]\nRoot = pages\nTitleStrip = \" &#8212; Python * documentation\"\n"
        "[pages **]\n"
        "[page given.html]\nPageTitle = Kept &amp; as given \xe2\x80\x94 Python 3 documentation\n";
    bv::BookInput book;
    std::string error;
    bookpack::CollectReport report;
    ASSERT_TRUE(Collect(manifest, book, error, report)) << error;
    std::map<std::string, std::string> titles;
    for (const auto& p : book.Pages)
        titles[p.Entry.FileName] = p.Entry.PageTitle;
    // Expected titles have character references decoded, and the tail matched by TitleStrip
    // removed, with * covering the version. A title that is only the tail is kept whole, and pages
    // without a title fall back to their file name. A manifest PageTitle is stored verbatim,
    // including its &amp; and its tail.
    const std::map<std::string, std::string> expected = {
        {"asyncio.html", "asyncio \u2014 Asynchronous I/O"},
        {"notitle.html", "<no title>"},
        {"only-tail.html", "Python 3.11.2 documentation"},  // nothing before the tail: kept
        {"none.html", "none.html"},
        {"given.html", "Kept &amp; as given \u2014 Python 3 documentation"},  // the author's text
        {"style.css", "style.css"},
    };
    EXPECT_EQ(titles, expected);
}

TEST_F(Tree, TheContentsKey) {
    Write(dir_ / "pages/toc/contents.html", "<ul><li><a href='../a.html'>A</a></li></ul>");
    Write(dir_ / "pages/a.html", "<title>A</title>");
    // A row with error text must fail with that text in the message. Every other row must succeed
    // and store the normalized Contents name, or no name when the key is absent.
    const struct {
        const char* lines;   // [book] lines after Root
        const char* stored;  // the constant's value ("" none)
        const char* error;   // part of the error ("" none)
    } cases[] = {
        {"Contents = toc/contents.html\n", "toc/contents.html", ""},
        {"Contents = ./toc/../toc/contents.html\n", "toc/contents.html", ""},
        {"", "", ""},
        {"Contents = missing.html\n", "", "missing.html, which is not one of the book's pages"},
        {"Contents =\n", "", "Contents needs a page name"},
        {"FollowLinks = sometimes\n", "", "FollowLinks is inside or outside"},
    };
    for (const auto& c : cases) {
        bv::BookInput book;
        std::string error;
        bookpack::CollectReport report;
        const bool ok = Collect(std::string("[book]\nRoot = pages\n") + c.lines + "[pages **]\n",
                                book, error, report);
        EXPECT_EQ(ok, *c.error == '\0') << c.lines << error;
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        // ContentsPageName reads the name back from the collected constants, so the ./ and ..
        // segments are already resolved there.
        EXPECT_EQ(bv::booktext::ContentsPageName(book.Constants), c.stored) << c.lines;
    }
}

// The Python manual as Debian installs it, packed by the bookpack program
// with a manifest of a few lines, then read back.
TEST(PythonManual, PacksStraightFromTheInstalledTree) {
    // The test uses the installed tree, and skips rather than fails where that tree is absent.
    const fs::path root = "/usr/share/doc/python3/html";
    if (!fs::exists(root / "contents.html"))
        GTEST_SKIP() << "python3-doc is not installed (" << root << "/contents.html is missing)";
    // Only the process id goes into the name, because this test does not use the Tree fixture.
    const fs::path dir =
        fs::temp_directory_path() / ("bv_python_manual_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write(dir / "python.bookpack",
          "[book]\nTitle = Python 3 documentation\nBookName = python3-doc\n"
          "Root = /usr/share/doc/python3/html\nContents = contents.html\n"
          "TitleStrip = \" \xe2\x80\x94 Python * documentation\"\n[pages **]\n");
    // BOOKPACK_EXE and ARCHIVE_STUB are macros naming the bookpack program and the viewer
    // executable the book is built onto. Stderr, where the warnings are checked, is captured
    // through a file in dir.
    const bvtest::RunResult run =
        bvtest::Shell(std::string(BOOKPACK_EXE) + " build " + (dir / "python.bookpack").string() +
                          " -o " + (dir / "python.book").string() + " --viewer " ARCHIVE_STUB,
                      dir.string());
    ASSERT_EQ(run.code, 0) << run.err;

    // One warning per link not followed and the count at the end; Debian links
    // the script libraries to shared copies outside the tree.
    std::size_t warnings = 0;
    // Counts every occurrence, resuming the search one byte past each match.
    for (std::size_t at = run.err.find("warning: skipped the link"); at != std::string::npos;
         at = run.err.find("warning: skipped the link", at + 1))
        ++warnings;
    EXPECT_GE(warnings, 1u) << run.err;
    EXPECT_NE(run.err.find("skipped the link _static/jquery.js: it leads outside the page folder"),
              std::string::npos)
        << run.err;
    // The closing summary must give the same number. For example, three warnings above require "3
    // symbolic link" in stderr.
    EXPECT_NE(run.err.find(std::to_string(warnings) + " symbolic link"), std::string::npos)
        << run.err;

    bv::BookArchive archive;
    bv::ProjectContext book;
    ASSERT_TRUE(archive.Open((dir / "python.book").string()) && archive.LoadBook(book))
        << archive.LastError();
    std::map<std::string, std::string> titles;
    for (const bv::PageEntry& p : book.Pages)
        titles[p.FileName] = p.PageTitle;
    // The manual has hundreds of pages, so a small count points to a walk that stopped early.
    ASSERT_GT(titles.size(), 500u);
    for (const auto& [name, title] : titles) {
        EXPECT_EQ(title.find("&#"), std::string::npos) << name << ": " << title;
        EXPECT_EQ(title.find("&lt;"), std::string::npos) << name << ": " << title;
        // A title counts as keeping the tail when it contains an em dash before "Python" and ends
        // with " documentation".
        const bool tail = title.find("\u2014 Python ") != std::string::npos && title.size() > 13 &&
                          title.ends_with(" documentation");
        EXPECT_FALSE(tail) << name << ": the common tail stayed: " << title;
    }
    EXPECT_EQ(titles["library/asyncio.html"], "asyncio \u2014 Asynchronous I/O");
    EXPECT_EQ(titles["glossary.html"], "Glossary");
    EXPECT_EQ(titles["library/asyncio-task.html"], "Coroutines and Tasks");

    // The contents page: its first level is the manual's own order (what Topics shows).
    ASSERT_EQ(bv::booktext::ContentsPageName(book.Constants), "contents.html");
    std::size_t at = 0;
    // Finds the table position of contents.html, because ReadPage takes an index rather than a
    // name.
    for (; at < book.Pages.size() && book.Pages[at].FileName != "contents.html"; ++at) {
    }
    ASSERT_LT(at, book.Pages.size());
    std::string html;
    ASSERT_TRUE(archive.ReadPage(book, at, html)) << archive.LastError();
    const std::vector<bv::booktext::ContentsEntry> tree = bv::booktext::ParseContents(html);
    std::vector<std::string> first;
    for (const auto& e : tree)
        first.push_back(e.Title);
    ASSERT_GE(first.size(), 10u);
    const std::vector<std::string> manualOrder = {
        "What\u2019s New in Python", "The Python Tutorial", "Python Setup and Usage",
        "The Python Language Reference", "The Python Standard Library"};
    // The first five top-level entries must match the manual's own order, so ParseContents must
    // keep document order rather than sort.
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 5), manualOrder);
    EXPECT_NE(std::find(first.begin(), first.end(), "Glossary"), first.end());
    // Every page the contents names is in the book, unless the installed tree
    // lacks it too (Debian leaves the changelog out).
    std::set<std::string> stored;
    for (const bv::PageEntry& p : book.Pages)
        stored.insert(p.FileName);
    std::size_t links = 0, missing = 0;
    // An explicit stack of pointers into tree walks every entry depth first. tree is not changed
    // during the walk, so the pointers stay valid.
    std::vector<const bv::booktext::ContentsEntry*> todo;
    for (const auto& e : tree)
        todo.push_back(&e);
    while (!todo.empty()) {
        const bv::booktext::ContentsEntry* e = todo.back();
        todo.pop_back();
        for (const auto& c : e->Children)
            todo.push_back(&c);
        const std::string target = bv::booktext::ResolveHref("contents.html", e->Href);
        // Empty targets and targets outside the book are not counted as links.
        if (target.empty() || bv::booktext::IsOutsideHref(target)) continue;
        ++links;
        // Drops the fragment, so a target like library/x.html#y is looked up as library/x.html.
        const std::string name = target.substr(0, target.find('#'));
        // A target absent from the book counts as missing only when the installed tree has that
        // file.
        if (!stored.count(name) && fs::exists(root / name)) ++missing;
    }
    EXPECT_GT(links, 1000u);
    EXPECT_EQ(missing, 0u);

    // The tutorial's chapters in natural order: "2." before "10.".
    EXPECT_LT(bv::booktext::NaturalCompare(titles["tutorial/interpreter.html"],
                                           titles["tutorial/stdlib.html"]),
              0)
        << titles["tutorial/interpreter.html"] << " / " << titles["tutorial/stdlib.html"];
    // A failing ASSERT returns before this line, which leaves the folder in place.
    fs::remove_all(dir);
}

}  // namespace
