// bookpack import end to end: an EPUB book and a CHM help file become books;
// bookpack list shows their titles, pages and keywords, the contents page
// comes out as the book's contents, and the viewer's search finds the pages
// by their words and keywords. Errors are one "bookpack:" line and leave no
// book and no work folder behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/search.h"

namespace {

namespace fs = std::filesystem;

// code stays -1 when popen fails or the command did not exit normally.
struct RunResult {
    int code = -1;
    std::string out;  // stdout and stderr together
};

RunResult RunCommand(const std::string& command, const fs::path& tmp) {
    RunResult r;
    // TMPDIR points bookpack's work folder at tmp, which the tests then check is empty. Paths are
    // wrapped in single quotes, so they must not contain one.
    const std::string full = "TMPDIR='" + tmp.string() + "' " + command + " 2>&1";
    FILE* p = ::popen(full.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    // All output is read until end of file before pclose waits, so the child never blocks on a
    // full pipe.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

void WriteZip(const fs::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    // A fatal assertion in this void helper returns only from the helper. The test goes on and
    // fails at the later checks.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries)
        ASSERT_GE(zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0),
                               ZIP_FL_ENC_UTF_8),
                  0);
    ASSERT_EQ(zip_close(z), 0);
}

// title and body go in unescaped, so callers pass plain markup.
std::string Xhtml(const std::string& title, const std::string& body) {
    return R"(<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>)" +
           title + "</title></head><body>" + body + "</body></html>";
}

class BookpackImport : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is named after the process and the test so concurrent runs and separate tests
        // do not collide. It is removed first in case a crashed run left it behind.
        dir_ = fs::temp_directory_path() /
               ("bv_import_e2e_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Each command runs with TMPDIR set to this test's tmp folder.
    RunResult Bookpack(const std::string& args) {
        return RunCommand(std::string(BOOKPACK_EXE) + " " + args, dir_ / "tmp");
    }
    RunResult Import(const fs::path& file, const fs::path& book) {
        return Bookpack("import '" + file.string() + "' -o '" + book.string() + "' --viewer " +
                        ARCHIVE_STUB);
    }

    // Loads the book, writes its pages into a folder and runs the viewer's
    // search on them: the result titles in order.
    std::vector<std::string> Search(const fs::path& book, const std::string& query) {
        bv::BookArchive archive;
        bv::ProjectContext context;
        // Each page is extracted by index into a folder named after the book, so two books
        // searched in one test do not mix.
        bv::SetMarkupConversion(nullptr);
        // EXPECT rather than ASSERT lets a failed load return no titles, and the caller's
        // comparison then shows the mismatch.
        EXPECT_TRUE(archive.Open(book.string()) && archive.LoadBook(context))
            << archive.LastError();
        const std::string folder = (dir_ / ("pages-" + book.filename().string())).string() + "/";
        fs::create_directories(folder);
        for (std::size_t i = 0; i < context.Pages.size(); ++i)
            EXPECT_TRUE(archive.ExtractPage(context, i, folder)) << archive.LastError();
        std::vector<std::string> titles;
        for (const auto& item : bv::viewer::SearchPages(context.Pages, folder, query, false))
            titles.push_back(item.PageTitle);
        return titles;
    }

    fs::path dir_;
};

TEST_F(BookpackImport, EpubBookListsAndSearches) {
    const fs::path epub = dir_ / "garden.epub";
    // The spine lists b before a, the reverse of the manifest, so the listed order shows that
    // spine order is used. The pages' own <title>s are "a" and "b", while the contents labels are
    // "Sowing" and "Harvest".
    WriteZip(
        epub,
        {{"mimetype", "application/epub+zip"},
         {"META-INF/container.xml",
          R"(<container xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile full-path="OPS/book.opf"/></rootfiles></container>)"},
         {"OPS/book.opf",
          R"(<package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">)"
          R"(<dc:title>Kitchen Garden</dc:title><dc:creator>Ann Gardener</dc:creator><dc:language>en</dc:language></metadata>)"
          R"(<manifest><item id="nav" href="nav.xhtml" properties="nav" media-type="application/xhtml+xml"/>)"
          R"(<item id="a" href="a.xhtml" media-type="application/xhtml+xml"/><item id="b" href="b.xhtml" media-type="application/xhtml+xml"/></manifest>)"
          R"(<spine><itemref idref="b"/><itemref idref="a"/></spine></package>)"},
         {"OPS/nav.xhtml",
          R"(<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><body><nav epub:type="toc"><ol>)"
          R"(<li><a href="b.xhtml">Sowing</a></li><li><a href="a.xhtml">Harvest</a></li></ol></nav></body></html>)"},
         {"OPS/a.xhtml", Xhtml("a", "<p>Pumpkins and rhubarb are harvested in autumn.</p>")},
         {"OPS/b.xhtml", Xhtml("b", "<p>Parsnip seeds are sown in spring.</p>")}});
    const fs::path book = dir_ / "garden";
    const RunResult r = Import(epub, book);
    ASSERT_EQ(r.code, 0) << r.out;
    // The two entries come from the nav document's list.
    EXPECT_NE(r.out.find("2 contents entries"), std::string::npos) << r.out;

    const RunResult list = Bookpack("list '" + book.string() + "'");
    ASSERT_EQ(list.code, 0) << list.out;
    EXPECT_NE(list.out.find("Title = Kitchen Garden"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("[page OPS/b.xhtml]"), std::string::npos);
    // The listed title is the contents label, not the page's <title>.
    EXPECT_NE(list.out.find("PageTitle = Sowing"), std::string::npos);
    EXPECT_NE(list.out.find("[constant Author]\nValue = Ann Gardener"), std::string::npos);
    EXPECT_NE(list.out.find("[constant Language]\nValue = en"), std::string::npos);
    // The spine order is the stored order: b before a, both after the contents page.
    const std::size_t contents = list.out.find("[page index.html]");
    const std::size_t b = list.out.find("[page OPS/b.xhtml]"),
                      a = list.out.find("[page OPS/a.xhtml]");
    EXPECT_TRUE(contents < b && b < a) << list.out;

    // Search reports the contents label as the page title.
    EXPECT_EQ(Search(book, "parsnip"), std::vector<std::string>{"Sowing"});
    EXPECT_EQ(Search(book, "rhubarb"), std::vector<std::string>{"Harvest"});
    // The contents page links the pages in order.
    const RunResult extract =
        Bookpack("extract '" + book.string() + "' '" + (dir_ / "out").string() + "'");
    ASSERT_EQ(extract.code, 0) << extract.out;
    std::ifstream in(dir_ / "out/index.html");
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    // The contents page sits at the top, so its links have no "../" and keep the spine order.
    EXPECT_LT(page.find("href=\"OPS/b.xhtml\""), page.find("href=\"OPS/a.xhtml\"")) << page;
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "the work folder is left behind";
}

TEST_F(BookpackImport, ChmBookListsAndSearchesKeywords) {
    // The CHM file is built with chmcmd, so the test is skipped when that tool is missing.
    if (std::system("command -v chmcmd >/dev/null 2>&1") != 0)
        GTEST_SKIP()
            << "chmcmd (Debian package fp-utils) is not installed; no CHM file can be made";
    const fs::path project = dir_ / "project";
    Write(project / "index.html",
          "<html><head><title>Start</title></head><body><p>Welcome to the shed.</p></body></html>");
    Write(project / "tools/spade.html",
          "<html><head><title>The spade</title></head><body><p>Digging deep.</p></body></html>");
    Write(
        project / "toc.hhc",
        R"(<HTML><BODY><UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Start"><param name="Local" value="index.html"></OBJECT>)"
        R"(<UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Spades"><param name="Local" value="tools/spade.html"></OBJECT></UL></UL></BODY></HTML>)");
    Write(
        project / "index.hhk",
        R"(<HTML><BODY><UL><LI><OBJECT type="text/sitemap"><param name="Name" value="shovel"><param name="Local" value="tools/spade.html"></OBJECT></UL></BODY></HTML>)");
    // The test expects the project's Language line to be listed as "en-US" (checked below).
    Write(project / "help.hhp",
          "[OPTIONS]\nCompiled file=shed.chm\nContents file=toc.hhc\nIndex file=index.hhk\nDefault "
          "topic=index.html\n"
          "Title=Garden Shed\nLanguage=0x409 English (United "
          "States)\n\n[FILES]\nindex.html\ntools/spade.html\n");
    ASSERT_EQ(std::system(("cd '" + project.string() +
                           "' && chmcmd --no-html-scan help.hhp >/dev/null 2>&1")
                              .c_str()),
              0);
    const fs::path book = dir_ / "shed";
    const RunResult r = Import(project / "shed.chm", book);
    ASSERT_EQ(r.code, 0) << r.out;
    const RunResult list = Bookpack("list '" + book.string() + "'");
    EXPECT_NE(list.out.find("Title = Garden Shed"), std::string::npos) << list.out;
    // "Spades" comes from the contents file, while the page's own <title> is "The spade".
    EXPECT_NE(list.out.find("PageTitle = Spades"), std::string::npos) << list.out;
    // The keyword comes from the index file.
    EXPECT_NE(list.out.find("Keywords = shovel"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("[constant Language]\nValue = en-US"), std::string::npos) << list.out;
    // index.html is taken by the help file, so the contents page has its own name.
    EXPECT_NE(list.out.find("[page contents.html]"), std::string::npos) << list.out;
    // "shovel" appears only among the keywords, not in any page's text.
    EXPECT_EQ(Search(book, "shovel"), std::vector<std::string>{"Spades"});
    // Only the start page's text holds "shed"; the book title "Garden Shed" is not a page.
    EXPECT_EQ(Search(book, "shed"), std::vector<std::string>{"Start"});
}

TEST_F(BookpackImport, FailuresLeaveNoBookAndNoWorkFolder) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* error;
    };
    // The first case has a ".." entry and is stopped before anything is written outside. The
    // second lacks the container file that names the package.
    const std::vector<Case> cases = {
        {"an entry with ..",
         {{"META-INF/container.xml", "<container/>"}, {"../../evil.html", "x"}},
         "\"..\" component"},
        {"no package",
         {{"mimetype", "application/epub+zip"}, {"a.html", "x"}},
         "no META-INF/container.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path epub = dir_ / "bad.epub";
        // Each case overwrites the same file, since WriteZip truncates.
        WriteZip(epub, c.entries);
        const RunResult r = Import(epub, dir_ / "bad-book");
        EXPECT_EQ(r.code, 1);
        // rfind with position 0 tests for the prefix, so the message must start the output.
        EXPECT_EQ(r.out.rfind("bookpack: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
        // Exactly one newline means the failure is reported as a single line.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        // A failed import must leave neither the book nor a stray file outside the test folder.
        EXPECT_FALSE(fs::exists(dir_ / "bad-book"));
        EXPECT_FALSE(fs::exists(dir_ / "evil.html"));
        EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "the work folder is left behind";
    }
}

}  // namespace
