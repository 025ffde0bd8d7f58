/*
 * Tests the frmSavePages window against fake services. Each fixture holds a temporary application
 * folder with two templates and an "out" folder, plus a counting generator linked to article
 * controls. Each test opens a window the way the main window does (constructor, then Form_Load).
 * It drives the window's controls and click handlers, queueing answers for the fake message boxes
 * and folder picker, then checks the messages shown, the files written, the paths opened and
 * whether the window closed.
 */
#include "site/frm_save_pages.h"
#include "site/page_writer.h"

#include <gtest/gtest.h>

#include "export/tests/fake_generator.h"
#include "platform/fake/fake_desktop_services.h"
#include "platform/fake/fake_services.h"
#include "site/tests/temp_folder.h"

namespace vm::site {
namespace {

using exporter::ArticleControls;
using exporter::MainWindowLink;
using exporter::testing::CountingGenerator;
using platform::Answer;
using testing::TempFolder;

// The members are initialized in declaration order, so fakes must come before desktop, and main
// and gen before link, because each later member is built from the earlier ones.
struct SavePages : ::testing::Test {
    TempFolder app;
    platform::fake::FakeServices fakes;
    platform::fake::FakeDesktopServices desktop{fakes.services};
    ArticleControls main;
    CountingGenerator gen;
    MainWindowLink link = main.Link(gen.Get());

    // Both templates are in place before any window opens. a.htm holds the title, content and
    // navigation placeholders. The non-empty title and body keep builds from being refused with
    // kEmptyArticle.
    SavePages() {
        app.Write("templates/a.htm", "<h1>#TITLE#</h1>#CONTENT##NAV_LINK#");
        app.Write("templates/b.htm", "B #TITLE#");
        std::filesystem::create_directories(app / "out");
        main.txtTitle.text = "Title";
        main.txtArticle.text = "Body";
    }
    // A window opened as the main window opens it.
    std::unique_ptr<frmSavePages> Open() {
        auto w = std::make_unique<frmSavePages>(app.Path(), fakes.services, link);
        w->Form_Load();
        return w;
    }
    std::vector<std::string> Texts() const { return fakes.messages.Texts(); }
};

TEST_F(SavePages, SavedSettingsComeBackButTheOutputFolder) {
    auto w = Open();
    // The combo lists the template names sorted and selects the first one; the page count comes
    // from the SiteSettings default.
    EXPECT_EQ(w->cmbConfigTemplates.items, (std::vector<std::string>{"a.htm", "b.htm"}));
    EXPECT_EQ(w->cmbConfigTemplates.Text(), "a.htm");
    EXPECT_EQ(w->CurrentSettings().pageCount, "25");
    // The picker returns this folder when the browse button asks for one.
    desktop.folders.Queue(app / "out");
    w->cmdConfigBrowseOutputFolder_Click();
    EXPECT_EQ(desktop.folders.prompts, std::vector<std::string>{"Select Output Folder"});
    w->cmbConfigTemplates.Select("b.htm");
    w->chkConfigCreateSiteMap.value = true;
    w->txtConfigNoOfpage.text = "4";
    w->txtTopCode.text = "<a href='x?y'>";
    w->cmdSave_Click();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Config setting has been saved"});
    EXPECT_EQ(fakes.messages.shown[0].caption, "Message");
    EXPECT_FALSE(w->closed);

    auto again = Open();
    SiteSettings want = w->CurrentSettings();
    want.outputFolder = "";
    // ApplyConfigText keeps only the text between the first and second "?".
    want.topCode = "<a href='x";  // cut at its "?"
    EXPECT_EQ(again->CurrentSettings(), want);
    EXPECT_EQ(again->SSTab1.tab, 0);
    EXPECT_NE(app.Read("config.txt").find("OF?" + app / "out" + "$$$"), std::string::npos);
}

// In each case the settings check fails before any confirmation is asked, so nothing is saved or
// built. "99999" passes the numeric check but fails the 16-bit range.
TEST_F(SavePages, GenerateChecksFirst) {
    struct Case {
        const char* name;
        std::function<void(frmSavePages&)> set;
        const char* message;
    } cases[] = {
        {"no folder", [](frmSavePages&) {}, "Please browse output folder"},
        {"too many pages",
         [&](frmSavePages& w) {
             w.txtConfigOutputFolder.text = app / "out";
             w.txtConfigNoOfpage.text = "99999";
         },
         kPageCountRange},
    };
    for (const auto& k : cases) {
        // The shown messages are cleared so that each case sees only its own.
        fakes.messages.shown.clear();
        auto w = Open();
        k.set(*w);
        w->cmdGenwebpages_Click();
        EXPECT_EQ(Texts(), std::vector<std::string>{k.message}) << k.name;
        EXPECT_FALSE(w->closed) << k.name;
        EXPECT_FALSE(app.Exists("config.txt")) << k.name;
        EXPECT_FALSE(app.Exists("out/page1.htm")) << k.name;
    }
}

TEST_F(SavePages, CancelledGenerationSavesAndCloses) {
    auto w = Open();
    w->txtConfigOutputFolder.text = app / "out";
    // Cancel on the confirmation still saves the settings and closes the window, which is left
    // enabled and without the hourglass.
    fakes.messages.Queue(Answer::Cancel);
    w->cmdGenwebpages_Click();
    EXPECT_EQ(Texts(),
              std::vector<std::string>{"Web pages will be generated in \r\n" + app / "out"});
    EXPECT_EQ(fakes.messages.shown[0].buttons, platform::Buttons::OkCancel);
    EXPECT_TRUE(app.Exists("config.txt"));
    EXPECT_FALSE(app.Exists("out/page1.htm"));
    EXPECT_TRUE(w->closed);
    EXPECT_TRUE(w->enabled);
    EXPECT_FALSE(w->hourglass);
}

// The existing index.htm is asked about even though the home-page option is off. Answering No
// keeps the window open and saves and writes nothing.
TEST_F(SavePages, ExistingHomePageIsAskedAboutEvenWithTheOptionOff) {
    app.Write("out/index.htm", "old");
    auto w = Open();
    w->txtConfigOutputFolder.text = app / "out";
    ASSERT_FALSE(w->chkConfigCreateIndex.value);
    fakes.messages.Queue(Answer::No);
    w->cmdGenwebpages_Click();
    ASSERT_EQ(Texts(), std::vector<std::string>{"File already exist!!!! Do you wand to continue"});
    EXPECT_EQ(fakes.messages.shown[0].icon, platform::Icon::Critical);
    EXPECT_EQ(fakes.messages.shown[0].caption, "Verbamill");
    EXPECT_FALSE(w->closed);
    EXPECT_FALSE(app.Exists("config.txt"));
    EXPECT_EQ(app.Read("out/index.htm"), "old");
}

TEST_F(SavePages, GenerationBuildsOpensAndCloses) {
    auto w = Open();
    w->txtConfigOutputFolder.text = app / "out";
    w->txtConfigNoOfpage.text = "3";
    w->txtConfigLinkCount.text = "1";
    // The onPump hook counts the message pumps that happen while the window is disabled, shows the
    // hourglass and shows the progress bar. For three pages the test expects three such pumps.
    w->progressThreshold = 2;
    int pumpsWhileBusy = 0;
    fakes.program.onPump = [&] {
        if (!w->enabled && w->hourglass && w->prgBuild.visible) ++pumpsWhileBusy;
    };
    fakes.messages.Queue(Answer::Ok);
    w->cmdGenwebpages_Click();
    // Page 2 holds a generated title and body followed by one navigation link, because the link
    // count is 1.
    EXPECT_EQ(app.Read("out/page2.htm"),
              "<h1>T1</h1>B1&rsaquo;&rsaquo;<a href ='page2.htm'>Link2</a><br>");
    // Without a home page, the last page written is the one opened.
    EXPECT_EQ(desktop.shell.opened, std::vector<std::string>{app / "out/page3.htm"});
    EXPECT_EQ(pumpsWhileBusy, 3);
    EXPECT_FALSE(w->prgBuild.visible);
    EXPECT_TRUE(w->closed);
    // Records are kept by default, so the article list has one row per page.
    EXPECT_EQ(main.lstArticles.Count(), 3);

    // With the home page on, the home page is what opens. The new window
    // took 3 pages and 1 link from the config.txt the first build saved.
    auto w2 = Open();
    EXPECT_EQ(w2->txtConfigNoOfpage.text, "3");
    w2->txtConfigOutputFolder.text = app / "out";
    w2->chkConfigCreateIndex.value = true;
    fakes.messages.Queue(Answer::Ok);
    w2->cmdGenwebpages_Click();
    EXPECT_EQ(desktop.shell.opened.back(), app / "out/index.htm");
    // The home page is filled from the last page's title, body and navigation block, so it matches
    // page 3.
    EXPECT_EQ(app.Read("out/index.htm"), app.Read("out/page3.htm"));
}

TEST_F(SavePages, BuildShowsItsUniquenessLineInTheWindowNotInAMessage) {
    auto w = Open();
    w->txtConfigOutputFolder.text = app / "out";
    w->txtConfigNoOfpage.text = "2";
    // The batch report supplies the uniqueness line, and the refresh hook records the label's
    // caption at each refresh. The last refresh must already show the line, so it is visible
    // before the window closes.
    w->batch.report = [] { return std::string("Uniqueness: 2 variants, 2 distinct"); };
    std::vector<std::string> shownInWindow;
    w->refresh = [&] { shownInWindow.push_back(w->lblUniqueness.caption); };
    fakes.messages.Queue(Answer::Ok);
    w->cmdGenwebpages_Click();
    EXPECT_EQ(w->lblUniqueness.caption, "Uniqueness: 2 variants, 2 distinct");
    ASSERT_FALSE(shownInWindow.empty());
    EXPECT_EQ(shownInWindow.back(), "Uniqueness: 2 variants, 2 distinct");
    // The only message is the question before the build.
    EXPECT_EQ(Texts(),
              std::vector<std::string>{"Web pages will be generated in \r\n" + app / "out"});
    EXPECT_TRUE(w->closed);
}

TEST_F(SavePages, BuildErrorsAreShown) {
    auto w = Open();
    w->txtConfigOutputFolder.text = app / "out";
    // With an empty title the build is refused with kEmptyArticle after the confirmation, and
    // nothing is opened.
    main.txtTitle.text = "";
    fakes.messages.Queue(Answer::Ok);
    w->cmdGenwebpages_Click();
    EXPECT_EQ(Texts().back(), kEmptyArticle);
    EXPECT_TRUE(desktop.shell.opened.empty());
}

TEST_F(SavePages, EditSaveAndPreviewTheTrimmedTemplate) {
    // A file named with the surrounding spaces exists too. Editing must open the trimmed name,
    // spaced.htm, not this file.
    app.Write("templates/ spaced.htm ", "wrong file");
    app.Write("templates/spaced.htm", "<title>#TITLE#</title>");
    auto w = Open();
    w->cmbConfigTemplates.Clear();
    w->cmbConfigTemplates.AddItem(" spaced.htm ");
    w->cmbConfigTemplates.listIndex = 0;
    int previews = 0;
    w->showEditTemplate = [&](frmEditTemplate& ed) {
        EXPECT_EQ(ed.caption, "Edit Template");
        EXPECT_EQ(ed.txtEditTemp.text, "<title>#TITLE#</title>");
        ed.txtEditTemp.text = "<title>changed #TITLE#</title>";
        ed.showPreview = [&](frmPreview& p) {
            ++previews;
            EXPECT_EQ(p.address, app / "temp.htm");
            // A title change sets the caption to "Preview: " plus the page title.
            p.WebBrowser1_TitleChange("changed #TITLE#");
            EXPECT_EQ(p.caption, "Preview: changed #TITLE#");
            // The test expects the browser to be 8900 by 6490 for a 9000 by 7000 window. A
            // minimized resize (0, 0, true) leaves the browser's size unchanged.
            p.Form_Resize(9000, 7000, false);
            EXPECT_EQ(p.browser.width, 8900);
            EXPECT_EQ(p.browser.height, 6490);
            p.Form_Resize(0, 0, true);
            EXPECT_EQ(p.browser.width, 8900);
        };
        ed.imgcmdPreview_Click();
        ed.imgCmdExit_Click();
        EXPECT_TRUE(ed.closed);
    };
    w->Image1_Click();
    EXPECT_EQ(w->sTemplatePath, app / "templates/spaced.htm");
    EXPECT_EQ(previews, 1);
    // Exit without saving: the template is unchanged, the preview holds the edit.
    EXPECT_EQ(app.Read("templates/spaced.htm"), "<title>#TITLE#</title>");
    EXPECT_EQ(app.Read("temp.htm"), "<title>changed #TITLE#</title>");

    // This time the editor saves, so the template file is replaced and a confirmation message is
    // shown.
    w->showEditTemplate = [&](frmEditTemplate& ed) {
        ed.txtEditTemp.text = "saved";
        ed.cmdSave_Click();
    };
    w->lblEditTemplate_Click();
    EXPECT_EQ(app.Read("templates/spaced.htm"), "saved");
    EXPECT_EQ(Texts().back(), "Template has been Saved");
}

// Opening the window creates the missing templates folder and shows one message about it; the
// combo stays empty.
TEST_F(SavePages, MissingTemplatesFolderIsCreatedAndTold) {
    std::filesystem::remove_all(app / "templates");
    auto w = Open();
    EXPECT_TRUE(std::filesystem::is_directory(app / "templates"));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("has been created"), std::string::npos);
    EXPECT_TRUE(w->cmbConfigTemplates.items.empty());
    // Edit with nothing selected asks for a template instead of opening a folder.
    w->lblEditTemplate_Click();
    EXPECT_EQ(Texts().back(), "Please choose a template to edit");
}

TEST_F(SavePages, MoreTemplatesOpensTheConfiguredAddress) {
    auto w = Open();
    w->lblGetMoreTemplates_Click();
    EXPECT_TRUE(desktop.shell.opened.empty());
    EXPECT_NE(Texts().back().find("TemplateUrl"), std::string::npos);
    // Without SETTINGS.INI, the first click only shows a message naming TemplateUrl. Once the INI
    // holds the key under [url], with spaces around "=", the click opens the address.
    app.Write("SETTINGS.INI", "[url]\r\ntemplateurl = http://templates.test/more\r\n");
    w->Image2_Click();
    EXPECT_EQ(desktop.shell.opened, std::vector<std::string>{"http://templates.test/more"});
}

TEST_F(SavePages, BrowseCancelEmptiesTheFolderAndCancelCloses) {
    auto w = Open();
    w->txtConfigOutputFolder.text = "/somewhere";
    // Nothing is queued in the picker, so the browse is cancelled and the folder text is emptied.
    // Cancel then closes the window without writing config.txt.
    w->Image3_Click();  // the picker is cancelled
    EXPECT_EQ(w->txtConfigOutputFolder.text, "");
    w->imgCmdCancel_Click();
    EXPECT_TRUE(w->closed);
    EXPECT_FALSE(app.Exists("config.txt"));
}

}  // namespace
}  // namespace vm::site
