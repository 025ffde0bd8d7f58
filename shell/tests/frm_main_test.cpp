/*
 * Drives the main window through its fixture: loading, the blank-article checks, Next with the
 * token pass into the suggestions window, Ok to the verify page, Go Back, Cancel during and after
 * the pass, saving, the output commands, hover images, Help, Command1 and closing. Fake message
 * boxes, file dialogs, desktop shell and event pump record what the window asks of the platform,
 * and queued answers play the user's replies. The last two tests cover the free helpers
 * ParseArticleFile and BannerAddress.
 */
#include <fstream>
#include <sstream>

#include "common/fileio.h"
#include "shell_fixture.h"

using vm::platform::Answer;
using vm::platform::Buttons;
using vm::platform::Icon;
using vm::shell::kGoBackCaption;
using vm::shell::kNextCaption;

namespace {

// Every test starts from a settings file holding only a BANNER_URL, so the loaded window navigates
// its banner browser to that address.
class FrmMainTest : public ShellFixture {
  protected:
    void SetUp() override {
        WriteFile("SETTINGS.INI", "[URL]\nBANNER_URL=http://127.0.0.1:9/banner.html\n");
        MakeMain();
    }
    // Types an article whose spinnable words all have word files (no lookups).
    void TypeArticle(const std::string& title, const std::string& contents) {
        main->txtTitle.text = title;
        main->txtArticle.text = contents;
    }
    // Next, then Ok in the suggestions window: the verify stage.
    void GoToVerify() {
        main->cmdNext_Click();
        suggestions->cmdOk_Click();
    }
};

// Form_Load leaves the window hidden on the input stage with the article panel in front and every
// output command off; the banner is requested exactly once.
TEST_F(FrmMainTest, LoadingPreparesTheInputStage) {
    EXPECT_EQ(std::string(kNextCaption), "        Next");
    EXPECT_EQ(main->cmdNext.caption, "        Next");
    EXPECT_EQ(main->caption, "Verbamill");
    EXPECT_EQ(main->iPage, 0);
    EXPECT_FALSE(main->visible);  // loaded, not shown
    EXPECT_EQ(OutputStates(), All(false));
    EXPECT_TRUE(main->lblArticle.visible);
    EXPECT_FALSE(main->lblConfiguration.visible);
    EXPECT_EQ(main->WebBrowser1.locationURL, "http://127.0.0.1:9/banner.html");
    EXPECT_EQ(main->WebBrowser1.navigateRequests, 1);
    EXPECT_FALSE(main->VerifyPageInFront());
    EXPECT_EQ(main->FrontPanel(), "Picture1");
    // The configuration combos start at "Level 2" and "3 Letters", and the article list gets three
    // columns.
    EXPECT_EQ(main->config.cmbCustomizationLevel.Text(), "Level 2");
    EXPECT_EQ(main->config.cmbIgnoreWords.Text(), "3 Letters");
    ASSERT_EQ(main->lstArticles.columns.size(), 3u);
    EXPECT_EQ(main->lstArticles.columns[2].text, "description");
    // Every menu caption as the menu shows it.
    const std::pair<const char*, const char*> captions[] = {{"cmdArticle", "Enter Article"},
                                                            {"cmdConfig", "Configuration"},
                                                            {"cmdVerifyTryAgain", "ReGenerate"},
                                                            {"cmdSave", "Save Cont."},
                                                            {"lblSaveAsSQLfile", "SaveAs SQL"},
                                                            {"lblSaveAsxml", "SaveAs XML"},
                                                            {"cmdGenerateSite", "Gen. Site"},
                                                            {"cmdHelp", "Help"},
                                                            {"Command1", "Command1"},
                                                            {"cmdBrowseTextFile", "Browse File"},
                                                            {"cmdBrowseURL", "Website"}};
    // Looking each label up through LabelNamed checks the name table and the captions together.
    for (const auto& [name, text] : captions)
        EXPECT_EQ(main->LabelNamed(name)->caption, text) << name;
}

// Next with a blank title or contents shows one Ok message under "Verbamill", focuses the blank
// box, and changes no page, caption, output command, text or lookup browser.
TEST_F(FrmMainTest, BlankArticleStopsNextAndChangesNothing) {
    struct Case {
        const char* title;
        const char* contents;
        const char* message;
        bool titleFocused;
    };
    // Blanks alone count as blank, and the title is checked first, so the third case needs a real
    // title to reach the contents message.
    const Case cases[] = {
        {"   ", "Some contents", "The title cannot be blank.", true},
        {"", "Some contents", "The title cannot be blank.", true},
        {"A title", "    ", "The contents cannot be blank.", false},
    };
    for (const auto& c : cases) {
        fakes.messages.shown.clear();
        TypeArticle(c.title, c.contents);
        // Focus counters accumulate across cases, so they are compared as differences from before
        // the click.
        const int titleFocus = main->txtTitle.focusRequests;
        const int articleFocus = main->txtArticle.focusRequests;
        main->cmdNext_Click();
        ASSERT_EQ(fakes.messages.shown.size(), 1u) << c.title;
        EXPECT_EQ(fakes.messages.shown[0].text, c.message);
        EXPECT_EQ(fakes.messages.shown[0].caption, "Verbamill");
        EXPECT_EQ(fakes.messages.shown[0].buttons, Buttons::Ok);
        EXPECT_EQ(main->txtTitle.focusRequests - titleFocus, c.titleFocused ? 1 : 0);
        EXPECT_EQ(main->txtArticle.focusRequests - articleFocus, c.titleFocused ? 0 : 1);
        EXPECT_EQ(main->cmdNext.caption, kNextCaption);
        EXPECT_EQ(main->iPage, 0);
        EXPECT_EQ(OutputStates(), All(false));
        EXPECT_EQ(main->txtTitle.text, c.title);  // no blank appended
        EXPECT_FALSE(suggestions->visible);
        // No command reached the lookup browser, so no word was looked up.
        EXPECT_TRUE(main->webData0.commands.empty());
    }
}

// One full round: Next fills the suggestions window, Ok shows the verify page, Go Back returns,
// and a second Next must not append another blank.
TEST_F(FrmMainTest, NextOkGoBackWalksTheStages) {
    WordFile("quick", "fast, speedy");
    WordFile("title", "heading");
    TypeArticle("My title", "The quick fox.\r\nEnd");
    main->Show();
    main->cmdNext_Click();

    // The token pass filled the suggestions window, one row per token.
    EXPECT_EQ(main->txtTitle.text, "My title ");
    EXPECT_EQ(main->txtArticle.text, "The quick fox.\r\nEnd ");
    EXPECT_EQ(main->engine.sTitleWords, (std::vector<std::string>{"My", " ", "title", " "}));
    EXPECT_EQ(suggestions->lstSuggestions[0].Count(), 4);
    EXPECT_EQ(suggestions->lstSuggestions[1].Count(),
              static_cast<int>(main->engine.sContentWords.size()));
    EXPECT_TRUE(suggestions->visible);
    // The status panel is hidden and the caption reset once the pass ends; the main window stays
    // hidden while the suggestions window is up.
    EXPECT_FALSE(suggestions->pctStatus.visible);
    EXPECT_EQ(suggestions->caption, "Confirm Suggestions");
    EXPECT_EQ(suggestions->SSTab1.tab, 1);
    EXPECT_FALSE(main->visible);
    EXPECT_FALSE(main->engine.bCancelled);
    EXPECT_EQ(main->iPage, 1);
    EXPECT_EQ(main->cmdNext.caption, "        Go Back");
    EXPECT_EQ(OutputStates(), All(false));
    // The RunningFlag in ProcessArticle has cleared the processing flag by the time Next returns.
    EXPECT_FALSE(main->IsProcessingArticle());
    // The lookup browser received exactly one command, the pair (47, 2), and was set silent.
    ASSERT_EQ(main->webData0.commands.size(), 1u);
    EXPECT_EQ(main->webData0.commands[0], (std::pair<int, int>{47, 2}));
    EXPECT_TRUE(main->webData0.silent);

    // Ok: the verify stage with a variant and all ten output commands.
    suggestions->cmdOk_Click();
    EXPECT_FALSE(suggestions->visible);
    EXPECT_TRUE(main->visible);
    EXPECT_TRUE(main->VerifyPageInFront());
    EXPECT_EQ(OutputStates(), All(true));
    // Only the prefix "My " is pinned, since the following word may be swapped for its
    // alternative.
    EXPECT_EQ(main->txtVerifyTitle.text.rfind("My ", 0), 0u);
    EXPECT_NE(main->txtVerifyContents.text.find("fox.\r\nEnd "), std::string::npos);

    // Go Back: the input stage, output commands off, the panel in front stays.
    main->Click("imgNext");
    EXPECT_EQ(main->iPage, 0);
    EXPECT_EQ(main->cmdNext.caption, kNextCaption);
    EXPECT_EQ(OutputStates(), All(false));
    EXPECT_FALSE(main->VerifyPageInFront());
    EXPECT_EQ(main->FrontPanel(), "Picture1");
    // The verify boxes keep their text while hidden.
    EXPECT_FALSE(main->txtVerifyTitle.text.empty());

    // A second Next adds no second blank.
    main->cmdNext_Click();
    EXPECT_EQ(main->txtTitle.text, "My title ");
    EXPECT_EQ(main->txtArticle.text, "The quick fox.\r\nEnd ");
}

// Configuration clicked on the verify page brings the input stage forward but keeps iPage 1, the
// Go Back caption and the output commands on.
TEST_F(FrmMainTest, ConfigurationOnTheVerifyPageKeepsTheGoBackMode) {
    TypeArticle("Title", "Contents");
    GoToVerify();
    main->Click("cmdConfig");
    EXPECT_FALSE(main->VerifyPageInFront());
    EXPECT_EQ(main->FrontPanel(), "Picture2");
    EXPECT_FALSE(main->lblArticle.visible);
    EXPECT_TRUE(main->lblConfiguration.visible);
    EXPECT_EQ(main->iPage, 1);
    EXPECT_EQ(main->cmdNext.caption, kGoBackCaption);
    EXPECT_EQ(OutputStates(), All(true));

    main->cmdNext_Click();  // Go Back
    EXPECT_EQ(main->cmdNext.caption, kNextCaption);
    EXPECT_EQ(main->iPage, 0);
    // The configuration panel was brought to the front last and stays there.
    EXPECT_EQ(main->FrontPanel(), "Picture2");
    // The article command's image behaves like its label: article panel in front, headings
    // swapped.
    main->Click("imgCmdArticle");
    EXPECT_EQ(main->FrontPanel(), "Picture1");
    EXPECT_TRUE(main->lblArticle.visible);
    EXPECT_FALSE(main->lblConfiguration.visible);
}

// A stop request is honoured before the next contents token or after the last one; either way the
// window returns to the input stage with the wait window closed.
TEST_F(FrmMainTest, CancelDuringThePassReturnsToTheInputStage) {
    // Cancel pressed while the n-th token is being added (title or contents).
    struct Case {
        int cancelAtPump;  // the pending-events round at which the user presses Cancel
    };
    TypeArticle("Alpha beta", "One two three four five six seven eight nine ten");
    // Three press points spread the Cancel over the pass; the token it lands on depends on how
    // many pending-event rounds each token triggers.
    for (const Case c : {Case{1}, Case{5}, Case{12}}) {
        int pumpsSeen = 0;
        bool pressed = false;
        // The handler runs on every pending-events round; pressed keeps it to one Cancel per case.
        fakes.program.onPump = [&] {
            if (++pumpsSeen == c.cancelAtPump && !pressed) {
                pressed = true;
                suggestions->cmdcancel_Click();
            }
        };
        main->cmdNext_Click();
        fakes.program.onPump = nullptr;
        ASSERT_TRUE(pressed) << c.cancelAtPump;
        // The stop request stays set after the stop.
        EXPECT_TRUE(main->engine.bCancelled);
        EXPECT_EQ(main->iPage, 0) << c.cancelAtPump;
        EXPECT_EQ(main->cmdNext.caption, kNextCaption);
        EXPECT_EQ(OutputStates(), All(false));
        EXPECT_TRUE(main->visible);
        EXPECT_FALSE(main->wait.visible);
        EXPECT_FALSE(suggestions->visible);
        EXPECT_FALSE(suggestions->pctStatus.visible);
        EXPECT_FALSE(main->VerifyPageInFront());
        EXPECT_FALSE(main->IsProcessingArticle());
        // Rows stop at the token where Cancel was noticed.
        EXPECT_LT(suggestions->lstSuggestions[1].Count(),
                  static_cast<int>(main->engine.sContentWords.size()));
    }
}

// With the pass finished there is no next token at which to notice the request, yet Cancel must
// still restore the input stage and show the main window.
TEST_F(FrmMainTest, CancelAfterThePassAlsoReturnsToTheInputStage) {
    TypeArticle("Title", "Contents here");
    main->cmdNext_Click();
    ASSERT_TRUE(suggestions->visible);
    suggestions->cmdcancel_Click();
    EXPECT_EQ(main->iPage, 0);
    EXPECT_EQ(main->cmdNext.caption, kNextCaption);
    EXPECT_EQ(OutputStates(), All(false));
    EXPECT_TRUE(main->visible);
    EXPECT_FALSE(main->wait.visible);
}

// With no word files every word stays: the verify title shows no trailing blank, while the
// contents keep the one Next appended.
TEST_F(FrmMainTest, ReGenerateTakesTheTitleFirstAndSaveWritesTheExportFormat) {
    // A fixed variant: no word has alternatives.
    TypeArticle("Fast fox", "Line one\r\nLine two");
    GoToVerify();
    EXPECT_EQ(main->txtVerifyTitle.text, "Fast fox");
    EXPECT_EQ(main->txtVerifyContents.text, "Line one\r\nLine two ");

    // The queued path has no extension, so ".txt" is added; the queued No declines opening the
    // file.
    const std::string path = (dir / "out").string();
    desktop.files.QueuePath(path);  // typed without extension
    fakes.messages.Queue(Answer::No);
    main->Click("imgSaveContents");
    ASSERT_EQ(desktop.files.saves.size(), 1u);
    EXPECT_EQ(desktop.files.saves[0].title, "Save this content");
    EXPECT_EQ(desktop.files.saves[0].filter, "*.txt Text Files|*.txt|*.* All Files|*.*");
    // The file is the title, an empty line and the contents, joined with CR LF.
    EXPECT_EQ(vm::fileio::ReadFile(path + ".txt").value_or("?"),
              "Fast fox\r\n\r\nLine one\r\nLine two ");
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    const auto& ask = fakes.messages.shown[0];
    EXPECT_EQ(ask.text, "File Saved as " + path + ".txt\r\nDo you want to open it?");
    EXPECT_EQ(ask.caption, "Verbamill");
    EXPECT_EQ(ask.buttons, Buttons::YesNo);
    EXPECT_EQ(ask.icon, Icon::Information);
    EXPECT_TRUE(desktop.shell.opened.empty());

    // Saving again replaces the file; Yes opens it; what the boxes hold is saved.
    main->txtVerifyContents.text = "typed";
    desktop.files.QueuePath(path + ".txt");
    fakes.messages.Queue(Answer::Yes);
    main->cmdSave_Click();
    // The title box was left alone, so only the contents change in the file.
    EXPECT_EQ(vm::fileio::ReadFile(path + ".txt").value_or("?"), "Fast fox\r\n\r\ntyped");
    EXPECT_EQ(desktop.shell.opened, (std::vector<std::string>{path + ".txt"}));

    // A cancelled dialog saves and shows nothing.
    fakes.messages.shown.clear();
    desktop.files.QueueCancel();
    main->cmdSave_Click();
    EXPECT_TRUE(fakes.messages.shown.empty());
}

// A path into folders that do not exist gives a "could not be saved" message instead of the
// question, and nothing is opened.
TEST_F(FrmMainTest, SaveIntoAMissingFolderSaysSoAndOpensNothing) {
    TypeArticle("Fast fox", "Line one");
    GoToVerify();
    desktop.files.QueuePath((dir / "no" / "such" / "folder" / "x.txt").string());
    main->cmdSave_Click();
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_NE(fakes.messages.shown[0].text.find("could not be saved"), std::string::npos);
    EXPECT_TRUE(desktop.shell.opened.empty());
}

// Before the verify page every output click returns false and opens nothing; afterwards each
// label, and the Gen. Site image, opens its window once.
TEST_F(FrmMainTest, OutputCommandsReactOnlyWhenEnabled) {
    int sql = 0, rss = 0, site = 0;
    main->outputs.openSqlExport = [&] { ++sql; };
    main->outputs.openRssExport = [&] { ++rss; };
    main->outputs.openSiteWindow = [&] { ++site; };
    for (const char* c : {"lblSaveAsSQLfile", "lblSaveAsxml", "cmdGenerateSite", "imgGenerateSite",
                          "cmdVerifyTryAgain", "cmdSave"})
        EXPECT_FALSE(main->Click(c)) << c;
    EXPECT_EQ(sql + rss + site, 0);

    TypeArticle("Title", "Contents");
    GoToVerify();
    EXPECT_TRUE(main->Click("lblSaveAsSQLfile"));
    EXPECT_TRUE(main->Click("lblSaveAsxml"));
    EXPECT_TRUE(main->Click("imgGenerateSite"));
    EXPECT_EQ(sql, 1);
    EXPECT_EQ(rss, 1);
    EXPECT_EQ(site, 1);
    // The two export images react to no click; the XML one only lights up.
    EXPECT_FALSE(main->Click("imgSaveAsSql"));
    EXPECT_FALSE(main->Click("imgSaveAsXML"));
    EXPECT_EQ(main->imgSaveAsXML.picture, "button_blue_hover");
    EXPECT_EQ(sql + rss, 2);
}

// Each case lights a control's image, shows that moving over the window itself leaves it lit, then
// moves over the container that resets it, such as Picture2 for Image20.
TEST_F(FrmMainTest, HoverSwapsButtonImagesAndContainersResetThem) {
    struct Case {
        const char* over;
        const char* image;
        const char* resetBy;
    };
    const Case cases[] = {
        {"cmdArticle", "imgCmdArticle", "fraButtons"},
        {"imgSaveAsSql", "imgSaveAsSql", "fraButtons"},
        {"imgHelp", "imgHelp", "fraButtons"},
        {"imgNext", "imgNext", "pctMain(0)"},
        {"cmdBrowseURL", "imgFromWebsite", "Picture1"},
        {"cmdBrowseTextFile", "imgBrowseFile", "Picture1"},
        {"cmdIgnoreWordsRemove", "Image20", "Picture2"},
    };
    for (const auto& c : cases) {
        main->MouseMove(c.over);
        EXPECT_EQ(main->ImageNamed(c.image)->picture, "button_blue_hover") << c.over;
        main->MouseMove("frmMain");  // the window itself resets no image
        EXPECT_EQ(main->ImageNamed(c.image)->picture, "button_blue_hover") << c.over;
        main->MouseMove(c.resetBy);
        EXPECT_EQ(main->ImageNamed(c.image)->picture, "button_blue") << c.over;
    }
    // Over the Help and Next labels only their borders are reset.
    main->cmdHelp.borderStyle = 1;
    main->MouseMove("cmdHelp");
    EXPECT_EQ(main->cmdHelp.borderStyle, 0);
    EXPECT_EQ(main->imgHelp.picture, "button_blue");
}

// Help opens Help/Verbamill_Help.htm under the application folder through the desktop shell; when
// the shell reports failure, a message names that path.
TEST_F(FrmMainTest, HelpOpensTheHelpFileAndCommand1ListsEmptyWordFiles) {
    main->Click("imgHelp");
    EXPECT_EQ(desktop.shell.opened,
              (std::vector<std::string>{(dir / "Help" / "Verbamill_Help.htm").string()}));
    EXPECT_TRUE(fakes.messages.shown.empty());
    // No program to open it with: the user is told.
    desktop.shell.result = false;
    main->Click("cmdHelp");
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].text,
              "The help page " + (dir / "Help" / "Verbamill_Help.htm").string() +
                  " could not be opened.");

    // Command1 replaces the contents with the names of the empty word files, each after a blank,
    // in the order alpha, charlie; here three pending-event rounds ran.
    WordFile("alpha", "");
    WordFile("bravo", "b1, b2");
    WordFile("charlie", "");
    main->txtArticle.text = "old";
    const int pumps = fakes.program.pumps;
    main->Click("Command1");
    EXPECT_EQ(main->txtArticle.text, " alpha charlie");
    EXPECT_EQ(fakes.program.pumps - pumps, 3);
}

// Form_Unload ends the program by throwing ProgramEnded, and the fake records the end.
TEST_F(FrmMainTest, ClosingTheMainWindowEndsTheProgram) {
    EXPECT_THROW(main->Form_Unload(), vm::platform::ProgramEnded);
    EXPECT_TRUE(fakes.program.ended);
}

// The first line is the title and one blank line after it is dropped if present; the rest stays
// verbatim, so "T" followed by two blank lines keeps one CR LF.
TEST(ShellHelpers, ArticleFileTitleAndContents) {
    struct Case {
        std::string text, title, contents;
    };
    const Case cases[] = {
        {"Title\r\n\r\nLine one\r\nLine two", "Title", "Line one\r\nLine two"},
        {"Title\n\nBody\n", "Title", "Body\n"},
        {"Title\nBody right away", "Title", "Body right away"},
        {"Only a title", "Only a title", ""},
        {"", "", ""},
        {"T\r\n\r\n\r\nkept blank", "T", "\r\nkept blank"},
    };
    for (const auto& c : cases) {
        const auto a = vm::shell::ParseArticleFile(c.text);
        EXPECT_EQ(a.title, c.title) << c.text;
        EXPECT_EQ(a.contents, c.contents) << c.text;
    }
}

TEST(ShellHelpers, BannerAddressResolvesLocalFilesOnly) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vm_banner_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Help");
    std::ofstream(dir / "Help" / "banner.htm") << "<p>hi</p>";
    const std::string d = dir.string();
    EXPECT_EQ(vm::shell::BannerAddress("", d), "");
    EXPECT_EQ(vm::shell::BannerAddress("http://h/x", d), "http://h/x");
    EXPECT_EQ(vm::shell::BannerAddress("Help/banner.htm", d), "file://" + d + "/Help/banner.htm");
    EXPECT_EQ(vm::shell::BannerAddress("Help\\banner.htm", d), "file://" + d + "/Help/banner.htm");
    EXPECT_EQ(vm::shell::BannerAddress("www.example.com", d), "www.example.com");
    std::filesystem::remove_all(dir);

    // A folder name with a blank, "#" or "%" is encoded so the address still names the file.
    const auto odd =
        std::filesystem::temp_directory_path() / ("vm banner #%41-" + std::to_string(::getpid()));
    std::filesystem::create_directories(odd);
    std::ofstream(odd / "b.htm") << "<p>hi</p>";
    const std::string url = vm::shell::BannerAddress("b.htm", odd.string());
    EXPECT_EQ(url.rfind("file://", 0), 0u);
    // A blank becomes %20, "#" becomes %23 and "%" becomes %25, so "%41" in the folder name stays
    // literal rather than being read as an escape.
    EXPECT_NE(url.find("vm%20banner%20%23%2541-"), std::string::npos) << url;
    EXPECT_EQ(url.substr(url.size() - 6), "/b.htm");
    std::filesystem::remove_all(odd);
}

}  // namespace
