/*
 * Drives the SQL and feed export windows through their save and browse handlers against fake
 * services. The fixture links the main window's text boxes to a counting generator, so the current
 * variant starts as A/B and each advance yields T1, T2 and so on. Tests fill the window's fields,
 * queue the answer to the closing question and call cmdSave_Click. They then check the file's
 * bytes, the messages shown, what the fake shell opened and whether the window closed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/frm_save_xml.h"
#include "export/frm_sql.h"
#include "export/tests/fake_generator.h"
#include "platform/fake/fake_desktop_services.h"
#include "platform/fake/fake_services.h"

namespace vm::exporter {
namespace {

using platform::Answer;
using testing::CountingGenerator;

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct ExportFixture : ::testing::Test {
    platform::fake::FakeServices fakes;
    platform::fake::FakeDesktopServices desktop{fakes.services};
    ArticleControls main;
    CountingGenerator gen;
    MainWindowLink link = main.Link(gen.Get());
    std::filesystem::path dir;

    ExportFixture() {
        // The test's name is part of the folder, so no two tests of one process share it.
        dir = std::filesystem::temp_directory_path() /
              ("vm-export-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        main.txtTitle.text = "A";
        main.txtArticle.text = "B";
        // The SQL window's last browsed name lives outside the window and outlives it; clearing it
        // keeps one test's browse from reaching the next.
        sSqlFileName.clear();
    }
    ~ExportFixture() override { std::filesystem::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
};

using SqlWindow = ExportFixture;

TEST_F(SqlWindow, CreateWritesAsksAndOpensOnYes) {
    frmSql w(fakes.services, link);
    w.Form_Load();
    EXPECT_EQ(w.txtnoarticletoinsert.text, "10");
    w.txtFileName.text = Path("out.sql");
    w.txtTableName.text = "t";
    w.txtTitleFieldName.text = "ti";
    w.txtArticleFieldName.text = "\"body\"";
    w.txtnoarticletoinsert.text = "2.5";  // rounds to 2
    fakes.messages.Queue(Answer::Yes);
    w.cmdSave_Click();
    // The first statement holds the current variant A/B, the second the one the first pass
    // advanced to; values use the MySQL double quotes, and each double quote of the article field
    // became a single quote.
    EXPECT_EQ(ReadAll(dir / "out.sql"),
              "INSERT INTO t (ti,'body') VALUES (\"A\",\"B\");\r\n"
              "INSERT INTO t (ti,'body') VALUES (\"T1\",\"B1\");\r\n");
    // The changed field name is written back into the window's text box.
    EXPECT_EQ(w.txtArticleFieldName.text, "'body'");
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    const auto& m = fakes.messages.shown[0];
    EXPECT_EQ(m.caption, "Verbamill");
    EXPECT_EQ(m.text, "File Saved as " + Path("out.sql") + "\r\nDo you want to open it?");
    EXPECT_EQ(m.buttons, platform::Buttons::YesNo);
    EXPECT_EQ(desktop.shell.opened, std::vector<std::string>{Path("out.sql")});
    EXPECT_TRUE(w.closed);
}

TEST_F(SqlWindow, NoKeepsTheWindowAndTheNextRunContinues) {
    frmSql w(fakes.services, link);
    w.Form_Load();
    w.txtFileName.text = Path("out.sql");
    w.txtTableName.text = "t";
    w.txtTitleFieldName.text = "a";
    w.txtArticleFieldName.text = "b";
    w.txtnoarticletoinsert.text = "1";
    fakes.messages.Queue(Answer::No);
    // With count 1 the run writes A/B and advances the current variant to T1.
    w.cmdSave_Click();
    EXPECT_FALSE(w.closed);
    // The second save writes to the same path; the file then holds only its one statement, so a
    // save replaces the earlier file rather than adding to it.
    fakes.messages.Queue(Answer::No);
    w.cmdSave_Click();
    // The second file starts where the first run left the current variant.
    EXPECT_EQ(ReadAll(dir / "out.sql"), "INSERT INTO t (a,b) VALUES (\"T1\",\"B1\");\r\n");
    EXPECT_TRUE(desktop.shell.opened.empty());
}

TEST_F(SqlWindow, NothingToWriteOrUnwritableIsSaidPlainly) {
    // A count of 0 or a negative one runs no pass, so no statement is made and keep.sql must stay;
    // a file in a missing folder cannot be begun and is reported as not written.
    struct Case {
        const char* count;
        std::string file;
        const char* says;
    } cases[] = {
        {"0", Path("keep.sql"), "no file was written"},
        {"-3", Path("keep.sql"), "no file was written"},
        {"2", Path("missing/x.sql"), "was not written"},
    };
    std::ofstream(dir / "keep.sql") << "old";
    for (const auto& k : cases) {
        fakes.messages.shown.clear();
        frmSql w(fakes.services, link);
        w.Form_Load();
        w.txtFileName.text = k.file;
        w.txtTableName.text = w.txtTitleFieldName.text = w.txtArticleFieldName.text = "x";
        w.txtnoarticletoinsert.text = k.count;
        w.cmdSave_Click();
        ASSERT_EQ(fakes.messages.shown.size(), 1u) << k.count;
        EXPECT_NE(fakes.messages.shown[0].text.find(k.says), std::string::npos)
            << fakes.messages.shown[0].text;
        EXPECT_FALSE(w.closed);
    }
    EXPECT_EQ(ReadAll(dir / "keep.sql"), "old");
}

TEST_F(SqlWindow, ValidationMessageAndBrowse) {
    frmSql w(fakes.services, link);
    w.Form_Load();
    // Only the file name is filled, so the second check, the table name, is the one that fails.
    w.txtFileName.text = "f";
    w.cmdSave_Click();
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].caption, "Message");
    EXPECT_EQ(fakes.messages.shown[0].text, "Please enter Table name");
    EXPECT_EQ(fakes.messages.shown[0].icon, platform::Icon::Information);
    // No variant was generated: validation stops the save before any pass.
    EXPECT_EQ(gen.titles, 0);

    desktop.files.QueuePath(Path("chosen"));
    w.lblBrowse_Click();
    // The chosen name gets the .sql extension and is also kept in the shared sSqlFileName.
    EXPECT_EQ(w.txtFileName.text, Path("chosen.sql"));
    EXPECT_EQ(sSqlFileName, Path("chosen.sql"));
    EXPECT_EQ(desktop.files.saves[0].title, "Save this content");
    EXPECT_EQ(desktop.files.saves[0].filter, "*.sql Files|*.sql|*.* All Files|*.*");
    desktop.files.QueueCancel();
    w.Image1_Click();  // a cancelled dialog hands over the name it last held
    EXPECT_EQ(w.txtFileName.text, Path("chosen.sql"));
}

using XmlWindow = ExportFixture;

TEST_F(XmlWindow, CreateWritesTheFeedAndClosesWhateverTheAnswer) {
    frmSaveXml w(fakes.services, link);
    w.now = [] { return "NOW"; };
    w.Form_Load();
    // Spaces around the name and the count are trimmed (sFileName shows the trimmed path), and 1e1
    // is accepted as a numeric count of characters.
    w.txtFileName.text = "  " + Path("feed.xml") + " ";
    w.txtnoofrecord.text = " 2 ";
    w.txturl.text = "http://x.test/?a&b";
    w.txtnoofchr.text = "1e1";
    // This window closes on No as well, and opens nothing.
    fakes.messages.Queue(Answer::No);
    w.cmdSave_Click();
    EXPECT_TRUE(w.closed);
    EXPECT_TRUE(desktop.shell.opened.empty());
    EXPECT_EQ(w.sFileName, Path("feed.xml"));
    // The ampersands of the URL are escaped in each link; with two rows, the channel title is the
    // first row's title, A.
    EXPECT_EQ(ReadAll(dir / "feed.xml"),
              "<rss version='2.0'>\r\n  <channel>\r\n      <title>A</title>\r\n"
              "      <link>http://x.test/?a&amp;b</link>\r\n"
              "      <item>\r\n         <title>A</title>\r\n"
              "         <link>http://x.test/?a&amp;b</link>\r\n"
              "         <description><![CDATA[ \r\nB\r\n]]></description>\r\n"
              "         <pubDate>NOW</pubDate>\r\n      </item>\r\n"
              "      <item>\r\n         <title>T1</title>\r\n"
              "         <link>http://x.test/?a&amp;b</link>\r\n"
              "         <description><![CDATA[ \r\nB1\r\n]]></description>\r\n"
              "         <pubDate>NOW</pubDate>\r\n      </item>\r\n"
              "\r\n  </channel>\r\n</rss>\r\n");
    // The records are kept as list rows, and the current variant is left at T2, one advance past
    // the last record.
    ASSERT_EQ(main.lstArticles.Count(), 2);
    EXPECT_EQ(main.lstArticles.Item(2).SubItem(1), "T1");
    EXPECT_EQ(main.txtTitle.text, "T2");
}

TEST_F(XmlWindow, ZeroRecordsStopSilentlyAndBadPathSaysSo) {
    frmSaveXml w(fakes.services, link);
    w.Form_Load();
    w.txtFileName.text = Path("feed.xml");
    w.txtnoofrecord.text = "0";
    w.txturl.text = "u";
    w.txtnoofchr.text = "5";
    w.cmdSave_Click();
    EXPECT_TRUE(fakes.messages.shown.empty());
    EXPECT_FALSE(w.closed);
    EXPECT_FALSE(std::filesystem::exists(dir / "feed.xml"));

    w.txtnoofrecord.text = "1";
    // A folder that does not exist: the save is reported as not written and the window stays open.
    w.txtFileName.text = Path("nowhere/feed.xml");
    w.cmdSave_Click();
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_NE(fakes.messages.shown[0].text.find("was not written"), std::string::npos);
    EXPECT_FALSE(w.closed);

    desktop.files.QueuePath(Path("picked"));
    w.lblBrowse_Click();
    EXPECT_EQ(w.txtFileName.text, Path("picked.xml"));
    EXPECT_EQ(desktop.files.saves[0].filter, "*.xml Files|*.xml|*.* All Files|*.*");
}

}  // namespace
}  // namespace vm::exporter
