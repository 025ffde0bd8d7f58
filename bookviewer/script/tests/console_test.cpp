/*
 * Tests the headless script runner end to end: a book is packed with the archive writer, reopened
 * and loaded, its pages extracted, and its start action run through RunScriptConsole with canned
 * answers on an input stream and the output captured in a string stream. Further tests check a
 * script file stopped by a command limit, an inline action, the exit codes 0, 1 and 2, the console
 * host's outside-address test, and command-line splitting and spawning.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/archive/archive_writer.h"
#include "bookviewer/script/console_host.h"
#include "bookviewer/script/console_run.h"
#include "bookviewer/script/expander.h"

namespace bv::script {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, since the failed stream yields an empty
// iterator range.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ConsoleRunTest : public ::testing::Test {
  protected:
    // Each test gets a folder named after the process id and test name, wiped first so files left
    // by an interrupted run cannot change the results; pages/ receives the extracted book pages.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("bvconsole_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "pages");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A book packed with the archive writer, loaded back with the reader (with
// the markup conversion installed), its pages written out, then its start
// action run headless: a script that loops, asks, reads a constant and
// navigates; the expanded page carries the book's title and constant.
TEST_F(ConsoleRunTest, RunsAPackedBooksStartScript) {
    BookInput book;
    book.Settings.BookName = "sample";
    book.Settings.Title = "Sample & Co";
    book.Settings.StartAction = "!:start.scr";
    book.InstanceName = "sample-test";
    book.Constants.push_back({"Motto", "", "a <b>\nc", 0, 1});  // kind 1: converted to markup
    BookPageInput page;
    page.Entry.FileName = "page.htm";
    page.Entry.ExpandVariables = 1;
    page.Content = "<h1>{[Title]}</h1><p>{[Motto]}</p>";
    book.Pages.push_back(page);
    BookPageInput script;
    script.Entry.FileName = "start.scr";
    // The script page is marked compressed, so the run only works if extraction gives its text
    // back unchanged.
    script.Entry.Compressed = 1;
    // Traced with the answer "y": the loop ends with n at 3, so the question reads "Go on 3?"; the
    // answer is not 7, so Stop is skipped; Message prints the Motto, Go navigates, and the
    // eleventh line fails as an unknown command.
    script.Content =
        "Set('n',0)\n"
        "Repeat()\n"
        "  Set('n',[n]+1)\n"
        "Until([n]=3)\n"
        "Ask('a','Go on [n]?',4)\n"
        "IfEqual('[a]','7')\n"
        "  Stop()\n"
        "EndIf()\n"
        "Message('[Motto]')\n"
        "Go('page.htm')\n"
        "Nonsense()\n";
    book.Pages.push_back(script);
    std::string bytes, error;
    ASSERT_TRUE(BuildArchive(book, 0, bytes, &error)) << error;
    const fs::path file = dir / "book.bin";
    std::ofstream(file, std::ios::binary) << bytes;

    // The conversion is installed only around LoadBook, so the kind-1 constant is turned into
    // markup at load time, then reset so later tests see no conversion.
    SetMarkupConversion(&ToMarkup);
    BookArchive archive;
    ProjectContext context;
    ASSERT_TRUE(archive.Open(file.string()));
    ASSERT_TRUE(archive.LoadBook(context)) << archive.LastError();
    SetMarkupConversion(nullptr);
    EXPECT_EQ(context.Constants[0].Value, "a &lt;b&gt;<br>c");
    // The folder ends in a slash; the navigation and page paths checked below are built by
    // appending a file name to it.
    const std::string folder = (dir / "pages").string() + "/";
    for (std::size_t i = 0; i < context.Pages.size(); ++i)
        ASSERT_TRUE(archive.ExtractPage(context, i, folder)) << archive.LastError();

    std::istringstream answers("y\n");
    std::ostringstream out;
    ConsoleRun run;
    run.context = &context;
    run.extractionFolder = folder;
    // With expansion on, page.htm is rewritten on disk with the book's values, checked after the
    // run.
    run.expandPages = true;
    run.action = context.Settings.StartAction;
    run.in = &answers;
    run.out = &out;
    EXPECT_EQ(RunScriptConsole(run), 1);  // the last line is an unknown command
    const std::string printed = out.str();
    // Shown texts are printed behind the book's title in brackets, with the title's "&" left raw.
    EXPECT_NE(printed.find("[Sample & Co] Go on 3?"), std::string::npos) << printed;
    EXPECT_NE(printed.find("[Sample & Co] a &lt;b&gt;<br>c"), std::string::npos) << printed;
    EXPECT_NE(printed.find("-> navigate " + folder + "page.htm"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Error in line 11 of the script start.scr:\nUnknown command: "
                           "Nonsense()"),
              std::string::npos)
        << printed;
    // The braces of "{[Title]}" go with the reference, and the constant keeps the markup made at
    // load.
    EXPECT_EQ(ReadAll(dir / "pages" / "page.htm"), "<h1>Sample & Co</h1><p>a &lt;b&gt;<br>c</p>");

    // answering No stops the script before anything else happens
    std::istringstream no("no\n");
    std::ostringstream out2;
    run.in = &no;
    run.out = &out2;
    // Expansion is off for the second run because the page was already expanded by the first.
    run.expandPages = false;
    // A script ended by Stop returns 0, not the error code of the first run.
    EXPECT_EQ(RunScriptConsole(run), 0);
    EXPECT_EQ(out2.str().find("navigate"), std::string::npos) << out2.str();
}

TEST_F(ConsoleRunTest, ScriptFilesActionsAndLimits) {
    const fs::path script = dir / "loop.scr";
    std::ofstream(script) << "While(1)\nEndWhile()\n";
    std::istringstream in;
    std::ostringstream out;
    ConsoleRun run;
    run.scriptPath = script.string();
    // The endless loop is cut after 50 commands, which counts as a failed run and returns 1.
    run.commandLimit = 50;
    run.in = &in;
    run.out = &out;
    EXPECT_EQ(RunScriptConsole(run), 1);
    EXPECT_NE(out.str().find("The run was stopped after 50 commands."), std::string::npos);

    ConsoleRun action;
    std::ostringstream out2;
    // An inline action separates commands with "!!"; without a book the printed prefix is
    // "[BookViewer]".
    action.action = "!!Set('x','1')!!Message('x is [x]')";
    action.in = &in;
    action.out = &out2;
    EXPECT_EQ(RunScriptConsole(action), 0);
    EXPECT_EQ(out2.str(), "[BookViewer] x is 1\n");
    // A default run, with no script, action or streams, returns 2.
    EXPECT_EQ(RunScriptConsole(ConsoleRun{}), 2);
}

// The console runner and the viewer take the same addresses for outside ones
// (the viewer's side is checked in its own tests with the same table).
TEST(ConsoleHostAddresses, SameOutsideAddressesAsTheViewer) {
    std::istringstream in;
    std::ostringstream out;
    // The host takes the input stream, the output stream and a folder path ending in a slash.
    ConsoleHost host(in, out, fs::temp_directory_path().string() + "/");
    const struct {
        const char* address;
        bool outside;
    } cases[] = {{"http://x.org", true}, {"HTTPS://x.org", true}, {"ftp:", true},
                 {"ftps://x/", true},    {"news:comp", true},     {"mailto:a@b", false},
                 {"file:///tmp/a.html", false}, {"pages/a.htm", false}};
    for (const auto& c : cases)
        EXPECT_EQ(host.IsOutsideAddress(c.address), c.outside) << c.address;
}

TEST(CommandLine, SplitsAtBlanksWithQuotes) {
    // Runs of blanks separate words, quotes keep blanks inside a word, "" gives an empty word, and
    // a quote in the middle of a word joins both parts.
    EXPECT_EQ(SplitCommandLine("prog  a \"b c\" \"\" d\"e f\""),
              (std::vector<std::string>{"prog", "a", "b c", "", "de f"}));
    // A missing folder, an unknown program name and a program found on the search path each give a
    // different code.
    EXPECT_EQ(SpawnCommandLine("/nonexistent/dir/prog"), 3);
    EXPECT_EQ(SpawnCommandLine("no-such-program-here-xyz"), 2);
    EXPECT_EQ(SpawnCommandLine("true"), 33);
}

}  // namespace
}  // namespace bv::script
