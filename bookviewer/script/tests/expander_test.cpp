#include "bookviewer/script/expander.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bookviewer/script/fake_host.h"
#include "bookviewer/script/variables.h"

namespace bv::script {
namespace {

namespace fs = std::filesystem;

class ExpanderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context.Settings.Title = "My Book";
        context.Settings.BookName = "mybook";
        context.Settings.StampYear = 2001;
        context.ConstantsFlag = 1;
        // Intro refers to Author, which comes later in the list, so it is expanded.
        context.Constants.push_back({"Intro", "", "by [Author]", 0, 0});
        context.Constants.push_back({"Author", "", "Ann", 0, 0});
    }
    ProjectContext context;
    FakeHost host;
    TextExpander expander{context, host};
};

TEST_F(ExpanderTest, VariableNamingRules) {
    const struct {
        const char* name;
        bool ok;
        const char* reason;  // part of the refusal text
    } cases[] = {
        {"abc1", true, ""},
        {"ABC", true, ""},
        {"", false, "must not be empty"},
        {"1abc", false, "must not start with a digit"},
        {"a_b", false, "only the letters"},
        {"a b", false, "only the letters"},
        {"Title", false, "reserved word"},
        {"LBracket", false, "reserved word"},
        {"True", false, "reserved word"},
        {"Author", false, "constant of the book"},
    };
    for (const auto& c : cases) {
        const std::string r = SetVariable(context, c.name, "v");
        EXPECT_EQ(r.empty(), c.ok) << c.name << ": " << r;
        EXPECT_NE(r.find(c.reason), std::string::npos) << c.name << ": " << r;
        EXPECT_EQ(context.Variables.count(c.name), c.ok ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(ReservedWords().size(), 56u);
    for (std::string_view b : BuiltinVariableNames())
        EXPECT_TRUE(IsReservedWord(b)) << b;
}

TEST_F(ExpanderTest, TrimmingAndTextsWithoutReferences) {
    EXPECT_EQ(expander.Expand("   "), "   ");
    EXPECT_EQ(expander.Expand("  plain text "), "plain text");
    EXPECT_EQ(expander.Expand(" only [ open "), "only [ open");
    EXPECT_EQ(expander.Expand("[undefined] stays"), "[undefined] stays");
    EXPECT_EQ(expander.ExpandKeepingBlanks("  [Title]  "), "  My Book  ");
}

TEST_F(ExpanderTest, ReplacementOrder) {
    ASSERT_EQ(SetVariable(context, "greet", "Hello [Title]"), "");
    ASSERT_EQ(SetVariable(context, "later", "x"), "");
    ASSERT_EQ(SetVariable(context, "early", "[later]"), "");  // user vars in map order
    // a user variable value referring to a built-in and a constant is expanded
    EXPECT_EQ(expander.Expand("[greet], [Intro]"), "Hello My Book, by Ann");
    // "early" comes before "later" in the map, so its inserted reference is expanded
    EXPECT_EQ(expander.Expand("[early]"), "x");
    // escapes come last, so they produce delimiters that are not expanded again
    EXPECT_EQ(expander.Expand("[LBracket]Title[RBracket]"), "[Title]");
    // a constant whose value names an earlier constant keeps the reference
    context.Constants.push_back({"Back", "", "[Intro]", 0, 0});
    EXPECT_EQ(expander.Expand("[Back]"), "[Intro]");
    // every occurrence at once, case-sensitive
    EXPECT_EQ(expander.Expand("[Title]/[Title]/[title]"), "My Book/My Book/[title]");
}

TEST_F(ExpanderTest, BuiltinValues) {
    host.window = {10, 20, 300, 200};
    host.url = "file:///tmp/book/a.htm";
    EXPECT_EQ(expander.Expand("[Viewer]|[StampYear]|[ConstantsFlag]|[Year]-[Month]-[Second]"),
              "BookViewer|2001|1|2024-5-9");
    EXPECT_EQ(expander.Expand("[WindowLeft],[WindowTop],[WindowWidth],[WindowHeight]"),
              "10,20,300,200");
    EXPECT_EQ(expander.Expand("[ViewWidth]x[ViewHeight] [ScreenWidth]x[ScreenHeight]"),
              "0x0 1024x768");
    EXPECT_EQ(expander.Expand("[BookDir] [BookDrive] [AppDir] [ExePath] [Url]"),
              "/tmp/book / /opt/viewer /opt/viewer/bookviewer file:///tmp/book/a.htm");
    EXPECT_EQ(expander.Expand("[WinDir] [SysDir] [ResourceBase] [ResourceName]"),
              "/usr /usr/bin res deco.png");
    EXPECT_EQ(expander.Expand("a[Quote]b[Tab]c"), "a'b\tc");
}

TEST_F(ExpanderTest, TimeChangesButFoldersAreTakenOnce) {
    EXPECT_EQ(expander.Expand("[Second] [BookDir]"), "9 /tmp/book");
    host.now.second = 10;
    host.extractionFolder = "/elsewhere/";
    EXPECT_EQ(expander.Expand("[Second] [BookDir]"), "10 /tmp/book");
}

TEST_F(ExpanderTest, FileModeAndPageFiles) {
    const fs::path dir =
        fs::temp_directory_path() / ("bvscript_expand_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string withRefs = (dir / "a.htm").string();
    const std::string without = (dir / "b.htm").string();
    const std::string empty = (dir / "c.htm").string();
    std::ofstream(withRefs, std::ios::binary) << "  <p>{[Title]} [Title] {[Intro]}</p>\n"
                                              << std::string(1, '\0') << "\n";
    std::ofstream(without, std::ios::binary) << "<p>[Title] {only} </p>\n";
    std::ofstream(empty, std::ios::binary);
    // A real image's first bytes: zero bytes, no references.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 33);
    const std::string image = (dir / "d.png").string();
    std::ofstream(image, std::ios::binary) << png;
    const auto before = fs::last_write_time(without);
    const auto imageBefore = fs::last_write_time(image);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    EXPECT_TRUE(expander.ExpandFile(withRefs));
    EXPECT_TRUE(expander.ExpandFile(without));
    EXPECT_TRUE(expander.ExpandFile(empty));
    EXPECT_FALSE(expander.ExpandFile((dir / "missing.htm").string()));
    EXPECT_TRUE(expander.ExpandFile(image));

    std::ifstream in(withRefs, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // normal-form references stay in pages; blanks at the ends are kept
    EXPECT_EQ(text, "  <p>My Book [Title] by [Author]</p>\n \n");
    EXPECT_EQ(fs::last_write_time(without), before);
    EXPECT_EQ(fs::file_size(empty), 0u);
    std::ifstream img(image, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(img)), std::istreambuf_iterator<char>()),
              png)
        << "an image without references keeps its zero bytes";
    EXPECT_EQ(fs::last_write_time(image), imageBefore);
    fs::remove_all(dir);
}

TEST(ToMarkup, ThirteenReplacements) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a & b <c> \"d\"", "a &amp; b &lt;c&gt; &quot;d&quot;"},
        {"one\r\ntwo\nthree\rfour", "one<br>two<br>three<br>four"},
        {"a  b", "a &nbsp;b"},
        {"a    b", "a &nbsp; &nbsp;b"},
        {"x\n y", "x<br>&nbsp;y"},
        {"end  \nnext", "end<br>next"},
        {"\tx", "&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToMarkup(c.in), c.out) << c.in;

    // Repeated replacements run until nothing changes, however long the run:
    // every blank made of tabs before a line end goes.
    for (const int tabs : {1, 16, 17, 40, 5000}) {
        const std::string in = "x" + std::string(static_cast<std::size_t>(tabs), '\t') + "\ny";
        EXPECT_EQ(ToMarkup(in), "x<br>y") << tabs << " tabs";
    }
    // A blank after the tabs stops the removal of their spaces (the later
    // replacement takes only the blank).
    EXPECT_EQ(ToMarkup("a\t\t \nb"), "a&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<br>b");
}

}  // namespace
}  // namespace bv::script
