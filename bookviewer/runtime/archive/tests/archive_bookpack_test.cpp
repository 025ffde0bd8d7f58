// bookpack end to end: a manifest and a page folder become a book whose
// base program reads itself back; list and extract; the manifest rules;
// exit codes and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bookviewer/bookpack/manifest.h"
#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/archive/tests/archive_test_writer.h"
#include "common/fileio.h"

namespace {

namespace fs = std::filesystem;

using bvtest::RunResult;

// Lets callers pass a filesystem path where bvtest::Shell takes a string.
RunResult Shell(const std::string& command, const fs::path& dir) {
    return bvtest::Shell(command, dir.string());
}

// Creates missing parent folders first, then writes text in binary mode and replaces any existing
// file; the temporary stream closes at the end of the statement.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class Bookpack : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name go into the folder name, so other processes and other
        // tests use separate folders; the removal below clears anything an earlier run left
        // behind.
        dir_ = fs::temp_directory_path() /
               ("bv_bookpack_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        Write(dir_ / "pages/index.html",
              "<html><head><title> The\n Start </title></head><body>start page</body></html>");
        // 40,000 repeated bytes give the encoder long matches, and the title placed after them
        // still becomes the page title, as the first test checks.
        Write(dir_ / "pages/chapter/one.htm", std::string(40000, 'c') + "<title>ignored</title>");
        Write(dir_ / "pages/chapter/two.html", "<p>two</p>");
        // The explicit length of 7 keeps the embedded NUL bytes that a plain C string would cut
        // off.
        Write(dir_ / "pages/img/logo.png",
              std::string("\x89PNG\0\0\xff", 7) + std::string(100, 'p'));
        Write(dir_ / "pages/notes.txt", "private notes");
        Write(dir_ / "splash.bmp", "BM" + std::string(3000, '\x10'));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the bookpack executable named by the BOOKPACK_EXE build macro with args appended.
    RunResult Pack(const std::string& args) {
        return Shell(std::string(BOOKPACK_EXE) + " " + args, dir_);
    }
    std::string P(const char* name) { return (dir_ / name).string(); }

    fs::path dir_;
};

const char* kManifest = R"(# test book
[book]
BookName = testbook
Title = "Test Book"
Root = pages
Splash = splash.bmp
ConstantsFlag = 1
WindowWidth = -1
StampYear = 2001
StartAction = "Msg('hi');\nGo"

[pages **/*.htm*]
Keywords = all

[pages chapter/*]
Listed = 0
SortKey = b

[pages img/**]
Compressed = 0

[page chapter/two.html]
PageTitle = Second
ExpandVariables = 1

[pages notes.txt]
Include = 0

[constant Author]
Value = "  Jane & Co  "
Kind = 1
)";

TEST_F(Bookpack, BuildsABookTheBaseProgramReadsBack) {
    Write(dir_ / "book.ini", kManifest);
    RunResult build =
        Pack("build " + P("book.ini") + " -o " + P("book") + " --viewer " ARCHIVE_STUB);
    ASSERT_EQ(build.code, 0) << build.err;
    EXPECT_EQ(build.err, "");

    // The book runs and finds its own archive.
    RunResult self = Shell(P("book"), dir_);
    EXPECT_EQ(self.code, 0) << self.out;
    // Sizes are the original byte counts: 40,000 + 22 for one.htm, 10 for two.html, 76 for
    // index.html and 7 + 100 = 107 for logo.png.
    EXPECT_EQ(self.out,
              "pages 4 title Test Book\npage chapter/one.htm 40022\npage chapter/two.html 10\n"
              "page index.html 76\npage img/logo.png 107\n");

    bv::BookArchive archive;
    bv::ProjectContext context;
    // Open must succeed before LoadBook; LastError gives the reason when either fails.
    ASSERT_TRUE(archive.Open(P("book")) && archive.LoadBook(context)) << archive.LastError();
    EXPECT_EQ(context.Settings.WindowWidth, -1);
    EXPECT_EQ(context.Settings.WindowHeight, 600);  // default
    EXPECT_EQ(context.Settings.StampYear, 2001);
    EXPECT_EQ(context.Settings.StartAction, "Msg('hi');\nGo");
    EXPECT_EQ(context.Trailer.InstanceName, "testbook");
    EXPECT_EQ(context.ConstantsFlag, 1);
    ASSERT_EQ(context.Constants.size(), 1u);
    EXPECT_EQ(context.Constants[0].Value, "  Jane & Co  ");
    EXPECT_EQ(context.Constants[0].Kind, 1);
    const std::vector<bv::PageEntry>& p = context.Pages;
    ASSERT_EQ(p.size(), 4u);
    // Files in the order of the first block that takes them, sorted within it.
    EXPECT_EQ(p[0].FileName, "chapter/one.htm");
    EXPECT_EQ(p[2].FileName, "index.html");
    EXPECT_EQ(p[2].PageTitle, "The Start");  // from <title>, blanks collapsed
    EXPECT_EQ(p[0].PageTitle, "ignored");
    EXPECT_EQ(p[1].PageTitle, "Second");
    EXPECT_EQ(p[3].PageTitle, "img/logo.png");  // not HTML: the file name
    EXPECT_EQ(p[2].Listed, 1);
    EXPECT_EQ(p[0].Listed, 0);
    EXPECT_EQ(p[0].SortKey, "b");
    EXPECT_EQ(p[1].Keywords, "all");
    EXPECT_EQ(p[1].ExpandVariables, 1);
    EXPECT_EQ(p[2].ExpandVariables, 0);
    EXPECT_EQ(p[3].Searchable, 0);
    EXPECT_EQ(p[3].Compressed, 0);
    EXPECT_EQ(p[2].Compressed, 1);
    // 40,000 repeated bytes need about 40,000 / 17 ≈ 2,353 matches of 18 bits, near 5,300 bytes,
    // which is under the bound of 40022 / 7 = 5,717.
    EXPECT_LT(p[0].StoredSize, 40022 / 7);  // a run packs 17 bytes into 18 bits

    // Each expected line is matched as a substring of the listing, so other lines and their order
    // are free.
    RunResult list = Pack("list " + P("book"));
    ASSERT_EQ(list.code, 0) << list.err;
    for (const char* line :
         {"Title = Test Book\n", "StartAction = \"Msg('hi');\\nGo\"\n", "[page chapter/two.html]\n",
          "# size 40022, stored ", "[constant Author]\nValue = \"  Jane & Co  \"\nKind = 1\n",
          "PageCount = 4\n",
          "# splash image: ", "# the viewer shows: \" &nbsp;Jane &amp; Co &nbsp;\"\n"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << " in\n" << list.out;

    // Extraction must give back every included page byte for byte, and the splash file unchanged.
    RunResult extract = Pack("extract " + P("book") + " " + P("out") + " --splash " + P("out.bmp"));
    ASSERT_EQ(extract.code, 0) << extract.err;
    for (const char* name : {"index.html", "chapter/one.htm", "chapter/two.html", "img/logo.png"}) {
        EXPECT_EQ(vm::fileio::ReadFile((dir_ / "out" / name).string()),
                  vm::fileio::ReadFile((dir_ / "pages" / name).string()))
            << name;
    }
    EXPECT_FALSE(fs::exists(dir_ / "out/notes.txt"));
    EXPECT_EQ(vm::fileio::ReadFile(P("out.bmp")), vm::fileio::ReadFile(P("splash.bmp")));
}

TEST_F(Bookpack, ExitCodesAndOneLineMessages) {
    Write(dir_ / "book.ini", kManifest);
    // A shell script with no archive after it, used where the "no book" message is expected.
    Write(dir_ / "plain", "#!/bin/sh\n" + std::string(200, '#') + "\n");
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    // Code 2 is a usage error, 1 a failure with a message, 0 success; the message text is only
    // checked for code 1.
    const std::vector<Case> cases = {
        {"", 2, ""},
        {"frobnicate", 2, ""},
        {"build " + P("book.ini"), 2, ""},
        {"list " + P("book.ini") + " extra", 2, ""},
        {"run " + P("book.ini"), 2, ""},
        {"--help", 0, ""},
        {"build " + P("missing.ini") + " -o " + P("b") + " --viewer " ARCHIVE_STUB, 1,
         "cannot read the manifest"},
        {"build " + P("book.ini") + " -o " + P("b") + " --viewer " + P("nothere"), 1,
         "cannot read the viewer"},
        {"list " + P("plain"), 1, "no book"},
        {"list " + P("nothing"), 1, "cannot open"},
        {"extract " + P("plain") + " " + P("x"), 1, "no book"},
    };
    for (const Case& c : cases) {
        RunResult r = Pack(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        if (c.code == 2) {
            // A usage error is one line of its own on stderr.
            EXPECT_EQ(r.err.rfind("bookpack: ", 0), 0u) << c.args << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        if (c.code == 1) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    // A built book is not a base for another book.
    ASSERT_EQ(Pack("build " + P("book.ini") + " -o " + P("b1") + " --viewer " ARCHIVE_STUB).code,
              0);
    RunResult twice = Pack("build " + P("book.ini") + " -o " + P("b2") + " --viewer " + P("b1"));
    EXPECT_EQ(twice.code, 1);
    EXPECT_NE(twice.err.find("already holds a book"), std::string::npos) << twice.err;
}

// run: the book's pages are written to a private folder (expanded where
// marked), the named page runs as a script with messages and questions on
// the console, and the folder is gone afterwards; a failing command or a
// missing script ends with 1.
TEST_F(Bookpack, RunsABooksScriptOnTheConsole) {
    // Set gives n = 42. The Go at the end runs only if the IfEqual branch does not reach Stop(),
    // so the two answers below decide whether navigation is printed.
    Write(dir_ / "pages/hello.scr",
          "Set('n',6*7)\n"
          "Ask('a','Carry on with [n]?',4)\n"
          "IfEqual('[a]','7')\n"
          "  Stop()\n"
          "EndIf()\n"
          "Message('[n] by [Author] in [Title]')\n"
          "Go('index.html')\n");
    Write(dir_ / "pages/bad.scr", "Message('before')\nNoSuchCommand(1)\nMessage('after')\n");
    // Appends a block so the .scr files are matched and packed into the book.
    Write(dir_ / "book.ini", std::string(kManifest) + "\n[pages *.scr]\n");
    ASSERT_EQ(Pack("build " + P("book.ini") + " -o " + P("book") + " --viewer " ARCHIVE_STUB).code,
              0);
    const fs::path area = dir_ / "area";
    fs::create_directories(area);
    // printf turns the literal backslash-n in answers into newlines on the script's standard
    // input, and TMPDIR points the private run folder into area, which is checked at the end.
    auto run = [&](const std::string& args, const std::string& answers) {
        return Shell("printf '" + answers + "' | TMPDIR=" + area.string() + " " + BOOKPACK_EXE +
                         " run " + P("book") + " " + args,
                     dir_);
    };

    RunResult yes = run("hello.scr", "y\\n");
    EXPECT_EQ(yes.code, 0) << yes.err;
    EXPECT_NE(yes.out.find("[Test Book] Carry on with 42?"), std::string::npos) << yes.out;
    // The Kind 1 constant was converted to markup when the book was loaded.
    EXPECT_NE(yes.out.find("[Test Book] 42 by  &nbsp;Jane &amp; Co &nbsp; in Test Book"),
              std::string::npos)
        << yes.out;
    EXPECT_NE(yes.out.find("-> navigate "), std::string::npos) << yes.out;

    RunResult no = run("hello.scr", "n\\n");
    EXPECT_EQ(no.code, 0) << no.err;
    EXPECT_EQ(no.out.find("navigate"), std::string::npos) << no.out;

    // Output before the unknown command is printed and the failing command is echoed, but nothing
    // after it runs.
    RunResult bad = run("bad.scr", "");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find("before"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("NoSuchCommand(1)"), std::string::npos) << bad.out;
    EXPECT_EQ(bad.out.find("after"), std::string::npos) << bad.out;

    EXPECT_EQ(run("missing.scr", "").code, 1);
    // As the expected output shows, an argument starting with !! is run as action text rather than
    // looked up as a page name.
    RunResult action = run("\"!!Message('action [Title]')\"", "");
    EXPECT_EQ(action.code, 0) << action.err;
    EXPECT_NE(action.out.find("[Test Book] action Test Book"), std::string::npos) << action.out;
    EXPECT_TRUE(fs::is_empty(area)) << "the run left files in the temporary folder";
}

// Errors are matched by prefix, so each message may carry more text after the part checked here.
TEST(BookpackManifest, ParseErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"Title = x\n", "line 1: a key outside any block"},
        {"[book]\nTitel = x\n", "line 2: unknown book setting Titel"},
        {"[book]\nWindowWidth = wide\n", "line 2: WindowWidth needs a number"},
        {"[book]\n\n# c\nPageCount = 3\n", "line 4: PageCount is counted"},
        {"[pages *.html]\nListed = yes\n", "line 2: Listed needs a number"},
        {"[pages *.html]\nColour = 1\n", "line 2: unknown page key Colour"},
        {"[pages]\n", "line 1: [pages] needs a file pattern"},
        {"[shelf]\n", "line 1: unknown block [shelf]"},
        {"[book\n", "line 1: a block header must end"},
        {"[constant A]\n[constant A]\n", "line 2: constant A given twice"},
        {"[book]\nTitle = \"bad \\q\"\n", "line 2: unknown escape"},
        {"[book]\nCompression = max\n", "line 2: Compression is"},
    };
    for (const Case& c : cases) {
        bookpack::Manifest m;
        std::string error;
        EXPECT_FALSE(bookpack::ParseManifest(c.text, ".", m, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
    }
    // 0xFFFFFFFF is accepted and stored as the int32 value -1, and an empty Title is allowed.
    bookpack::Manifest m;
    std::string error;
    ASSERT_TRUE(
        bookpack::ParseManifest("[book]\nPageColour1 = 0xFFFFFFFF\nTitle =\n", ".", m, error))
        << error;
    EXPECT_EQ(m.Settings.PageColour1, -1);
    EXPECT_EQ(m.Settings.Title, "");
}

TEST(BookpackManifest, GlobRules) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    const std::vector<Case> cases = {
        {"*.html", "a.html", true},
        {"*.html", "d/a.html", false},
        {"**/*.html", "a.html", true},
        {"**/*.html", "d/e/a.html", true},
        {"**", "d/e/a.png", true},
        {"d/*", "d/a", true},
        {"d/*", "d/e/a", false},
        {"d/**", "d/e/a", true},
        {"?.htm", "a.htm", true},
        {"?.htm", "ab.htm", false},
        {"a?b", "a/b", false},
        {"index.html", "index.html", true},
        {"index.html", "index.htm", false},
        {"**.png", "x/y.png", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bookpack::GlobMatch(c.pattern, c.path), c.match) << c.pattern << " " << c.path;
}

TEST(BookpackManifest, QuotedValuesRoundTrip) {
    // The cases cover an empty string, a leading blank, quotes, a backslash and control
    // characters, each of which must come back unchanged through QuoteValue and the parser.
    for (const std::string& v : {std::string(""), std::string("plain text"), std::string(" lead"),
                                 std::string("a\"b\\c\nd\te\r")}) {
        bookpack::Manifest m;
        std::string error;
        ASSERT_TRUE(bookpack::ParseManifest("[book]\nNotice = " + bookpack::QuoteValue(v) + "\n",
                                            ".", m, error))
            << error;
        EXPECT_EQ(m.Settings.Notice, v);
    }
}

// Remember = 0 in [book] is stored as the constant the viewer reads; a
// constant of that name given by the author is kept as it is.
TEST(BookpackManifest, RememberSwitchBecomesAConstant) {
    // Only Remember = 0 adds the constant; Remember = 1 or no key adds nothing, and a non-numeric
    // value fails to parse.
    const struct {
        const char* manifest;
        const char* value;  // ViewerMemory's value (nullptr: no such constant)
        bool ok;
    } cases[] = {
        {"[book]\nRoot = .\n", nullptr, true},
        {"[book]\nRoot = .\nRemember = 1\n", nullptr, true},
        {"[book]\nRoot = .\nRemember = 0\n", "0", true},
        {"[book]\nRoot = .\nRemember = 0\n[constant ViewerMemory]\nValue = 00\n", "00", true},
        {"[book]\nRemember = maybe\n", nullptr, false},
    };
    for (const auto& c : cases) {
        bookpack::Manifest m;
        std::string error;
        ASSERT_EQ(bookpack::ParseManifest(c.manifest, ".", m, error), c.ok) << c.manifest << error;
        if (!c.ok) continue;
        // With the parsed rules cleared, CollectBook has only the book block and constants to work
        // from; its result is not checked, only the constants it yields.
        m.Rules.clear();
        bv::BookInput book;
        bookpack::CollectBook(m, book, error);
        const bv::BookConstant* found = nullptr;
        for (const bv::BookConstant& k : book.Constants)
            if (k.Name == bookpack::kRememberConstant) found = &k;
        if (c.value == nullptr) {
            EXPECT_EQ(found, nullptr) << c.manifest;
        } else {
            ASSERT_NE(found, nullptr) << c.manifest;
            EXPECT_EQ(found->Value, c.value);
        }
    }
}

}  // namespace
