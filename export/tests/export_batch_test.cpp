// The export windows' batch hooks: the skip option reaches the program before
// the first record, and the uniqueness line ends the export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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
    MainWindowLink link = main.Link(gen.Get());
    std::filesystem::path dir;
    std::vector<std::string> calls;

    BatchHooksTest() {
        dir = std::filesystem::temp_directory_path() / ("vm-batch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        main.txtTitle.text = "A";
        main.txtArticle.text = "B";
    }
    ~BatchHooksTest() override { std::filesystem::remove_all(dir); }
    BatchHooks Hooks() {
        return BatchHooks{[this](bool skip) {
                              calls.push_back(std::string("begin ") + (skip ? "skip" : "keep") +
                                              " after " + std::to_string(gen.titles));
                          },
                          [this] {
                              calls.push_back("report after " + std::to_string(gen.titles));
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
    w.chkSkipRepeats.value = true;
    w.txtFileName.text = (dir / "a.sql").string();
    w.txtTableName.text = "t";
    w.txtTitleFieldName.text = "a";
    w.txtArticleFieldName.text = "b";
    w.txtnoarticletoinsert.text = "3";
    // The window shows the line before the question is asked.
    w.refresh = [&] { calls.push_back("refresh: " + w.lblUniqueness.caption); };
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
    w.now = [] { return std::string("now"); };
    w.txtFileName.text = (dir / "f.xml").string();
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

}  // namespace
}  // namespace vm::exporter
