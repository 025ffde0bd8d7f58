// The book's contents in the viewer: the generated contents page and its
// command, Topics from the contents' first level, the Contents button, the
// natural order of the index, and titles stored with character references.

#include <gtest/gtest.h>

#include <algorithm>

#include "bookviewer/runtime/booktext/contents.h"
#include "bookviewer/runtime/contents_page.h"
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

// A small manual: a contents page in a folder of its own, so that its links
// go up and down the tree.
const char* const kContentsHtml = R"(<html><head><title>Contents</title></head><body>
<div role="navigation"><ul><li><a href="../genindex.html">index</a></li></ul></div>
<div role="main"><ul>
<li><a href="../tutorial/index.html">The Tutorial</a><ul>
  <li><a href="../tutorial/intro.html#first-steps">1. First &amp; foremost</a></li>
  <li><a href="../tutorial/ten.html">10. Later steps</a></li>
  <li><a href="../tutorial/left-out.html">Left out of the book</a></li></ul></li>
<li><a href="../library/index.html">The Library</a></li>
<li><a href="https://example.org/more">Elsewhere</a></li>
<li><a href="../../outside.html">Leaves the book</a></li>
</ul></div></body></html>)";

class Contents : public ::testing::Test {
  protected:
    Contents() { fakes.services.Provide<vm::platform::ShellOpenService>(shell); }
    BrowserViewModel& Model() {
        if (!model)
            model = std::make_unique<BrowserViewModel>(
                BrowserViewDeps{book, registry, dir.Path() + "/", "bvres", browser, popups, search,
                                progress, fakes.services, runner, [] {}});
        return *model;
    }
    void AddPage(const std::string& name, const std::string& content, const std::string& title) {
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        Spit(dir / name, content);
        PageEntry p;
        p.FileName = name;
        p.PageTitle = title;
        p.Listed = 1;
        p.Searchable = 1;
        book.Pages.push_back(p);
    }
    void AddManual() {
        AddPage("toc/contents.html", kContentsHtml, "Contents");
        AddPage("tutorial/index.html", "t", "The Tutorial");
        AddPage("tutorial/intro.html", "i", "1. First");
        AddPage("tutorial/ten.html", "x", "10. Later");
        AddPage("library/index.html", "l", "The Library");
        booktext::SetContentsPage(book.Constants, "toc/contents.html");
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
    std::unique_ptr<BrowserViewModel> model;
};

TEST_F(Contents, TheCommandWritesATreeOfWorkingLinks) {
    AddManual();
    ASSERT_TRUE(Model().IsCommandEnabled(kCmdContents));
    Model().OnCommand(kCmdContents);
    ASSERT_FALSE(browser.loaded.empty());
    EXPECT_EQ(browser.loaded.back(), FileUrl(dir / kContentsPageName));
    const std::string page = Slurp(dir / kContentsPageName);
    // Links lead to the pages in the extraction folder, fragments kept.
    EXPECT_NE(page.find("href=\"" + FileUrl(dir / "tutorial/index.html") + "\""),
              std::string::npos);
    EXPECT_NE(page.find("href=\"" + FileUrl(dir / "tutorial/intro.html") + "#first-steps\""),
              std::string::npos);
    EXPECT_NE(page.find(">1. First &amp; foremost</a>"), std::string::npos);
    EXPECT_NE(page.find("href=\"https://example.org/more\""), std::string::npos);
    // A link that leaves the book, or names a page it does not hold, keeps
    // its text but leads nowhere.
    EXPECT_NE(page.find("<span>Leaves the book</span>"), std::string::npos);
    EXPECT_NE(page.find("<span>Left out of the book</span>"), std::string::npos);
    // The first level is open, the entries with children fold.
    EXPECT_NE(page.find("<details open><summary>"), std::string::npos);
    // The navigation bar of the contents page is not part of the contents.
    EXPECT_EQ(page.find("genindex"), std::string::npos);
}

TEST_F(Contents, WithoutAContentsPageTheCommandIsOff) {
    const struct {
        const char* constant;  // the named page (nullptr: no constant)
        bool enabled;
    } cases[] = {
        {nullptr, false},
        {"missing.html", false},  // a name the book does not hold
        {"a.html", true},
    };
    for (const auto& c : cases) {
        book = ProjectContext{};
        model.reset();
        AddPage("a.html", "<ul><li><a href='a.html'>A</a></li></ul>", "A");
        if (c.constant) booktext::SetContentsPage(book.Constants, c.constant);
        EXPECT_EQ(Model().IsCommandEnabled(kCmdContents), c.enabled)
            << (c.constant ? c.constant : "");
        browser.loaded.clear();
        Model().OnCommand(kCmdContents);
        EXPECT_EQ(browser.loaded.empty(), !c.enabled);
    }
}

TEST_F(Contents, TopicsAreTheFirstLevelInItsOrder) {
    AddManual();
    popups.answers.push_back(kTopicsFirstItem + 1);
    Model().OnCommand(kCmdTopics);
    ASSERT_EQ(popups.shown.size(), 1u);
    const auto& menu = popups.shown[0];
    std::vector<std::string> labels;
    for (const auto& item : menu)
        labels.push_back(item.label);
    // Contents order (not sorted); the entry leaving the book is left out.
    EXPECT_EQ(labels, (std::vector<std::string>{"The Tutorial", "The Library", "Elsewhere", "",
                                                kTopicsContentsLabel, kTopicsIndexLabel}));
    EXPECT_EQ(browser.loaded.back(), FileUrl(dir / "library/index.html"));

    popups.answers.push_back(kTopicsContentsItem);
    Model().OnCommand(kCmdTopics);
    EXPECT_EQ(browser.loaded.back(), FileUrl(dir / kContentsPageName));

    // A book that turns the popup off gets the contents page from Topics.
    book.Settings.TopicsPopup = 0;
    browser.loaded.clear();
    Model().OnCommand(kCmdTopics);
    EXPECT_EQ(browser.loaded.back(), FileUrl(dir / kContentsPageName));
}

TEST_F(Contents, TheIndexIsInNaturalOrderWithTitlesAsReadersSeeThem) {
    AddPage("a.html", "x", "10. Brief Tour");
    AddPage("b.html", "x", "2. Using the Interpreter");
    AddPage("c.html", "x", "\xc3\x89tudes");  // "Études": folded, before "Zebra"
    AddPage("d.html", "x", "Zebra");
    AddPage("e.html", "x", "1. Whetting &#8212; Appetite");  // stored by an older build
    AddPage("f.html", "x", "apple");
    Model().OnCommand(kCmdIndex);
    const std::string index = Slurp(dir / kIndexPageName);
    const char* const order[] = {
        "1. Whetting \u2014 Appetite", "2. Using", "10. Brief", "apple", "\xc3\x89tudes", "Zebra"};
    std::size_t at = 0;
    for (const char* title : order) {
        const std::size_t found = index.find(title, at);
        ASSERT_NE(found, std::string::npos) << title << " missing or out of order";
        at = found;
    }
    EXPECT_EQ(index.find("&amp;#8212;"), std::string::npos);
}

TEST_F(Contents, PageRequestsMatchTheTitlesReadersSee) {
    AddPage("tasks.html", "x", "Coroutines and Tasks");
    AddPage("co.html", "x", "Coroutines");
    AddPage("old.html", "x", "asyncio &#8212; Asynchronous I/O");
    const struct {
        const char* name;
        const char* page;  // "" when none opens
    } cases[] = {
        {"Coroutines and Tasks \u2014 Python 3.11.2 documentation", "tasks.html"},
        {"coroutines AND tasks", "tasks.html"},
        {"Coroutines", "co.html"},
        {"asyncio \u2014 Asynchronous I/O", "old.html"},
        {"ASYNCIO \u2014 asynchronous i/o \u2014 Python 3.11.2 documentation", "old.html"},
        {"Coroutinesque", ""},  // a title must end at a word end
    };
    for (const auto& c : cases) {
        browser.loaded.clear();
        const bool opened = Model().OpenRequested({OpenRequest::Kind::Page, c.name});
        EXPECT_EQ(opened, *c.page != '\0') << c.name;
        if (*c.page) {
            ASSERT_FALSE(browser.loaded.empty()) << c.name;
            EXPECT_EQ(browser.loaded.back(), FileUrl(dir / c.page)) << c.name;
        }
    }
}

TEST(ContentsButton, SitsAfterTopicsOrItsNeighbours) {
    const struct {
        std::vector<int> removed;  // ToolbarButton indices set to 0
        bool hasContents;
        int before;  // the button just before Contents (0: Contents first; -1: no Contents)
    } cases[] = {
        {{}, true, kCmdTopics},
        {{11}, true, kCmdIndex},       // Topics not kept
        {{10, 11}, true, kCmdSearch},  // nor Index: before About
        {{}, false, -1},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true, -1},  // an emptied toolbar stays empty
    };
    for (const auto& c : cases) {
        BookSettings s;
        for (int i : c.removed)
            s.SetToolbarButton(i, 0);
        const std::vector<int> buttons = MainFrameModel(s, c.hasContents).toolbarButtons;
        const auto at = std::find(buttons.begin(), buttons.end(), kCmdContents);
        if (c.before < 0) {
            EXPECT_EQ(at, buttons.end());
            continue;
        }
        ASSERT_NE(at, buttons.end());
        ASSERT_NE(at, buttons.begin());
        EXPECT_EQ(*(at - 1), c.before);
    }
}

}  // namespace
}  // namespace bv::viewer
