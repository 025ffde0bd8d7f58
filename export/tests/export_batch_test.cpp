// The export windows' batch hooks: the skip option reaches the program before
// the first record, and the uniqueness line ends the export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "export/frm_save_xml.h"
#include "export/frm_sql.h"
#include "export/tests/fake_generator.h"
#include "platform/fake/fake_desktop_services.h"
#include "platform/fake/fake_services.h"

namespace vm::exporter {
namespace {

using platform::Answer;
using testing::CountingGenerator;

struct BatchHooksTest : ::testing::Test {
    platform::fake::FakeServices fakes;
    platform::fake::FakeDesktopServices desktop{fakes.services};
    ArticleControls main;
    CountingGenerator gen;
    // Declared after gen so that gen exists when its Get lambdas, which hold gen's address, are
    // made; each generated title then bumps gen.titles, which the hooks below read.
    MainWindowLink link = main.Link(gen.Get());
    std::filesystem::path dir;
    std::vector<std::string> calls;

    BatchHooksTest() {
        // One folder per process; each test's destructor removes it, so the tests, run one after
        // another, can share the name.
        dir = std::filesystem::temp_directory_path() / ("vm-batch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The current variant before any generation has a non-empty title, so the first pass of a
        // save already gives a record.
        main.txtTitle.text = "A";
        main.txtArticle.text = "B";
    }
    ~BatchHooksTest() override { std::filesystem::remove_all(dir); }
    BatchHooks Hooks() {
        // Each call is logged with gen.titles at that moment, so the log shows where a hook ran
        // among the generated variants: 0 means before the first record was made.
        return BatchHooks{[this](bool skip) {
                              calls.push_back(std::string("begin ") + (skip ? "skip" : "keep") +
                                              " after " + std::to_string(gen.titles));
                          },
                          [this] {
                              calls.push_back("report after " + std::to_string(gen.titles));
                              // The report returns a fixed line, so the tests can check that it
                              // reaches the window's label unchanged.
                              return std::string("Uniqueness: 3 variants, 3 distinct");
                          }};
    }
};

TEST_F(BatchHooksTest, SqlExportBeginsBeforeTheFirstRecordAndReportsAtTheEnd) {
    frmSql w(fakes.services, link);
    w.Form_Load();
    EXPECT_EQ(w.chkSkipRepeats.caption, "Skip repeated variants");
    EXPECT_FALSE(w.chkSkipRepeats.value);
    w.batch = Hooks();
    // Set after Form_Load, which leaves it off, so the begin hook must receive true and log "begin
    // skip".
    w.chkSkipRepeats.value = true;
    w.txtFileName.text = (dir / "a.sql").string();
    w.txtTableName.text = "t";
    w.txtTitleFieldName.text = "a";
    w.txtArticleFieldName.text = "b";
    // Three records, A, T1 and T2, each pass followed by an advance, so three titles have been
    // generated by the time the report runs.
    w.txtnoarticletoinsert.text = "3";
    // The window shows the line before the question is asked.
    w.refresh = [&] { calls.push_back("refresh: " + w.lblUniqueness.caption); };
    // No to the open question, so nothing is opened and the log holds only the hook and refresh
    // calls.
    fakes.messages.Queue(Answer::No);
    w.cmdSave_Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"begin skip after 0", "report after 3",
                                               "refresh: Uniqueness: 3 variants, 3 distinct"}));
    EXPECT_EQ(w.lblUniqueness.caption, "Uniqueness: 3 variants, 3 distinct");
    // The confirmation keeps its own wording; the line is the window's.
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].text,
              "File Saved as " + (dir / "a.sql").string() + "\r\nDo you want to open it?");
}

TEST_F(BatchHooksTest, FeedExportTheSame) {
    frmSaveXml w(fakes.services, link);
    w.Form_Load();
    w.batch = Hooks();
    // A fixed clock, so the feed does not depend on when the test runs.
    w.now = [] { return std::string("now"); };
    w.txtFileName.text = (dir / "f.xml").string();
    // Nothing chooses skipping here, so the begin hook receives false and logs keep.
    w.txtnoofrecord.text = "3";
    w.txturl.text = "http://x.test/";
    w.txtnoofchr.text = "10";
    w.refresh = [&] { calls.push_back("refresh: " + w.lblUniqueness.caption); };
    fakes.messages.Queue(Answer::No);
    w.cmdSave_Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"begin keep after 0", "report after 3",
                                               "refresh: Uniqueness: 3 variants, 3 distinct"}));
    EXPECT_EQ(w.lblUniqueness.caption, "Uniqueness: 3 variants, 3 distinct");
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].text,
              "File Saved as " + (dir / "f.xml").string() + "\r\nDo you want to open it?");
}

TEST_F(BatchHooksTest, StandardFeedOptionIsWrittenAndRemembered) {
    const std::string settings = (dir / "SETTINGS.INI").string();
    // Each call builds a new window on the same settings file, so what the next one shows at
    // Form_Load can only come from that file; the clock for pubDate is fixed.
    auto open = [&] {
        auto w = std::make_unique<frmSaveXml>(fakes.services, link);
        w->settingsFile = settings;
        w->rfc822Now = [] { return std::string("Fri, 11 Dec 2026 18:45:06 +0000"); };
        w->Form_Load();
        return w;
    };
    auto w = open();
    EXPECT_EQ(w->chkStandardRss.caption, "Standard RSS 2.0");
    EXPECT_FALSE(w->chkStandardRss.value);  // off until chosen
    w->chkStandardRss.value = true;
    w->txtFileName.text = (dir / "f.xml").string();
    w->txtnoofrecord.text = "2";
    w->txturl.text = "http://x.test/blog/";
    w->txtnoofchr.text = "10";
    fakes.messages.Queue(Answer::No);
    w->cmdSave_Click();
    std::ifstream in(dir / "f.xml", std::ios::binary);
    const std::string feed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // rfind from position 0 can only match at the start, so this checks that the feed begins with
    // the UTF-8 XML declaration.
    EXPECT_EQ(feed.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u) << feed;
    EXPECT_NE(feed.find("<pubDate>Fri, 11 Dec 2026 18:45:06 +0000</pubDate>"), std::string::npos);
    EXPECT_NE(feed.find("<guid isPermaLink=\"false\">"), std::string::npos);
    // The self link is the entered URL followed by the file's name.
    EXPECT_NE(feed.find("<atom:link href=\"http://x.test/blog/f.xml\" rel=\"self\""),
              std::string::npos);
    // The next opening starts with the option as it was used; turning it off is kept too.
    auto again = open();
    EXPECT_TRUE(again->chkStandardRss.value);
    again->chkStandardRss.value = false;
    again->txtFileName.text = (dir / "g.xml").string();
    again->txtnoofrecord.text = "1";
    again->txturl.text = "http://x.test/";
    again->txtnoofchr.text = "10";
    fakes.messages.Queue(Answer::No);
    again->cmdSave_Click();
    // A third window reads back the off state that the second save left.
    EXPECT_FALSE(open()->chkStandardRss.value);
}

}  // namespace
}  // namespace vm::exporter
