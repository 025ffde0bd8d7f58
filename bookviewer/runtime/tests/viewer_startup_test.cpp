// The start-up sequence on real book files made with the archive writer:
// order of the steps, page preparation and the home page, the failures, the
// second instance, the shortcut offer, and the clean-up that leaves nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "bookviewer/runtime/archive/archive_writer.h"
#include "bookviewer/runtime/generated_pages.h"
#include "bookviewer/runtime/startup.h"
#include "bookviewer/runtime/tests/viewer_fakes.h"
#include "bookviewer/runtime/tests/viewer_test_util.h"
#include "platform/fake/fake_services.h"

namespace bv::viewer {
namespace {

using testing::CountEntries;
using testing::Exists;
using testing::Slurp;
using testing::TempDir;
using vm::platform::Answer;
using vm::platform::ProgramEnded;

BookPageInput Page(const std::string& name, const std::string& content, bool compressed = false) {
    BookPageInput p;
    p.Entry.FileName = name;
    p.Entry.PageTitle = name;
    p.Entry.Searchable = 1;
    p.Entry.Listed = 1;
    p.Entry.Compressed = compressed ? 1 : 0;
    p.Content = content;
    return p;
}

BookInput SampleBook() {
    BookInput b;
    b.Settings.BookName = "Sample Book";
    b.Settings.Title = "Sample & Co";
    b.InstanceName = "sample-instance";
    b.Pages.push_back(Page("index.htm", "<p>fallback home</p>"));
    b.Pages.push_back(Page("pics/logo.txt", std::string(70000, 'l'), true));
    b.Pages.push_back(Page("Index.HTML", "<p>preferred home</p>"));
    b.Pages.push_back(Page("about.html", "<p>about</p>"));
    return b;
}

// A book file (a small fake executable with the archive appended) in dir.
std::string WriteBookFile(const TempDir& dir, const BookInput& book,
                          const std::string& name = "book") {
    const std::string base = "#!fake viewer executable\n";
    std::string archive, error;
    EXPECT_TRUE(BuildArchive(book, base.size(), archive, &error)) << error;
    const std::string path = dir / name;
    testing::Spit(path, base + archive);
    return path;
}

class Startup : public ::testing::Test {
  protected:
    Startup() {
        ::setenv("HOME", home.Path().c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");  // a saved shortcut's icon goes under the test's home too
        options.temporaryArea = area.Path();
        options.runtimeFolder = run.Path();
        options.settingsPath = home / "bookviewer.ini";
        options.programPath = "/opt/books/sample";
    }
    std::string UserArea() const { return area / ("bookviewer-" + std::to_string(::geteuid())); }

    TempDir files, area, run, home;
    StartupOptions options;
    vm::platform::fake::FakeServices fakes;
    testing::FakeStartupUi ui;
    TempRegistry registry;
    ProjectContext book;
    BookArchive archive;
};

TEST_F(Startup, RunsTheStepsInOrderAndPreparesThePages) {
    options.bookPath = WriteBookFile(files, SampleBook());
    int expanded = 0;
    options.expandFile = [&](const std::string&) { return ++expanded, true; };
    ViewerStartup start(archive, book, registry, fakes.services, options);
    ASSERT_EQ(start.InitInstance(ui), StartupResult::Running)
        << ::testing::PrintToString(fakes.messages.Texts());
    EXPECT_EQ(ui.steps, (std::vector<std::string>{"splash", "name", "plugins", "frame", "show"}));
    EXPECT_EQ(ui.appName, "Sample & Co");
    EXPECT_EQ(ui.splash, "");  // the book has no splash image
    EXPECT_TRUE(fakes.messages.shown.empty());
    EXPECT_EQ(expanded, 0);  // no page asks for expansion

    const std::string folder = start.Folder().Path();
    EXPECT_EQ(folder, UserArea() + "/Sample Book-" + InstanceKey("sample-instance") + "/");
    EXPECT_EQ(start.Prepared().written, 4);
    EXPECT_EQ(Slurp(folder + "pics/logo.txt"), std::string(70000, 'l'));
    // The preferred name wins although the fallback comes first.
    EXPECT_EQ(book.HomePageName, "Index.HTML");
    EXPECT_EQ(book.HomePagePath, folder + kStartPageName);
    EXPECT_NE(Slurp(book.HomePagePath).find("src=\"Index.HTML\""), std::string::npos);
    EXPECT_TRUE(Exists(folder + "bvres/deco.svg"));

    EXPECT_EQ(registry.CleanUp(), 0);
    EXPECT_EQ(CountEntries(area.Path()), 0);  // nothing left on disk
}

TEST_F(Startup, ExpandsMarkedPagesAndSkipsPagesThatCannotBeWritten) {
    BookInput b = SampleBook();
    b.Pages[3].Entry.ExpandVariables = 1;
    // A folder in the way of one page (made by an earlier page of the book):
    // that page fails, the others are written.
    b.Pages.insert(b.Pages.begin() + 2, Page("Index.HTML/part.txt", "part"));
    options.bookPath = WriteBookFile(files, b);
    std::vector<std::string> expanded;
    options.expandFile = [&](const std::string& p) { return expanded.push_back(p), true; };
    ViewerStartup start(archive, book, registry, fakes.services, options);
    ASSERT_EQ(start.InitInstance(ui), StartupResult::Running);
    EXPECT_EQ(start.Prepared().written, 4);
    EXPECT_EQ(start.Prepared().failed, (std::vector<std::string>{"Index.HTML"}));
    EXPECT_EQ(book.HomePageName, "index.htm");  // the fallback, since the preferred page is missing
    EXPECT_EQ(expanded, (std::vector<std::string>{start.Folder().Path() + "about.html"}));
}

TEST_F(Startup, AFileWithoutABookSaysSoAndMakesNoWindow) {
    const std::string plain = files / "plain";
    testing::Spit(plain, std::string(300, 'x'));
    options.bookPath = plain;
    ViewerStartup start(archive, book, registry, fakes.services, options);
    EXPECT_EQ(start.InitInstance(ui), StartupResult::NoBook);
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_NE(fakes.messages.shown[0].text.find("holds no book"), std::string::npos);
    EXPECT_TRUE(ui.steps.empty());
    registry.CleanUp();
    EXPECT_EQ(CountEntries(area.Path()), 0);
}

TEST_F(Startup, ADamagedBookShowsItsMessageAndEndsAtOnce) {
    options.bookPath = WriteBookFile(files, SampleBook());
    {
        BookArchive peek;
        ArchiveTrailer t;
        ASSERT_TRUE(peek.Open(options.bookPath));
        ASSERT_TRUE(peek.ReadTrailer(t));
        std::string bytes = Slurp(options.bookPath);
        bytes[static_cast<std::size_t>(t.SettingsOffset)] ^= 0x5A;  // break the settings magic
        testing::Spit(options.bookPath, bytes);
    }
    ViewerStartup start(archive, book, registry, fakes.services, options);
    EXPECT_THROW(start.InitInstance(ui), ProgramEnded);
    EXPECT_TRUE(fakes.program.ended);
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_NE(fakes.messages.shown[0].text.find(LoadFailureMessage(LoadFailure::Unreadable)),
              std::string::npos);
    EXPECT_EQ(ui.steps, (std::vector<std::string>{"splash"}));
}

// A lock folder that is a link or someone else's folder is never used, and the
// viewer says so instead of running without its single-instance lock.
TEST_F(Startup, ALockFolderThatIsNotOursStopsTheStartWithAMessage) {
    options.bookPath = WriteBookFile(files, SampleBook());
    options.runtimeFolder.clear();
    const char* oldTmp = std::getenv("TMPDIR");
    const char* oldRun = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedTmp = oldTmp ? oldTmp : "", savedRun = oldRun ? oldRun : "";
    ::setenv("TMPDIR", area.Path().c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string runFolder =
        area / ("bookviewer-" + std::to_string(::geteuid()) + "-run");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    TempDir elsewhere;
    std::vector<Case> cases = {
        {"a link to another folder",
         [&] { ASSERT_EQ(::symlink(elsewhere.Path().c_str(), runFolder.c_str()), 0); }, "link"},
    };
    if (::geteuid() == 0)  // only root can give a folder to someone else
        cases.push_back({"a folder of another user",
                         [&] {
                             ASSERT_EQ(::mkdir(runFolder.c_str(), 0777), 0);
                             ASSERT_EQ(::chown(runFolder.c_str(), 65534, 65534), 0);
                         },
                         "another user"});
    for (const Case& c : cases) {
        c.make();
        BookArchive a;
        ProjectContext b;
        TempRegistry r;
        testing::FakeStartupUi u;
        vm::platform::fake::FakeServices f;
        ViewerStartup start(a, b, r, f.services, options);
        EXPECT_EQ(start.InitInstance(u), StartupResult::Failed) << c.what;
        ASSERT_EQ(f.messages.shown.size(), 1u) << c.what;
        EXPECT_NE(f.messages.shown[0].text.find(kNoLockMessage), std::string::npos) << c.what;
        EXPECT_NE(f.messages.shown[0].text.find(c.reason), std::string::npos)
            << c.what << ": " << f.messages.shown[0].text;
        EXPECT_TRUE(u.steps.empty()) << c.what;
        EXPECT_EQ(CountEntries(elsewhere.Path()), 0) << c.what;
        r.CleanUp();
        ::unlink(runFolder.c_str());
        ::rmdir(runFolder.c_str());
    }
    // With a private XDG_RUNTIME_DIR the folder in the temporary area is not needed.
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), runFolder.c_str()), 0);
    ::setenv("XDG_RUNTIME_DIR", run.Path().c_str(), 1);
    {
        ViewerStartup start(archive, book, registry, fakes.services, options);
        EXPECT_EQ(start.InitInstance(ui), StartupResult::Running);
        EXPECT_EQ(start.Lock().LockPath().rfind(run.Path(), 0), 0u) << start.Lock().LockPath();
        registry.CleanUp();
    }
    ::unlink(runFolder.c_str());
    if (oldTmp) ::setenv("TMPDIR", savedTmp.c_str(), 1); else ::unsetenv("TMPDIR");
    if (oldRun) ::setenv("XDG_RUNTIME_DIR", savedRun.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(Startup, SecondStartOfTheSameBookActivatesTheFirst) {
    options.bookPath = WriteBookFile(files, SampleBook());
    ViewerStartup first(archive, book, registry, fakes.services, options);
    ASSERT_EQ(first.InitInstance(ui), StartupResult::Running);

    BookArchive archive2;
    ProjectContext book2;
    TempRegistry registry2;
    testing::FakeStartupUi ui2;
    vm::platform::fake::FakeServices fakes2;
    ViewerStartup second(archive2, book2, registry2, fakes2.services, options);
    EXPECT_EQ(second.InitInstance(ui2), StartupResult::SecondInstance);
    EXPECT_TRUE(fakes2.messages.shown.empty());
    EXPECT_TRUE(ui2.steps.empty());
    EXPECT_EQ(first.Lock().PollActivation(), 1);

    // Another book (another instance name) starts normally beside it.
    BookInput other = SampleBook();
    other.InstanceName = "other-instance";
    other.Settings.BookName = "Other";
    StartupOptions o2 = options;
    o2.bookPath = WriteBookFile(files, other, "other");
    BookArchive archive3;
    ProjectContext book3;
    TempRegistry registry3;
    testing::FakeStartupUi ui3;
    ViewerStartup third(archive3, book3, registry3, fakes2.services, o2);
    EXPECT_EQ(third.InitInstance(ui3), StartupResult::Running);
    registry3.CleanUp();
    registry.CleanUp();
}

// Two books with the same BookName and different instance names run at the
// same time: each writes its pages into a folder of its own, and closing one
// leaves the other's pages in place.
TEST_F(Startup, BooksWithTheSameNameDoNotShareOrDeleteEachOthersPages) {
    BookInput one = SampleBook();
    one.Pages[3].Content = "<p>first book</p>";
    options.bookPath = WriteBookFile(files, one);
    ViewerStartup first(archive, book, registry, fakes.services, options);
    ASSERT_EQ(first.InitInstance(ui), StartupResult::Running);

    BookInput two = SampleBook();
    two.InstanceName = "another-instance";
    two.Pages[3].Content = "<p>second book</p>";
    StartupOptions o2 = options;
    o2.bookPath = WriteBookFile(files, two, "two");
    BookArchive archive2;
    ProjectContext book2;
    TempRegistry registry2;
    testing::FakeStartupUi ui2;
    vm::platform::fake::FakeServices fakes2;
    ViewerStartup second(archive2, book2, registry2, fakes2.services, o2);
    ASSERT_EQ(second.InitInstance(ui2), StartupResult::Running)
        << ::testing::PrintToString(fakes2.messages.Texts());

    const std::string a = first.Folder().Path(), b = second.Folder().Path();
    EXPECT_NE(a, b);
    EXPECT_EQ(b, UserArea() + "/Sample Book-" + InstanceKey("another-instance") + "/");
    EXPECT_EQ(Slurp(a + "about.html"), "<p>first book</p>");
    EXPECT_EQ(Slurp(b + "about.html"), "<p>second book</p>");
    registry.CleanUp();  // the first book closes
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(Slurp(b + "about.html"), "<p>second book</p>");
    EXPECT_TRUE(Exists(book2.HomePagePath));
    EXPECT_EQ(registry2.CleanUp(), 0);
    EXPECT_FALSE(Exists(b));
}

// A book whose home page loads a style sheet (which loads an image) and a
// picture, links to the other pages, and has many more pages than those.
BookInput BookWithManyPages(int count) {
    BookInput b = SampleBook();
    b.Pages.clear();
    b.Pages.push_back(Page("late.html", "<p>a page far down the table</p>"));
    for (int i = 0; i < count; ++i)
        b.Pages.push_back(Page("p" + std::to_string(i) + ".html",
                               std::string(3000, static_cast<char>('a' + i % 26)), i % 2 == 0));
    b.Pages.push_back(Page("css/look.css", "body { background: url('../img/paper.png') }"));
    b.Pages.push_back(Page("img/paper.png", "PNG paper", true));
    b.Pages.push_back(Page("img/logo.png", "PNG logo"));
    b.Pages.push_back(Page("index.html",
                           "<link rel=stylesheet href=\"css/look.css\"><img src='img/logo.png'>"
                           "<a href=\"late.html\">late</a><a href=p1.html>one</a>"));
    return b;
}

// With the pages written in the background, the window comes up once the home
// page and what it loads are on disk; the rest follows on the worker, and a
// clean-up while it writes stops it and leaves nothing behind.
TEST_F(Startup, TheFirstPageComesFirstAndTheRestFollowsInTheBackground) {
    options.bookPath = WriteBookFile(files, BookWithManyPages(300));
    options.writeInBackground = true;
  {
    ViewerStartup start(archive, book, registry, fakes.services, options);
    PageWriter* pages = nullptr;
    ASSERT_EQ(start.InitInstance(ui), StartupResult::Running);
    pages = start.Pages();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(ThePageWriter(), pages);
    const std::string folder = start.Folder().Path();
    EXPECT_EQ(book.HomePageName, "index.html");
    // What the home page needs was written before the window was made.
    EXPECT_EQ(start.Prepared().written, 4);
    EXPECT_EQ(Slurp(folder + "css/look.css"), "body { background: url('../img/paper.png') }");
    EXPECT_EQ(Slurp(folder + "img/paper.png"), "PNG paper");
    EXPECT_EQ(Slurp(folder + "img/logo.png"), "PNG logo");
    WaitForAllPages();
    EXPECT_TRUE(pages->Finished());
    EXPECT_EQ(pages->Written(), 305);
    EXPECT_TRUE(pages->Failed().empty());
    EXPECT_EQ(Slurp(folder + "p299.html"), std::string(3000, 'a' + 299 % 26));
    EXPECT_EQ(registry.CleanUp(), 0);
    EXPECT_EQ(CountEntries(area.Path()), 0);
  }

    // Closed while the worker still writes: it stops, and nothing stays.
    BookArchive a2;
    ProjectContext b2;
    TempRegistry r2;
    testing::FakeStartupUi u2;
    vm::platform::fake::FakeServices f2;
    ViewerStartup again(a2, b2, r2, f2.services, options);
    ASSERT_EQ(again.InitInstance(u2), StartupResult::Running);
    EXPECT_EQ(r2.CleanUp(), 0);
    EXPECT_EQ(CountEntries(area.Path()), 0) << ::testing::PrintToString(r2.Folders());
}

// A page asked for (a link followed) is written next, before the pages ahead
// of it in the table, and the one who asked waits for that page only.
TEST_F(Startup, APageAskedForIsWrittenBeforeTheRest) {
    options.bookPath = WriteBookFile(files, BookWithManyPages(50));
    ASSERT_TRUE(archive.Open(options.bookPath) && archive.LoadBook(book));
    TempDir out;
    PageWriter writer(archive, book, out.Path() + "/", registry);
    std::vector<std::size_t> order;
    std::mutex orderMutex;
    std::atomic<bool> writing{false};
    writer.SetBeforeEachPage([&](std::size_t i) {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(i);
        writing = true;
        // The first page waits until the reader's request is queued.
        for (int k = 0; order.size() == 1 && writer.Asked() == 0 && k < 10000; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    writer.Start();
    while (!writing)
        std::this_thread::yield();
    const int late = writer.PageIndex("late.html");
    ASSERT_EQ(late, 0);  // first in the table: taken first anyway; ask for another
    const int wanted = writer.PageIndex("p40.html");
    EXPECT_TRUE(writer.WaitForFile("file://" + out.Path() + "/p40.html#part"));
    EXPECT_EQ(Slurp(out / "p40.html"), std::string(3000, 'a' + 40 % 26));
    {
        std::lock_guard<std::mutex> lock(orderMutex);
        ASSERT_GE(order.size(), 2u);
        EXPECT_EQ(order[1], static_cast<std::size_t>(wanted)) << ::testing::PrintToString(order);
    }
    // Addresses outside the folder and names the book does not hold return at once.
    EXPECT_TRUE(writer.WaitForFile("https://example.org/p1.html"));
    EXPECT_TRUE(writer.WaitForFile(out.Path() + "/no-such-page.html"));
    writer.WaitForAll();
    EXPECT_EQ(writer.Written(), 55);
    registry.CleanUp();
}

TEST(ReferencedFiles, WhatAPageLoadsToShowItself) {
    struct Case {
        const char* html;
        const char* page;
        std::vector<std::string> files;
    } cases[] = {
        {"<img src=\"a.png\"><IMG SRC=b%20c.png>", "index.html", {"a.png", "b c.png"}},
        {"<link rel=stylesheet href='s.css'><a href=\"other.html\">x</a>", "d/p.html", {"d/s.css"}},
        {"<area href=map.html><form action=f.html><script src=../js/x.js></script>", "d/p.html",
         {"js/x.js"}},
        {"<td background=\"bg.gif\"><div style=\"background:url(&quot;i.png&quot;)\">", "p.html",
         {"i.png", "bg.gif"}},
        {"body { background: url( '../i/p.png' ) } .x { b: url(q.png#frag) }", "c/s.css",
         {"i/p.png", "c/q.png"}},
        {"<img src=\"http://x.org/a.png\"><img src=\"/etc/passwd\"><img src=\"../../up.png\">"
         "<img src=\"#top\"><img src=\"data:image/png;base64,xx\"><iframe src=\"f.html?q=1\">",
         "p.html",
         {"f.html"}},
        {"<img src=a.png><img src=./a.png>", "p.html", {"a.png"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReferencedFiles(c.html, c.page), c.files) << c.html;
}

// The user folder in the temporary area is a link someone placed: the viewer
// runs from a private folder of its own and tells the reader so.
TEST_F(Startup, AUserFolderInTheWayIsNamedAndAPrivateOneUsed) {
    options.bookPath = WriteBookFile(files, SampleBook());
    TempDir elsewhere;
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), UserArea().c_str()), 0);
    {
        ViewerStartup start(archive, book, registry, fakes.services, options);
        ASSERT_EQ(start.InitInstance(ui), StartupResult::Running)
            << ::testing::PrintToString(fakes.messages.Texts());
        ASSERT_EQ(fakes.messages.shown.size(), 1u);
        EXPECT_NE(fakes.messages.shown[0].text.find(start.Folder().UserArea()), std::string::npos)
            << fakes.messages.shown[0].text;
        EXPECT_EQ(start.Folder().Path().rfind(UserArea() + "-", 0), 0u) << start.Folder().Path();
        EXPECT_EQ(Slurp(start.Folder().Path() + "about.html"), "<p>about</p>");
        EXPECT_EQ(registry.CleanUp(), 0);
    }
    EXPECT_EQ(CountEntries(elsewhere.Path()), 0);
    EXPECT_EQ(CountEntries(area.Path()), 1);  // the link alone
}

TEST_F(Startup, ShortcutIsOfferedOnceAndRememberedAfterAnAnswer) {
    BookInput b = SampleBook();
    b.Settings.ShortcutOffer = -1;
    b.Settings.Title = "A/B: C?";
    options.bookPath = WriteBookFile(files, b);
    fakes.messages.Queue(Answer::Yes);
    ViewerStartup start(archive, book, registry, fakes.services, options);
    ASSERT_EQ(start.InitInstance(ui), StartupResult::Running);
    ASSERT_EQ(fakes.messages.shown.size(), 1u);
    EXPECT_EQ(fakes.messages.shown[0].buttons, vm::platform::Buttons::YesNo);
    EXPECT_NE(fakes.messages.shown[0].text.find("applications menu"), std::string::npos);
    const std::string entry = home / ".local/share/applications/A B  C .desktop";
    EXPECT_NE(Slurp(entry).find("Exec=\"/opt/books/sample\""), std::string::npos);
    start.OfferShortcut();  // asked already: no second question
    EXPECT_EQ(fakes.messages.shown.size(), 1u);
    registry.CleanUp();
}

TEST_F(Startup, ShortcutQuestionComesBackAfterAFailedSave) {
    BookInput b = SampleBook();
    b.Settings.ShortcutOffer = -2;
    options.bookPath = WriteBookFile(files, b);
    testing::Spit(home / "Desktop", "a file where the folder should be");
    ViewerStartup start(archive, book, registry, fakes.services, options);
    fakes.messages.Queue(Answer::Yes);
    ASSERT_EQ(start.InitInstance(ui), StartupResult::Running);
    EXPECT_FALSE(ShortcutAlreadyAsked(options.settingsPath, "Sample Book"));
    fakes.messages.Queue(Answer::No);
    start.OfferShortcut();
    EXPECT_EQ(fakes.messages.shown.size(), 2u);
    EXPECT_TRUE(ShortcutAlreadyAsked(options.settingsPath, "Sample Book"));
    registry.CleanUp();
}

TEST(HomePage, PreferredOverFallbackWhateverTheOrder) {
    auto pages = [](std::vector<std::string> names) {
        std::vector<PageEntry> v;
        for (auto& n : names) {
            PageEntry e;
            e.FileName = n;
            v.push_back(e);
        }
        return v;
    };
    EXPECT_EQ(ChooseHomePage(pages({"a.html", "INDEX.HTM", "index.html"})), 2);
    EXPECT_EQ(ChooseHomePage(pages({"index.html", "index.htm"})), 0);
    EXPECT_EQ(ChooseHomePage(pages({"index.htm", "x", "Index.htm"})), 0);
    EXPECT_EQ(ChooseHomePage(pages({"a.html", "sub/index.html"})), -1);
    EXPECT_EQ(ChooseHomePage({}), -1);
}

}  // namespace
}  // namespace bv::viewer
