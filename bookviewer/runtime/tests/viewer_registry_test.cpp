// The temporary-file registry, the extraction folder, the single-instance
// lock and the shortcut rules.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "bookviewer/runtime/exit_signals.h"
#include "bookviewer/runtime/extraction.h"
#include "bookviewer/runtime/instance_lock.h"
#include "bookviewer/runtime/shortcut.h"
#include "bookviewer/runtime/temp_registry.h"
#include "bookviewer/runtime/tests/viewer_test_util.h"
#include "bookviewer/runtime/viewer_icon.h"

namespace bv::viewer {
namespace {

using testing::CountEntries;
using testing::Exists;
using testing::Spit;
using testing::TempDir;

// Files go first, then folders, newest first. b was recorded after a, so it is removed while a is
// still there, and then a is empty and can go.
TEST(TempRegistry, CleanUpRemovesFilesThenFoldersNewestFirst) {
    TempDir tmp;
    TempRegistry reg;
    const std::string a = tmp / "a";
    const std::string b = a + "/b";
    ASSERT_EQ(::mkdir(a.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(b.c_str(), 0700), 0);
    reg.AddFolder(a);
    reg.AddFolder(b);  // b is inside a: only removable when it goes first
    Spit(a + "/one.html", "1");
    Spit(b + "/two.html", "2");
    reg.AddFile(a + "/one.html");
    reg.AddFile(b + "/two.html");
    reg.AddFile(b + "/two.html");  // recorded twice, deleted once
    // The file recorded twice is counted once.
    EXPECT_EQ(reg.FileCount(), 2u);
    // CleanUp returns how many recorded entries it could not remove. Zero here means all of them
    // went, so tmp is left empty.
    EXPECT_EQ(reg.CleanUp(), 0);
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(CountEntries(tmp.Path()), 0);
}

// An unrecorded file in a recorded folder must survive. Its folder then cannot be removed and
// counts as one left over.
TEST(TempRegistry, NeverDeletesWhatItDidNotRecord) {
    TempDir tmp;
    TempRegistry reg;
    const std::string a = tmp / "a";
    ASSERT_EQ(::mkdir(a.c_str(), 0700), 0);
    reg.AddFolder(a);
    Spit(a + "/mine", "m");
    Spit(a + "/users-own", "u");
    reg.AddFile(a + "/mine");
    int hookRuns = 0;
    // The hook runs before anything is deleted. The second clean-up has nothing recorded, and the
    // hook does not run again.
    reg.SetBeforeDelete([&] { ++hookRuns; });
    EXPECT_EQ(reg.CleanUp(), 1);  // the folder is not empty, so it stays
    EXPECT_EQ(hookRuns, 1);
    EXPECT_FALSE(Exists(a + "/mine"));
    EXPECT_TRUE(Exists(a + "/users-own"));
    EXPECT_EQ(reg.CleanUp(), 0);  // nothing recorded any more; the hook ran once only
    EXPECT_EQ(hookRuns, 1);
}

// Slash, backslash and colon become '_'. A leading dot becomes '_', so ".." gives "_.". An empty
// or blank name becomes "book". Each byte of é becomes its own '_', and long names are cut to 100
// bytes.
TEST(Extraction, SafeFolderNames) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"My Book 2", "My Book 2"},
        {"a/b\\c:d", "a_b_c_d"},
        {"..", "_."},
        {".hidden", "_hidden"},
        {"", "book"},
        {"   ", "book"},
        {"caf\xc3\xa9", "caf__"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFolderName(c.in), c.out) << c.in;
    EXPECT_EQ(SafeFolderName(std::string(300, 'x')).size(), 100u);
}

// Backslashes become slashes, and "." and empty segments are dropped. A name that climbs out with
// "..", an absolute path, a drive letter, a trailing slash, an empty name or an embedded NUL gives
// "".
TEST(Extraction, SafeRelativeNames) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"index.html", "index.html"},
        {"img\\logo.png", "img/logo.png"},
        {"./a//b.html", "a/b.html"},
        {"../etc/passwd", ""},
        {"a/../../b", ""},
        {"/etc/passwd", ""},
        {"C:\\x.html", ""},
        {"dir/", ""},
        {"", ""},
        {std::string("a\0b", 3), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeRelativeName(c.in), c.out) << c.in;
}

TEST(Extraction, FolderIsPrivateAndRemovedByCleanUp) {
    TempDir tmp;
    TempRegistry reg;
    // The path is the base folder, then bookviewer-<euid>, then the safe book name, a '-', and the
    // instance key, with a trailing slash. The user area and the book folder are both mode 0700.
    ExtractionFolder folder("My/Book", reg, tmp.Path());
    const std::string path = folder.Path();
    const std::string user = tmp / ("bookviewer-" + std::to_string(::geteuid()));
    // No instance name has been set, so the key of the empty name is used, and "My/Book" becomes
    // My_Book.
    ASSERT_EQ(path, user + "/My_Book-" + InstanceKey("") + "/");
    struct stat st {};
    ASSERT_EQ(::stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.Path(), path);  // computed again, same answer

    // PathForFile cleans the name, creates the missing subfolders and returns the full path. A
    // name that would leave the folder gives "".
    const std::string page = folder.PathForFile("img\\deep/logo.png");
    EXPECT_EQ(page, path + "img/deep/logo.png");
    EXPECT_TRUE(Exists(path + "img/deep"));
    EXPECT_EQ(folder.PathForFile("../outside.html"), "");
    Spit(page, "png");
    // Only the file is recorded, yet tmp ends up empty, so the folders the extraction created were
    // registered with reg as well.
    reg.AddFile(page);
    EXPECT_EQ(reg.CleanUp(), 0);
    EXPECT_EQ(CountEntries(tmp.Path()), 0);
}

// Two books with the same BookName and different instance names run side by
// side: each has a folder of its own, and closing one leaves the other's pages.
TEST(Extraction, BooksWithTheSameNameAndOtherInstancesKeepTheirOwnFolders) {
    TempDir tmp;
    TempRegistry regA, regB;
    // The same book name with different instance names gives different keys and so different
    // folders, each cleaned by its own registry.
    ExtractionFolder a("Book", regA, tmp.Path());
    ExtractionFolder b("Book", regB, tmp.Path());
    a.SetInstanceName("first");
    b.SetInstanceName("second");
    const std::string user = tmp / ("bookviewer-" + std::to_string(::geteuid()));
    ASSERT_EQ(a.Path(), user + "/Book-" + InstanceKey("first") + "/");
    ASSERT_EQ(b.Path(), user + "/Book-" + InstanceKey("second") + "/");
    EXPECT_EQ(a.FolderName(), "Book-" + InstanceKey("first"));
    const std::string pageA = a.PathForFile("index.html");
    const std::string pageB = b.PathForFile("index.html");
    ASSERT_NE(pageA, pageB);
    Spit(pageA, "first book");
    Spit(pageB, "second book");
    regA.AddFile(pageA);
    regB.AddFile(pageB);
    EXPECT_EQ(testing::Slurp(pageA), "first book");
    // Closing the first book must leave the second one's page untouched.
    regA.CleanUp();  // the first book closes
    EXPECT_FALSE(Exists(pageA));
    EXPECT_EQ(testing::Slurp(pageB), "second book");
    EXPECT_EQ(regB.CleanUp(), 0);
    // After both clean-ups, the per-user area is left empty.
    EXPECT_EQ(CountEntries(user), 0);
}

// The folder is locked while its viewer runs: a second holder is refused and
// does not touch the pages.
TEST(Extraction, AFolderInUseIsRefused) {
    // The folder for book "Book" with instance "same" is locked by a. A second holder gets an
    // empty path and an error mentioning "in use".
    TempDir tmp;
    TempRegistry regA, regB;
    ExtractionFolder a("Book", regA, tmp.Path());
    a.SetInstanceName("same");
    const std::string page = a.PathForFile("index.html");
    ASSERT_NE(page, "");
    Spit(page, "in use");
    regA.AddFile(page);
    {
        ExtractionFolder b("Book", regB, tmp.Path());
        b.SetInstanceName("same");
        EXPECT_EQ(b.Path(), "");
        EXPECT_NE(b.Error().find("in use"), std::string::npos) << b.Error();
        // Cleaning the refused holder's registry must not remove a's page.
        regB.CleanUp();
    }
    EXPECT_EQ(testing::Slurp(page), "in use");
    EXPECT_EQ(regA.CleanUp(), 0);
}

// A viewer that was killed leaves its folder behind with the lock free: the
// next start of that book empties it before use, so that all of it goes at
// exit, and a start of another book removes it as well.
TEST(Extraction, AStaleFolderIsCleanedWhenItsLockIsFree) {
    TempDir tmp;
    const std::string user = tmp / ("bookviewer-" + std::to_string(::geteuid()));
    // The child extracts a page and then kills itself with SIGKILL, so no clean-up code runs. The
    // folder stays behind while the lock is no longer held.
    auto killedViewer = [&](const std::string& instance) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            TempRegistry reg;
            ExtractionFolder f("Book", reg, tmp.Path());
            f.SetInstanceName(instance);
            const std::string p = f.PathForFile("sub/left.html");
            // _Exit skips destructors, so a failed setup ends with status 1, which the parent's
            // signal check then rejects.
            if (p.empty()) std::_Exit(1);
            Spit(p, "left behind");
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // This ASSERT returns only from the lambda. The caller's next ASSERT on the left-behind
        // file stops the test.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
    };
    killedViewer("one");
    const std::string stale = user + "/Book-" + InstanceKey("one");
    ASSERT_TRUE(Exists(stale + "/sub/left.html"));
    {
        TempRegistry reg;
        // A new start of the same book and instance reuses the stale folder but empties it first,
        // so the old sub folder is gone.
        ExtractionFolder f("Book", reg, tmp.Path());
        f.SetInstanceName("one");
        ASSERT_EQ(f.Path(), stale + "/");
        EXPECT_FALSE(Exists(stale + "/sub"));
        EXPECT_EQ(reg.CleanUp(), 0);
    }
    EXPECT_EQ(CountEntries(user), 0);

    killedViewer("two");
    ASSERT_TRUE(Exists(user + "/Book-" + InstanceKey("two") + "/sub/left.html"));
    {
        TempRegistry reg;
        // Starting a different book and instance also removes the stale folder of instance two,
        // together with its ".lock" file beside it.
        ExtractionFolder f("Other", reg, tmp.Path());
        f.SetInstanceName("three");
        ASSERT_NE(f.Path(), "");
        EXPECT_FALSE(Exists(user + "/Book-" + InstanceKey("two")));
        EXPECT_FALSE(Exists(user + "/Book-" + InstanceKey("two") + ".lock"));
        EXPECT_EQ(reg.CleanUp(), 0);
    }
    EXPECT_EQ(CountEntries(user), 0);
}

// SIGTERM and SIGINT reach the main loop through the pipe; the loop cleans up
// and the process still ends by the signal.
TEST(ExitSignals, TheLoopCleansUpAndEndsByTheSignal) {
    // Each signal runs in a fresh child and a fresh temporary folder.
    for (const int sig : {SIGTERM, SIGINT}) {
        TempDir tmp;
        const std::string user = tmp / ("bookviewer-" + std::to_string(::geteuid()));
        const pid_t pid = ::fork();
        if (pid == 0) {
            TempRegistry reg;
            ExtractionFolder f("Book", reg, tmp.Path());
            const std::string p = f.PathForFile("index.html");
            // The folder and the signal handling must both be set up before the signal is raised,
            // otherwise the child exits with status 1.
            if (p.empty() || !InstallExitSignals()) std::_Exit(1);
            Spit(p, "page");
            reg.AddFile(p);
            ::kill(::getpid(), sig);  // handled: the process goes on
            // The loop polls up to 500 times at 10 ms, about five seconds. TakeExitSignal returns
            // the pending signal number, or 0.
            for (int i = 0; i < 500; ++i) {
                if (const int got = TakeExitSignal(); got != 0) {
                    reg.CleanUp();
                    // EndBySignal makes the process end by that same signal, so the parent sees
                    // WIFSIGNALED with the matching number.
                    EndBySignal(got);
                }
                ::usleep(10000);
            }
            // Status 2 means no signal was taken within the polling time.
            std::_Exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        // The clean-up before ending removed the whole user area.
        EXPECT_EQ(CountEntries(tmp.Path()), 0) << sig;
    }
}

// A symbolic link standing in for the user area is refused without a fallback. The error mentions
// the link, and nothing is created in the link's target.
TEST(Extraction, RefusesALinkOrSomeoneElsesFolder) {
    TempDir tmp;
    TempDir elsewhere;
    const std::string user = tmp / ("bookviewer-" + std::to_string(::geteuid()));
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), user.c_str()), 0);
    TempRegistry reg;
    ExtractionFolder folder("Book", reg, tmp.Path());
    EXPECT_EQ(folder.Path(), "");
    EXPECT_NE(folder.Error().find("link"), std::string::npos) << folder.Error();
    EXPECT_EQ(CountEntries(elsewhere.Path()), 0);  // nothing written through the link
}

// Where the usual user folder cannot be used, a viewer that allows it gets a
// fresh private folder beside it, says so, writes nothing into or through the
// one in the way, and removes its own folder at the clean-up.
TEST(Extraction, AFolderInTheWayGivesAPrivateFolderOfItsOwn) {
    struct Case {
        const char* what;
        std::function<void(const std::string& user, const std::string& elsewhere)> make;
        const char* reason;
    };
    // Each case puts something else where the user area should be and names the reason word the
    // notice must contain.
    std::vector<Case> cases = {
        {"a link to another folder",
         [](const std::string& user, const std::string& elsewhere) {
             ASSERT_EQ(::symlink(elsewhere.c_str(), user.c_str()), 0);
         },
         "link"},
        {"a file", [](const std::string& user, const std::string&) { Spit(user, "x"); },
         "not a folder"},
    };
    if (::geteuid() == 0)  // only root can give a folder to someone else
        cases.push_back({"a folder of another user",
                         [](const std::string& user, const std::string&) {
                             ASSERT_EQ(::mkdir(user.c_str(), 0777), 0);
                             ASSERT_EQ(::chown(user.c_str(), 65534, 65534), 0);
                         },
                         "another user"});
    for (const Case& c : cases) {
        TempDir tmp, elsewhere;
        const std::string user = tmp / ("bookviewer-" + std::to_string(::geteuid()));
        c.make(user, elsewhere.Path());
        TempRegistry reg;
        ExtractionFolder folder("Book", reg, tmp.Path());
        // With the fallback allowed, the path starts with the user area's name followed by '-', a
        // new folder beside the blocked one.
        folder.SetFallbackAllowed(true);
        const std::string path = folder.Path();
        ASSERT_NE(path, "") << c.what << ": " << folder.Error();
        EXPECT_EQ(path.rfind(user + "-", 0), 0u) << c.what << ": " << path;
        EXPECT_NE(folder.Notice().find(c.reason), std::string::npos) << c.what << ": "
                                                                      << folder.Notice();
        // The notice names the folder actually used. lstat checks that the fallback area itself,
        // not something it links to, is mode 0700.
        EXPECT_NE(folder.Notice().find(folder.UserArea()), std::string::npos) << folder.Notice();
        struct stat st {};
        ASSERT_EQ(::lstat(folder.UserArea().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
        Spit(folder.PathForFile("page.html"), "page");
        reg.AddFile(path + "page.html");
        // Nothing must land in the link's target.
        EXPECT_EQ(CountEntries(elsewhere.Path()), 0) << c.what;
        EXPECT_EQ(reg.CleanUp(), 0) << c.what;
        // After the clean-up, only the object that was in the way remains in tmp.
        EXPECT_EQ(CountEntries(tmp.Path()), 1) << c.what;  // only what was in the way
        ::chown(user.c_str(), ::geteuid(), ::getegid());
    }
}

// Folders of the older naming (the book's name alone, no lock beside it) are
// left by older viewers; they go once no other viewer holds an instance lock,
// and stay while one does (it may be an older viewer using its folder).
TEST(Extraction, OldNamedFoldersGoOnceNoOtherViewerRuns) {
    TempDir tmp, run;
    const std::string user = tmp / ("bookviewer-" + std::to_string(::geteuid()));
    ASSERT_EQ(::mkdir(user.c_str(), 0700), 0);
    // An "Old Book" folder has no instance key and no lock beside it, which is the older naming
    // this test clears.
    ASSERT_EQ(::mkdir((user + "/Old Book").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((user + "/Old Book/img").c_str(), 0700), 0);
    Spit(user + "/Old Book/img/logo.png", "png");
    Spit(user + "/Old Book/index.html", "old");
    const std::string other = run / "bookviewer-other.lock";
    // Holding an exclusive flock on a lock file in run plays another running viewer.
    const int held = ::open(other.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    auto start = [&](const std::string& book) {
        TempRegistry reg;
        ExtractionFolder f(book, reg, tmp.Path());
        // Each start places its own instance lock in run, beside the held one.
        f.SetInstanceLockPath(run / "bookviewer-mine.lock");
        EXPECT_NE(f.Path(), "");
        EXPECT_EQ(reg.CleanUp(), 0);
    };
    start("New Book");
    EXPECT_TRUE(Exists(user + "/Old Book/index.html"));  // another viewer runs
    ::close(held);  // it ends
    {
        // A folder of today's naming with its lock held stays.
        TempRegistry reg;
        // running holds a folder of the current naming and its lock. The next start removes Old
        // Book but must keep this folder's page.
        ExtractionFolder running("Running", reg, tmp.Path());
        const std::string path = running.Path();
        ASSERT_NE(path, "");
        Spit(path + "page.html", "in use");
        start("New Book");
        EXPECT_FALSE(Exists(user + "/Old Book"));
        EXPECT_EQ(testing::Slurp(path + "page.html"), "in use");
        reg.AddFile(path + "page.html");
        EXPECT_EQ(reg.CleanUp(), 0);
    }
    EXPECT_EQ(CountEntries(user), 0);
}

TEST(Extraction, NarrowsAnOpenFolderOfOurs) {
    TempDir tmp;
    const std::string user = tmp / ("bookviewer-" + std::to_string(::geteuid()));
    ASSERT_EQ(::mkdir(user.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(user.c_str(), 0777), 0);
    // An open folder owned by this user passes the check (an empty result), and is narrowed to
    // 0700.
    EXPECT_EQ(CheckPrivateFolder(user), "");
    struct stat st {};
    ASSERT_EQ(::stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(InstanceLock, SecondStartActivatesTheFirstAndOtherBooksRun) {
    TempDir run;
    InstanceLock first;
    // The first start of a book takes the lock, and nothing has asked to activate it yet.
    ASSERT_EQ(first.Acquire("Book A", run.Path()), InstanceLock::Result::Acquired);
    EXPECT_EQ(first.PollActivation(), 0);
    {
        InstanceLock second;
        // A second start of the same book is refused and leaves one activation for the first.
        EXPECT_EQ(second.Acquire("Book A", run.Path()), InstanceLock::Result::AlreadyRunning);
    }
    // PollActivation returns the number of activations since the last poll and resets it, so the
    // next poll gives 0.
    EXPECT_EQ(first.PollActivation(), 1);
    EXPECT_EQ(first.PollActivation(), 0);
    InstanceLock other;
    // Another book name has its own lock and starts on its own.
    EXPECT_EQ(other.Acquire("Book B", run.Path()), InstanceLock::Result::Acquired);
}

// A second start hands its request to the first; a request that is too long
// or not one line still activates, but carries nothing.
TEST(InstanceLock, ActivationCarriesOneLineMessages) {
    TempDir run;
    InstanceLock first;
    ASSERT_EQ(first.Acquire("Book M", run.Path()), InstanceLock::Result::Acquired);
    // A message of exactly kMaxMessage bytes is the longest that still gets through.
    const std::string longest(InstanceLock::kMaxMessage, 'x');
    for (const std::string& m : {std::string("page\tsub/one.html#part"), longest,
                                 std::string(InstanceLock::kMaxMessage + 1, 'y'),
                                 std::string("two\nlines"), std::string()}) {
        InstanceLock second;
        EXPECT_EQ(second.Acquire("Book M", run.Path(), m), InstanceLock::Result::AlreadyRunning);
    }
    std::vector<std::string> got;
    // All five starts activate the first, but only the two single-line messages within the limit
    // arrive. The too-long, two-line and empty ones carry nothing.
    EXPECT_EQ(first.PollActivation(&got), 5);
    EXPECT_EQ(got, (std::vector<std::string>{"page\tsub/one.html#part", longest}));
}

TEST(InstanceLock, ReleasedLockLeavesNothingAndCanBeTakenAgain) {
    TempDir run;
    {
        InstanceLock lock;
        // While the lock is held, its files exist in run. Once it is destroyed, run is empty again
        // and the same name can be locked anew.
        ASSERT_EQ(lock.Acquire("Same", run.Path()), InstanceLock::Result::Acquired);
        EXPECT_GT(CountEntries(run.Path()), 0);
    }
    EXPECT_EQ(CountEntries(run.Path()), 0);
    InstanceLock again;
    EXPECT_EQ(again.Acquire("Same", run.Path()), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, KeysAreDistinctAndFileNameSafe) {
    // Keys keep a readable part plus a hash, so names that read alike still differ. A slash never
    // appears in a key, and a 500-byte name gives at most 49 bytes.
    EXPECT_NE(InstanceKey("a/b"), InstanceKey("a_b"));  // readable parts equal, hashes differ
    EXPECT_EQ(InstanceKey("a/b").find('/'), std::string::npos);
    EXPECT_LE(InstanceKey(std::string(500, 'z')).size(), 49u);
}

TEST(Shortcut, NameAndFileNameRules) {
    EXPECT_EQ(ShortcutName("A/B: C?"), "A B  C ");
    EXPECT_EQ(ShortcutName("\\/:*@|%<>?"), std::string(10, ' '));
    EXPECT_EQ(ShortcutName("Plain & simple"), "Plain & simple");
    // ".desktop" is added only when the name does not already end with it, in any letter case.
    EXPECT_EQ(ShortcutFileName("Guide"), "Guide.desktop");
    EXPECT_EQ(ShortcutFileName("Guide.DESKTOP"), "Guide.DESKTOP");
    // Only -2 and -1 choose a place; 0 and any other value give None.
    EXPECT_EQ(PlaceForOffer(-2), ShortcutPlace::Desktop);
    EXPECT_EQ(PlaceForOffer(-1), ShortcutPlace::Menu);
    EXPECT_EQ(PlaceForOffer(0), ShortcutPlace::None);
    EXPECT_EQ(PlaceForOffer(-3), ShortcutPlace::None);
}

TEST(Shortcut, ExecQuotingKeepsOddPathsOneArgument) {
    EXPECT_EQ(QuoteExecArgument("/opt/books/guide"), "\"/opt/books/guide\"");
    // The argument is wrapped in double quotes. '$' and '"' each get two backslashes in the file
    // text, which unescaping of the desktop-entry string reduces to the one backslash the Exec
    // quoting needs, and '%' is doubled.
    EXPECT_EQ(QuoteExecArgument("/a b/$x\"y%"), "\"/a b/\\\\$x\\\\\"y%%\"");
    const std::string entry = DesktopEntryText("Evil\nExec=rm -rf /", "/bin/book", "/bin");
    // A newline in the title must not start a new key line, so no second Exec key can appear.
    EXPECT_EQ(entry.find("\nExec=rm"), std::string::npos);  // a title can never add a line
}

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class ScopedEnv {
  public:
    // The old value is copied into old_ because a later setenv may reuse the storage that getenv's
    // pointer refers to.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // The variable is put back as it was, or removed if it had not been set.
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is disabled, since two copies would each restore the variable in their destructors.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(Shortcut, SavedOnceAndTheAnswerRemembered) {
    TempDir home;
    TempDir system;  // a system data folder without the viewer's icon
    // HOME points at a temporary folder and XDG_DATA_HOME is unset, so the menu entry goes under
    // ~/.local/share/applications.
    ScopedEnv h("HOME", home.Path().c_str());
    ScopedEnv d("XDG_DATA_HOME", nullptr);
    ScopedEnv s("XDG_DATA_DIRS", system.Path().c_str());
    std::string path;
    // An empty return means success, and the path out-parameter gets the file written. The colon
    // in "My: Guide" becomes a blank, hence the two blanks.
    EXPECT_EQ(SaveShortcut(ShortcutPlace::Menu, "My: Guide", "/opt/my guide/book", &path), "");
    EXPECT_EQ(path, home.Path() + "/.local/share/applications/My  Guide.desktop");
    const std::string text = testing::Slurp(path);
    // Exec is quoted, while Path holds the program's folder unquoted and Icon is the theme name.
    EXPECT_NE(text.find("Exec=\"/opt/my guide/book\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Path=/opt/my guide\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Icon=bookviewer\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The entry file must be executable by its owner.
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    const std::string ini = home / "cfg/bookviewer.ini";
    // The asked flag is stored per book name in an ini whose cfg folder does not exist yet.
    // Marking "Guide" does not mark "Other book".
    EXPECT_FALSE(ShortcutAlreadyAsked(ini, "Guide"));
    EXPECT_TRUE(RememberShortcutAsked(ini, "Guide"));
    EXPECT_TRUE(ShortcutAlreadyAsked(ini, "Guide"));
    EXPECT_FALSE(ShortcutAlreadyAsked(ini, "Other book"));
}

TEST(Shortcut, IconDataFoldersFollowTheBaseDirectoryVariables) {
    ScopedEnv h("HOME", "/home/reader");
    {
        ScopedEnv d("XDG_DATA_HOME", nullptr);
        ScopedEnv s("XDG_DATA_DIRS", nullptr);
        // With both variables unset, the data home defaults to $HOME/.local/share, followed by
        // /usr/local/share and /usr/share.
        EXPECT_EQ(IconDataFolders(), (std::vector<std::string>{"/home/reader/.local/share",
                                                               "/usr/local/share", "/usr/share"}));
    }
    ScopedEnv d("XDG_DATA_HOME", "/data/home");
    ScopedEnv s("XDG_DATA_DIRS", "/a::relative:/b/");
    // Empty entries and the relative entry are dropped from XDG_DATA_DIRS, and a trailing slash is
    // kept as given.
    EXPECT_EQ(IconDataFolders(), (std::vector<std::string>{"/data/home", "/a", "/b/"}));
}

// The viewer's icon goes into the user's theme only when no data folder has it.
TEST(Shortcut, ViewerIconProvidedWhereTheDesktopLooks) {
    struct Case {
        const char* what;
        const char* installedAs;  // the icon in the system data folder, or nullptr
        bool ownDataHome;         // XDG_DATA_HOME set, else ~/.local/share
        bool written;
    };
    // Only a bookviewer icon counts as installed, so another program's icon still leads to the
    // viewer's own being written.
    const Case cases[] = {
        {"no viewer installed", nullptr, false, true},
        {"no viewer installed, own data home", nullptr, true, true},
        {"installed scalable icon", "icons/hicolor/scalable/apps/bookviewer.svg", false, false},
        {"installed sized icon", "icons/hicolor/48x48/apps/bookviewer.png", false, false},
        {"another program's icon only", "icons/hicolor/48x48/apps/verbamill.png", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        TempDir system;
        if (c.installedAs) {
            std::filesystem::create_directories(
                std::filesystem::path(system / c.installedAs).parent_path());
            Spit(system / c.installedAs, "icon");
        }
        // The icon is expected under XDG_DATA_HOME when it is set, else under ~/.local/share.
        const std::string dataHome = c.ownDataHome ? home / "data" : home / ".local/share";
        ScopedEnv h("HOME", home.Path().c_str());
        ScopedEnv d("XDG_DATA_HOME", c.ownDataHome ? dataHome.c_str() : nullptr);
        ScopedEnv s("XDG_DATA_DIRS", system.Path().c_str());
        // The icon is found before providing exactly when it need not be written.
        EXPECT_EQ(ViewerIconFound(IconDataFolders()), !c.written);
        // Writing and skipping both return "" as success, and the written icon is the scalable
        // SVG.
        EXPECT_EQ(ProvideViewerIcon(), "");
        const std::string icon = dataHome + "/icons/hicolor/scalable/apps/bookviewer.svg";
        EXPECT_EQ(Exists(icon), c.written);
        if (c.written) {
            const std::string svg = testing::Slurp(icon);
            EXPECT_EQ(svg, ViewerIconSvg());
            EXPECT_NE(svg.find("<svg"), std::string::npos);
            EXPECT_TRUE(ViewerIconFound(IconDataFolders()));  // found from now on
        }
    }
}

}  // namespace
}  // namespace bv::viewer
