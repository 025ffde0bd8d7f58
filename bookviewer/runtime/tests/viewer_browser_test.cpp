// The browser view model: the navigation hook, new windows, the first page,
// the exit, the commands and their enabled rules, text sizes, the context
// menu, the topics popup and the generated pages.

#include <gtest/gtest.h>

#include <algorithm>

#include "bookviewer/runtime/frame_model.h"
#include "bookviewer/runtime/generated_pages.h"
#include "bookviewer/runtime/tests/viewer_fakes.h"
#include "bookviewer/runtime/tests/viewer_test_util.h"
#include "bookviewer/runtime/viewer_browser_model.h"
#include "platform/fake/fake_services.h"
#include "platform/fake/fake_shell_open.h"

namespace bv::viewer {
namespace {

using testing::Slurp;
using testing::Spit;

// The fixture builds the model over a temporary folder holding the book's pages, with fakes for
// the browser, popups, search dialog, progress and services that record what the model asks of
// them.
class Browser : public ::testing::Test {
  protected:
    Browser() {
        fakes.services.Provide<vm::platform::ShellOpenService>(shell);
        book.Settings.Title = "Cats & Dogs";
        book.HomePagePath = dir.Path() + "/" + kStartPageName;
        // The sequence fake logs "seq:" plus the text and claims only texts that contain "!!".
        runner.runSequence = [this](const std::string& t) {
            offered.push_back("seq:" + t);
            return t.find("!!") != std::string::npos;
        };
        // The script-file fake logs "script:" plus the text and claims only texts that contain
        // "!:".
        runner.runScriptFile = [this](const std::string& t) {
            offered.push_back("script:" + t);
            return t.find("!:") != std::string::npos;
        };
        runner.runAction = [this](const std::string& t) { actions.push_back(t); };
    }
    // The model is built on first use, so a test can change the book, settings or runner before
    // that. The cleanup callback logs "cleanup" into actions.
    BrowserViewModel& Model() {
        if (!model)
            model = std::make_unique<BrowserViewModel>(BrowserViewDeps{
                book, registry, dir.Path() + "/", "bvres", browser, popups, search, progress,
                fakes.services, runner, [this] { actions.push_back("cleanup"); }});
        return *model;
    }
    // Writes the page's file into the folder and appends a matching entry to the book's page
    // table.
    void AddPage(const std::string& name, const std::string& content, const std::string& title,
                 bool listed = true, bool searchable = true) {
        Spit(dir / name, content);
        PageEntry p;
        p.FileName = name;
        p.PageTitle = title;
        p.Listed = listed;
        p.Searchable = searchable;
        book.Pages.push_back(p);
    }

    testing::TempDir dir;
    ProjectContext book;
    TempRegistry registry;
    testing::FakeBrowser browser;
    testing::FakePopups popups;
    testing::FakeSearchDialog search;
    testing::FakeProgress progress;
    vm::platform::fake::FakeServices fakes;
    vm::platform::fake::FakeShellOpenService shell;
    ActionRunner runner;
    std::vector<std::string> offered, actions;
    std::unique_ptr<BrowserViewModel> model;
};

// ScriptRunning starts true here to show that the initial update clears it. Medium text is zoom
// level 2, and the only page loaded is the file URL of the home page.
TEST_F(Browser, InitialUpdateSetsMediumTextAndGoesHome) {
    Model().ScriptRunning = true;
    Model().OnInitialUpdate();
    EXPECT_FALSE(Model().ScriptRunning);
    EXPECT_EQ(browser.zoom, 2);
    EXPECT_EQ(Model().CurrentZoomCommand, kCmdTextMedium);
    ASSERT_EQ(browser.loaded.size(), 1u);
    EXPECT_EQ(browser.loaded[0], FileUrl(book.HomePagePath));
}

// The table shows the following. While a script runs, nothing is offered and nothing is cancelled.
// With ExternalLinksInBrowser 1, a web address goes to the shell and is cancelled. With 0, it is
// offered to the runner, which declines it. "%20" is decoded to a space before the sequence fake
// claims the "!!" text. "!:intro.scr" is cancelled even though the sequence fake, offered it
// first, declines it.
TEST_F(Browser, NavigationHook) {
    const struct {
        bool scriptRunning;
        int externalInBrowser;
        const char* address;
        bool cancel;
        const char* opened;        // handed to the shell ("" none)
        const char* firstOffered;  // first text offered to the runner ("" none)
    } cases[] = {
        {true, 1, "file:///b/!!Go('x')", false, "", ""},
        {false, 1, "https://example.org/", true, "https://example.org/", ""},
        {false, 0, "https://example.org/", false, "", "seq:https://example.org/"},
        {false, 1, "file:///b/!!Message('a%20b')", true, "", "seq:file:///b/!!Message('a b')"},
        {false, 1, "file:///b/!:intro.scr", true, "", "seq:file:///b/!:intro.scr"},
        {false, 1, "file:///b/page.html", false, "", "seq:file:///b/page.html"},
    };
    for (const auto& c : cases) {
        offered.clear();
        shell.opened.clear();
        book.Settings.ExternalLinksInBrowser = c.externalInBrowser;
        Model().ScriptRunning = c.scriptRunning;
        EXPECT_EQ(Model().OnBeforeNavigate(c.address), c.cancel) << c.address;
        EXPECT_EQ(shell.opened.empty() ? "" : shell.opened[0], std::string(c.opened)) << c.address;
        EXPECT_EQ(offered.empty() ? "" : offered[0], std::string(c.firstOffered)) << c.address;
    }
    // A failing shell keeps the navigation cancelled without a message.
    shell.result = false;
    book.Settings.ExternalLinksInBrowser = 1;
    Model().ScriptRunning = false;
    // shell.result is false here, yet the address is still cancelled and no message is queued.
    EXPECT_TRUE(Model().OnBeforeNavigate("http://x"));
    EXPECT_TRUE(fakes.messages.shown.empty());
}

// An empty ActionRunner has no functions: navigation goes ahead, the document-complete and destroy
// steps run no actions, and only the cleanup callback is logged.
TEST_F(Browser, RunnerWithoutFunctionsDeclines) {
    runner = ActionRunner{};
    EXPECT_FALSE(Model().OnBeforeNavigate("file:///b/!!Go('x')"));
    Model().OnDocumentComplete();
    Model().OnDestroy();
    EXPECT_EQ(actions, (std::vector<std::string>{"cleanup"}));
}

// With no modifier flag set the call returns true; with any one of the three set it returns false.
// Only the first flag queues the kNewWindowRefused message.
TEST_F(Browser, NewWindowsByModifierKeys) {
    EXPECT_TRUE(Model().OnNewWindow({}));
    EXPECT_FALSE(Model().OnNewWindow({false, true, false}));
    EXPECT_FALSE(Model().OnNewWindow({false, false, true}));
    EXPECT_TRUE(fakes.messages.shown.empty());  // only Shift brings the message
    EXPECT_FALSE(Model().OnNewWindow({true, false, false}));
    EXPECT_EQ(fakes.messages.Texts(), (std::vector<std::string>{kNewWindowRefused}));
}

// The start message is shown trimmed, with the book's Title as its caption. The start action runs
// only on the first completed document, not on the second.
TEST_F(Browser, FirstDocumentShowsStartMessageAndRunsStartActionOnce) {
    book.Settings.StartMessage = "  Welcome!  ";
    book.Settings.StartAction = "!!Message('hi')";
    Model().OnDocumentComplete();
    Model().OnDocumentComplete();
    EXPECT_TRUE(Model().StartupDone);
    EXPECT_EQ(fakes.messages.Texts(), (std::vector<std::string>{"Welcome!"}));
    EXPECT_EQ(fakes.messages.shown[0].caption, "Cats & Dogs");
    EXPECT_EQ(actions, (std::vector<std::string>{"!!Message('hi')"}));
    book.Settings.StartMessage = "   ";
    // A fresh model with a null cleanup callback and a message of only spaces shows nothing more,
    // so the count stays at one.
    BrowserViewModel second(BrowserViewDeps{book, registry, dir.Path() + "/", "bvres", browser,
                                            popups, search, progress, fakes.services, runner,
                                            nullptr});
    second.OnDocumentComplete();
    EXPECT_EQ(fakes.messages.shown.size(), 1u);  // a blank message is not shown
}

// The exit action is logged before the cleanup callback, and the second OnDestroy adds nothing.
TEST_F(Browser, DestroyRunsExitActionThenCleanUpOnce) {
    book.Settings.ExitAction = "!!Beep";
    Model().OnDestroy();
    Model().OnDestroy();
    EXPECT_EQ(actions, (std::vector<std::string>{"!!Beep", "cleanup"}));
}

// A page that is neither listed nor searchable leaves Search, Index and Topics off, and Back
// starts off. Marking the page as listed and searchable turns on the first three. IndexPageMode 1
// turns off Index and Topics, and AboutPageMode 1 turns off About.
TEST_F(Browser, CommandEnabledRules) {
    AddPage("a.html", "x", "A", /*listed=*/false, /*searchable=*/false);
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdSearch));
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdIndex));
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdTopics));
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdBack));
    book.Pages[0].Listed = book.Pages[0].Searchable = 1;
    EXPECT_TRUE(Model().IsCommandEnabled(kCmdSearch));
    EXPECT_TRUE(Model().IsCommandEnabled(kCmdIndex));
    EXPECT_TRUE(Model().IsCommandEnabled(kCmdTopics));
    book.Settings.IndexPageMode = 1;
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdIndex));
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdTopics));
    EXPECT_TRUE(Model().IsCommandEnabled(kCmdAbout));
    book.Settings.AboutPageMode = 1;
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdAbout));
    // These state changes turn Back on and Forward off, as the next two checks show.
    Model().OnCommandStateChange(2, true);
    Model().OnCommandStateChange(1, false);
    EXPECT_TRUE(Model().IsCommandEnabled(kCmdBack));
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdForward));
    browser.enabled[static_cast<int>(BrowserCommand::Copy)] = false;
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdCopy));
    Model().OnCommand(kCmdCopy);  // a disabled command does nothing
    Model().OnCommand(kCmdBack);
    Model().OnCommand(kCmdForward);
    Model().OnCommand(kCmdPrint);
    // Copy (disabled in the browser fake) and Forward (off) do nothing, so only back and print
    // reach the browser.
    EXPECT_EQ(browser.calls, (std::vector<std::string>{"back", "print"}));
}

// Choosing the smallest size sets zoom 0 and checks that command. The size popup lists ids 5 down
// to 1 from largest to smallest, with id 1 checked. Answering 5 sets zoom 4, so id n gives zoom n
// minus 1.
TEST_F(Browser, TextSizeCommandsAndPopup) {
    Model().OnCommand(kCmdTextSmallest);
    EXPECT_EQ(browser.zoom, 0);
    EXPECT_TRUE(Model().IsCommandChecked(kCmdTextSmallest));
    EXPECT_FALSE(Model().IsCommandChecked(kCmdTextMedium));
    popups.answers.push_back(5);
    Model().OnCommand(kCmdTextSizeMenu);
    ASSERT_EQ(popups.shown.size(), 1u);
    const auto& menu = popups.shown[0];
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[0].id, 5);
    EXPECT_EQ(menu[4].id, 1);
    EXPECT_TRUE(menu[4].checked);  // the smallest size is the last item
    EXPECT_FALSE(menu[0].checked);
    EXPECT_EQ(browser.zoom, 4);
    EXPECT_EQ(Model().CurrentZoomCommand, kCmdTextLargest);
}

// With the menu disabled, no popup appears and kContextMenuOff is shown instead.
TEST_F(Browser, ContextMenu) {
    book.Settings.ContextMenuEnabled = 0;
    Model().OnContextMenu();
    EXPECT_TRUE(popups.shown.empty());
    EXPECT_EQ(fakes.messages.Texts(), (std::vector<std::string>{kContextMenuOff}));

    book.Settings.ContextMenuEnabled = 1;
    browser.enabled[static_cast<int>(BrowserCommand::SelectAll)] = false;
    Model().OnCommandStateChange(1, true);
    popups.answers.push_back(kCtxPrint);
    Model().OnContextMenu();
    ASSERT_EQ(popups.shown.size(), 1u);
    std::vector<int> ids;
    std::vector<bool> enabled;
    for (const auto& i : popups.shown[0]) {
        ids.push_back(i.id);
        enabled.push_back(i.enabled);
    }
    // The 0 ids are separators, and they count as enabled. With SelectAll off and state 1 on, the
    // first and fifth items come out disabled.
    EXPECT_EQ(ids, (std::vector<int>{100, 101, 0, 300, 301, 0, 400}));
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true, false, true, true}));
    // The chosen kCtxPrint item sends print to the browser.
    EXPECT_EQ(browser.calls, (std::vector<std::string>{"print"}));
}

// The thirty pages p0 to p29 are titled T&50 down to T&21. The popup takes the first twenty in
// table order (T&50 to T&31) and sorts them by title, so p19's T&31 comes first and T&50 last.
// Each '&' is doubled in the labels.
TEST_F(Browser, TopicsPopupFirstTwentyListedSortedWithTheIndexItem) {
    for (int i = 0; i < 30; ++i)
        AddPage("p" + std::to_string(i) + ".html", "x", "T&" + std::to_string(50 - i));
    popups.answers.push_back(kTopicsFirstItem + 0);
    Model().OnCommand(kCmdTopics);
    ASSERT_EQ(popups.shown.size(), 1u);
    const auto& menu = popups.shown[0];
    ASSERT_EQ(menu.size(), 22u);        // 20 topics, a separator, the index item
    EXPECT_EQ(menu[0].label, "T&&31");  // p19 has the smallest title among the first 20
    EXPECT_EQ(menu[0].id, 1000);
    EXPECT_EQ(menu[19].label, "T&&50");
    EXPECT_EQ(menu[20].id, 0);
    EXPECT_EQ(menu[21].id, kTopicsIndexItem);
    // Answering the first item loads p19, the top of the sorted list, and progress is reported
    // while the list is built.
    EXPECT_EQ(browser.loaded.back(), FileUrl(dir.Path() + "/p19.html"));
    EXPECT_FALSE(progress.log.empty());

    popups.answers.push_back(kTopicsIndexItem);
    Model().OnCommand(kCmdTopics);
    EXPECT_EQ(browser.loaded.back(), FileUrl(dir.Path() + "/" + kIndexPageName));
    const std::string index = Slurp(dir / kIndexPageName);
    // The generated index page lists all thirty pages, with '&' written as an HTML entity; T&21 is
    // the last page and outside the popup's twenty.
    EXPECT_NE(index.find("T&amp;21"), std::string::npos);  // the index lists all 30

    const std::size_t before = browser.loaded.size();
    Model().OnCommand(kCmdTopics);  // no choice: nothing happens
    EXPECT_EQ(browser.loaded.size(), before);
    book.Settings.TopicsPopup = 0;
    Model().OnCommand(kCmdTopics);
    // The third popup had no queued answer, so it changed nothing. With TopicsPopup 0 no fourth
    // popup appears and the index page loads directly.
    EXPECT_EQ(popups.shown.size(), 3u);  // no popup, the index page instead
    EXPECT_EQ(browser.loaded.back(), FileUrl(dir.Path() + "/" + kIndexPageName));
}

TEST_F(Browser, SearchDialogAndResultsPage) {
    AddPage("a.html", "<p>the quick brown fox</p>", "Fox page");
    AddPage("b.html", "<p>nothing</p>", "Other");
    // No answer is queued, so the dialog is cancelled and nothing loads.
    Model().OnCommand(kCmdSearch);  // cancelled
    EXPECT_EQ(search.asked, 1);
    EXPECT_TRUE(browser.loaded.empty());
    // The upper-case query "FOX" still finds "fox" in a.html, while b.html's title stays off the
    // results page.
    search.answers.push_back({"FOX", false});
    Model().OnCommand(kCmdSearch);
    ASSERT_EQ(browser.loaded.size(), 1u);
    EXPECT_EQ(browser.loaded[0], FileUrl(dir.Path() + "/" + kResultsPageName));
    const std::string results = Slurp(dir / kResultsPageName);
    EXPECT_NE(results.find("Fox page"), std::string::npos);
    EXPECT_EQ(results.find(">Other<"), std::string::npos);
    EXPECT_EQ(progress.log,
              (std::vector<std::string>{std::string("begin ") + kSearchProgressText, "end"}));
    EXPECT_EQ(progress.steps.size(), 2u);
    // The results page is recorded in the registry, so it is deleted at exit.
    EXPECT_TRUE(registry.HasFile(dir.Path() + "/" + kResultsPageName));
    const std::string none = Slurp(Model().ShowSearchResults("   ", false));
    EXPECT_NE(none.find("No pages were found"), std::string::npos);
}

// AboutPageMode 2 loads the book's own About file and writes no generated page; mode 0 writes the
// generated page with the Title escaped.
TEST_F(Browser, AboutAndIndexPagesByMode) {
    book.Settings.AboutPageMode = 2;
    book.Settings.AboutPageFile = "my about.html";
    Model().OnCommand(kCmdAbout);
    EXPECT_EQ(browser.loaded.back(), FileUrl(dir.Path() + "/my about.html"));
    EXPECT_FALSE(testing::Exists(dir / kAboutPageName));
    book.Settings.AboutPageMode = 0;
    Model().OnCommand(kCmdAbout);
    EXPECT_NE(Slurp(dir / kAboutPageName).find("Cats &amp; Dogs"), std::string::npos);
    AddPage("a.html", "x", "A");
    book.Settings.IndexPageMode = 2;
    // An IndexPageFile that climbs out of the folder still ends up loading an address inside the
    // extraction folder.
    book.Settings.IndexPageFile = "../../etc/passwd";
    Model().OnCommand(kCmdIndex);
    EXPECT_EQ(browser.loaded.back().rfind(FileUrl(dir.Path() + "/"), 0), 0u);
}

TEST_F(Browser, AGeneratedPageThatCannotBeWrittenShowsItsMessage) {
    AddPage("a.html", "x", "A");
    // The resource folder "missing/" does not exist, so every generated page fails to be written.
    BrowserViewModel broken(BrowserViewDeps{book, registry, dir.Path() + "/missing/", "bvres",
                                            browser, popups, search, progress, fakes.services,
                                            runner, nullptr});
    broken.ShowAbout();
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].text.rfind(kPageNotWritten, 0), 0u);
    // The failure shows a message starting with kPageNotWritten, yet the address is still loaded.
    EXPECT_EQ(browser.loaded.back(), FileUrl(dir.Path() + "/missing/" + kAboutPageName));
    const std::string html = broken.ShowHtmlText("<p>x</p>");
    // ShowHtmlText returns the page's path even when writing fails, and shows a second message.
    EXPECT_EQ(html, dir.Path() + "/missing/" + kHtmlTextPageName);
    EXPECT_EQ(fakes.messages.shown.size(), 2u);
    // With a working folder, the HTML text is written unchanged.
    EXPECT_EQ(Slurp(Model().ShowHtmlText("<b>raw</b>")), "<b>raw</b>");
}

// A search remembers its result addresses (with the hit fragment) and puts a
// snippet and the hit count on the results page; the page's reports of its
// hits drive the count in the status bar and the hit commands.
TEST_F(Browser, SearchResultsLeadToHighlightedHits) {
    AddPage("fox.html", "<p>A fox and a FOX.</p>", "Foxes");
    AddPage("dog.html", "<p>No animals here.</p>", "Dogs");
    // Only its keyword matches on dog.html, so its result shows HitCountText(0).
    book.Pages.back().Keywords = "fox";
    const std::string results = Model().ShowSearchResults("fox", false);
    const std::string page = Slurp(results);
    EXPECT_NE(page.find("A <mark>fox</mark> and a <mark>FOX</mark>."), std::string::npos) << page;
    EXPECT_NE(page.find("2 hits in the text"), std::string::npos);
    EXPECT_NE(page.find(HitCountText(0)), std::string::npos) << "the keyword-only page";
    EXPECT_EQ(Model().ResultAddress(0), HitAddress(dir / "fox.html", {"fox"}, false));
    // The query matches two pages, so index 2 is past the end and gives an empty address.
    EXPECT_EQ(Model().ResultAddress(2), "");

    EXPECT_FALSE(Model().IsCommandEnabled(kCmdNextHit));
    EXPECT_EQ(Model().HitStatusText(), "");
    // A page report "hits:current:total" sets the status text and enables the hit commands.
    Model().OnPageMessage("hits:1:2");
    EXPECT_EQ(Model().HitStatusText(), "Hit 1 of 2");
    EXPECT_TRUE(Model().IsCommandEnabled(kCmdNextHit));
    Model().OnCommand(kCmdNextHit);
    Model().OnCommand(kCmdPrevHit);
    EXPECT_EQ(browser.scripts, (std::vector<std::string>{MoveHitScript(1), MoveHitScript(-1)}));
    // The reports are ignored when the current hit is past the total or negative, when a field is
    // missing, when a number has a trailing character, or when the prefix is not "hits".
    for (const char* junk : {"hits:3:2", "hits:-1:2", "hits:1", "hits:1:2x", "other"})
        Model().OnPageMessage(junk);
    EXPECT_EQ(Model().HitStatusText(), "Hit 1 of 2") << "malformed reports are ignored";
    // A total of 0 gives the no-hits text and leaves Previous hit off.
    Model().OnPageMessage("hits:0:0");
    EXPECT_EQ(Model().HitStatusText(), "No hits on this page");
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdPrevHit));
    // Leaving the page clears them.
    Model().OnPageMessage("hits:2:2");
    // Navigating away clears the hit count, so Next hit goes off and runs no script.
    Model().OnNavigated("file:///elsewhere.html");
    EXPECT_EQ(Model().HitStatusText(), "");
    EXPECT_FALSE(Model().IsCommandEnabled(kCmdNextHit));
    Model().OnCommand(kCmdNextHit);
    EXPECT_EQ(browser.scripts.size(), 2u) << "disabled commands do nothing";
}

// Each toggle flips DarkPages, installs PageScript for the new state as the injected page script,
// and runs DarkModeScript on the current page.
TEST_F(Browser, DarkPagesSwitchThePageAndTheInjectedScript) {
    EXPECT_FALSE(Model().IsCommandChecked(kCmdDarkPages));
    Model().OnCommand(kCmdDarkPages);
    EXPECT_TRUE(Model().DarkPages);
    EXPECT_TRUE(Model().IsCommandChecked(kCmdDarkPages));
    EXPECT_EQ(browser.pageScript, PageScript(true));
    EXPECT_NE(browser.pageScript.find("var DARK = true"), std::string::npos);
    EXPECT_EQ(browser.scripts.back(), DarkModeScript(true));
    Model().OnCommand(kCmdDarkPages);
    EXPECT_EQ(browser.pageScript, PageScript(false));
    EXPECT_EQ(browser.scripts.back(), DarkModeScript(false));
}

TEST_F(Browser, BestMatchesFromTheDialogAndRequests) {
    // The usual order prefers a.html (the word repeated early in its text and
    // inside its title "Lanterns"); best matches prefer b.html, whose title and
    // heading are the word itself.
    AddPage("a.html", "<p>lantern lantern, then much more text here about other things</p>",
            "Lanterns");
    AddPage("b.html",
            "<main><h1>Lantern</h1><p>How to light one: first a good deal of text about "
            "wicks, oil, glass and matches, and only then the lantern.</p></main>",
            "Lantern");
    AddPage("c.html", "<p>nothing</p>", "Nothing");
    // The lambda returns "ab" or "ba" by where each file name first appears on the results page,
    // and also checks that c.html is never listed.
    auto order = [&](const std::string& results) {
        const std::size_t a = results.find("a.html"), b = results.find("b.html");
        EXPECT_EQ(results.find("c.html"), std::string::npos);
        return a < b ? std::string("ab") : std::string("ba");
    };
    // The third field asks for best matches; it is off here, so the dialog is not shown with best
    // matches selected.
    search.answers.push_back({"lantern", false, false});
    Model().OnCommand(kCmdSearch);
    EXPECT_FALSE(search.bestShown);
    const std::string usual = order(Slurp(dir / kResultsPageName));
    search.answers.push_back({"lantern", false, true});
    Model().OnCommand(kCmdSearch);
    EXPECT_EQ(order(Slurp(dir / kResultsPageName)), "ba");
    EXPECT_EQ(usual, "ab");
    EXPECT_TRUE(Model().BestMatches);  // remembered for the next dialog
    Model().OnCommand(kCmdSearch);     // cancelled
    // The cancelled dialog still opens with best matches selected, because the previous search
    // turned BestMatches on.
    EXPECT_TRUE(search.bestShown);
    // The address of a result carries the query's words without quotes or '*'.
    Model().ShowSearchResults("\"light one\" lant*", false, true);
    ASSERT_FALSE(Model().ResultAddress(0).empty());
    EXPECT_EQ(Model().ResultAddress(0),
              HitAddress(dir / "b.html", {"light", "one", "lant"}, false));
    // A request from the command line or another start.
    Model().BestMatches = false;
    // The request's third field asks for best matches, and it turns BestMatches back on.
    OpenRequest r{OpenRequest::Kind::Search, "lantern", true};
    EXPECT_TRUE(Model().OpenRequested(r));
    EXPECT_EQ(order(Slurp(dir / kResultsPageName)), "ba");
    EXPECT_TRUE(Model().BestMatches);
}

// A page request matches a file name ignoring case, or a page title ("introduction" finds
// Introduction). A plain fragment is kept, a fragment carrying a command is dropped, and a path
// leaving the folder is refused with one message.
TEST_F(Browser, OpenRequestsGoToPagesAndSearches) {
    AddPage("intro.html", "<p>intro fox</p>", "Introduction");
    AddPage("sub/b c.html", "", "Setup");
    const struct {
        OpenRequest::Kind kind;
        const char* text;
        bool opened;
        std::string loaded;  // last address loaded
    } cases[] = {
        {OpenRequest::Kind::Page, "intro.html", true, FileUrl(dir / "intro.html")},
        {OpenRequest::Kind::Page, "SUB/B C.HTML#step-2", true,
         FileUrl(dir / "sub/b c.html") + "#step-2"},
        {OpenRequest::Kind::Page, "introduction", true, FileUrl(dir / "intro.html")},
        // A fragment that is not a plain place name is dropped (no command rides along).
        {OpenRequest::Kind::Page, "intro.html#!!Run('x')", true, FileUrl(dir / "intro.html")},
        {OpenRequest::Kind::Page, "../etc/passwd", false, ""},
        {OpenRequest::Kind::Search, "fox", true, FileUrl(dir / kResultsPageName)},
    };
    for (const auto& c : cases) {
        browser.loaded.clear();
        fakes.messages.shown.clear();
        EXPECT_EQ(Model().OpenRequested({c.kind, c.text}), c.opened) << c.text;
        EXPECT_EQ(browser.loaded.empty() ? "" : browser.loaded.back(), c.loaded) << c.text;
        EXPECT_EQ(fakes.messages.shown.size(), c.opened ? 0u : 1u) << c.text;
    }
    // CurrentBookPage gives the page relative to the folder, with its fragment, and gives "" for
    // the generated results page.
    browser.current = FileUrl(dir / "sub/b c.html") + "#step-2";
    EXPECT_EQ(Model().CurrentBookPage(), "sub/b c.html#step-2");
    browser.current = FileUrl(dir / kResultsPageName);
    EXPECT_EQ(Model().CurrentBookPage(), "");

    for (PageEntry& p : book.Pages)
        p.Searchable = 0;
    // When no page is searchable, a search request fails with kNothingToSearch.
    EXPECT_FALSE(Model().OpenRequested({OpenRequest::Kind::Search, "fox"}));
    EXPECT_EQ(fakes.messages.Texts().back(), kNothingToSearch);
}

// Previous hit and Next hit follow Find on the toolbar. With all fifteen buttons on, turning off
// ToolbarButton7 (Find) also removes both hit buttons, leaving twelve.
TEST(FrameModel, HitButtonsFollowTheFindButton) {
    BookSettings s;
    const std::vector<int> all = MainFrameModel(s).toolbarButtons;
    const auto find = std::find(all.begin(), all.end(), kCmdFind);
    ASSERT_NE(find, all.end());
    ASSERT_LE(find + 3, all.end());
    EXPECT_EQ(*(find + 1), kCmdPrevHit);
    EXPECT_EQ(*(find + 2), kCmdNextHit);
    EXPECT_EQ(all.size(), 15u);
    s.ToolbarButton7 = 0;  // Find
    const std::vector<int> none = MainFrameModel(s).toolbarButtons;
    EXPECT_EQ(std::count(none.begin(), none.end(), kCmdNextHit), 0);
    EXPECT_EQ(none.size(), 12u);
}

}  // namespace
}  // namespace bv::viewer
