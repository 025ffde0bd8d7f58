#include "common/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

using namespace vm::fileio;
namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vm-fileio-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(FileIoTest, WritesAndReplacesWholeFiles) {
    const std::string p = (dir / "a.txt").string();
    EXPECT_EQ(WriteFileAtomic(p, "first"), "");
    EXPECT_EQ(ReadFile(p), "first");
    EXPECT_EQ(WriteFileAtomic(p, ""), "");
    EXPECT_EQ(ReadFile(p), "");
    EXPECT_EQ(fs::file_size(p), 0u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FileIoTest, KeepsPermissionBitsOfAnExistingFile) {
    const std::string p = (dir / "b.txt").string();
    ASSERT_EQ(WriteFileAtomic(p, "x"), "");
    ::chmod(p.c_str(), 0640);
    ASSERT_EQ(WriteFileAtomic(p, "y"), "");
    struct stat st {};
    ::stat(p.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FileIoTest, FailureLeavesTheOldFileAndSaysWhy) {
    const std::string p = (dir / "c.txt").string();
    ASSERT_EQ(WriteFileAtomic(p, "good"), "");
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string err = WriteFileAtomic(p, "bad");
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(p), "good");
}

TEST_F(FileIoTest, MissingFileAndFolderReadAsNothing) {
    EXPECT_EQ(ReadFile((dir / "none").string()), std::nullopt);
    EXPECT_EQ(ReadFile(dir.string()), std::nullopt);
    EXPECT_NE(WriteFileAtomic((dir / "no" / "x").string(), "x"), "");
    EXPECT_NE(WriteFileAtomic(dir.string(), "x"), "");
}

namespace {
// Sync replacements: the file's sync fails, or only the second sync (the folder's).
int gSyncCalls = 0;
int FailEverySync(int) {
    ++gSyncCalls;
    errno = EIO;
    return -1;
}
int FailSecondSync(int fd) {
    if (++gSyncCalls == 2) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
int CountSync(int fd) {
    ++gSyncCalls;
    return ::fsync(fd);
}
struct SyncScope {
    explicit SyncScope(SyncFunction f) : old(SetSyncFunction(f)) { gSyncCalls = 0; }
    ~SyncScope() { SetSyncFunction(old); }
    SyncFunction old;
};
std::size_t Entries(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}
}  // namespace

TEST_F(FileIoTest, AFailingSyncIsAFailingWriteAndTheOldFileStays) {
    const std::string p = (dir / "d.txt").string();
    ASSERT_EQ(WriteFileAtomic(p, "good"), "");
    {
        SyncScope fail(FailEverySync);
        const std::string err = WriteFileAtomic(p, "bad");
        EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
        EXPECT_NE(err.find(ErrnoText(EIO)), std::string::npos) << err;
    }
    EXPECT_EQ(ReadFile(p), "good");
    EXPECT_EQ(Entries(dir), 1u);  // the temporary file is gone
}

TEST_F(FileIoTest, TheFolderIsSyncedAfterTheRenameAndItsFailureReported) {
    const std::string p = (dir / "e.txt").string();
    {
        SyncScope count(CountSync);
        ASSERT_EQ(WriteFileAtomic(p, "one"), "");
        EXPECT_EQ(gSyncCalls, 2);  // the file, then its folder
    }
    SyncScope fail(FailSecondSync);
    const std::string err = WriteFileAtomic(p, "two");
    EXPECT_NE(err.find(ErrnoText(EIO)), std::string::npos) << err;
    EXPECT_NE(err.find("folder"), std::string::npos) << err;
}

TEST_F(FileIoTest, ABatchReplacesAllFilesAtCommitOrNone) {
    const std::string a = (dir / "a.htm").string(), b = (dir / "b.htm").string();
    ASSERT_EQ(WriteFileAtomic(a, "old a"), "");
    ASSERT_EQ(WriteFileAtomic(b, "old b"), "");
    {
        FileBatch batch;
        ASSERT_EQ(batch.Add(a, "new a"), "");
        ASSERT_EQ(batch.Add(b, "new b"), "");
        // Nothing is replaced before the commit.
        EXPECT_EQ(ReadFile(a), "old a");
        EXPECT_EQ(Entries(dir), 4u);
        // Dropped without a commit: the temporary files go, the old files stay.
    }
    EXPECT_EQ(ReadFile(a), "old a");
    EXPECT_EQ(ReadFile(b), "old b");
    EXPECT_EQ(Entries(dir), 2u);
    {
        // The disk does not take the data: nothing is replaced.
        FileBatch batch;
        ASSERT_EQ(batch.Add(a, "new a"), "");
        ASSERT_EQ(batch.Add(b, "new b"), "");
        SyncScope fail(FailEverySync);
        const std::string err = batch.Commit();
        EXPECT_NE(err.find(ErrnoText(EIO)), std::string::npos) << err;
    }
    EXPECT_EQ(ReadFile(a), "old a");
    EXPECT_EQ(ReadFile(b), "old b");
    EXPECT_EQ(Entries(dir), 2u);
    FileBatch batch;
    ASSERT_EQ(batch.Add(a, "new a"), "");
    ASSERT_EQ(batch.Add(b, "new b"), "");
    SyncScope count(CountSync);
    EXPECT_EQ(batch.Commit(), "");
    EXPECT_EQ(gSyncCalls, 2);  // the files' data in one go, then the folder
    EXPECT_EQ(ReadFile(a), "new a");
    EXPECT_EQ(ReadFile(b), "new b");
    EXPECT_EQ(Entries(dir), 2u);
}

TEST_F(FileIoTest, ABatchTakesFilesWrittenPieceByPieceAndNewerBytesOfAPath) {
    const std::string big = (dir / "big.sql").string(), page = (dir / "p.htm").string();
    ASSERT_EQ(WriteFileAtomic(big, "old"), "");
    std::string want;
    {
        FileBatch batch;
        ASSERT_EQ(batch.Begin(big), "");
        // Pieces smaller and larger than what is gathered before a write.
        for (int i = 0; i < 300; ++i) {
            const std::string piece(i % 7 == 0 ? 70000 : 1 + i, static_cast<char>('a' + i % 26));
            ASSERT_EQ(batch.Append(piece), "");
            want += piece;
        }
        // A second file cannot be begun while one is open.
        EXPECT_NE(batch.Begin(page), "");
        ASSERT_EQ(batch.End(), "");
        ASSERT_EQ(batch.Add(page, "first"), "");
        EXPECT_EQ(ReadFile(batch.TemporaryOf(page)), "first");
        ASSERT_EQ(batch.Add(page, "second"), "");
        EXPECT_EQ(ReadFile(batch.TemporaryOf(page)), "second");
        // The older bytes are gone at once: one temporary file of the page is left.
        int pageTemporaries = 0;
        for (const auto& e : fs::directory_iterator(dir))
            pageTemporaries += e.path().filename().string().starts_with(".p.htm.tmp");
        EXPECT_EQ(pageTemporaries, 1);
        EXPECT_EQ(ReadFile(big), "old");
        EXPECT_EQ(batch.Commit(), "");
        EXPECT_EQ(batch.TemporaryOf(page), "");
    }
    EXPECT_TRUE(ReadFile(big) == want);
    EXPECT_EQ(ReadFile(page), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    {
        // A file still open when the batch is dropped leaves nothing behind.
        FileBatch batch;
        ASSERT_EQ(batch.Begin(big), "");
        ASSERT_EQ(batch.Append(std::string(1 << 20, 'x')), "");
    }
    EXPECT_TRUE(ReadFile(big) == want);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The journal of the batch that the child process below commits.
std::string gJournal;

// A sync that ends the process at the first folder sync after the journal
// is written: a kill just before the first rename.
int ExitOnceTheJournalIsWritten(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && ::access(gJournal.c_str(), F_OK) == 0)
        ::_exit(0);
    return 0;
}

TEST_F(FileIoTest, ACommitCutShortWhileRenamingIsFinishedFromItsJournal) {
    const std::vector<std::string> names = {"a.htm", "b.htm", "c.htm"};
    gJournal = (dir / ".journal").string();
    auto files = [&] {
        std::vector<std::string> got;
        for (const auto& n : names)
            got.push_back(ReadFile((dir / n).string()).value_or("?"));
        return got;
    };
    auto temporaries = [&] {
        std::vector<fs::path> got;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".tmp") != std::string::npos)
                got.push_back(e.path());
        std::sort(got.begin(), got.end());
        return got;
    };
    // Commits new files in a child process that dies right after writing the journal.
    auto commitCutShort = [&] {
        for (const auto& n : names)
            ASSERT_EQ(WriteFileAtomic((dir / n).string(), "old"), "");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileBatch batch;
            batch.SetJournal(gJournal);
            for (const auto& n : names)
                if (!batch.Add((dir / n).string(), "new").empty()) ::_exit(2);
            SetSyncFunction(ExitOnceTheJournalIsWritten);
            batch.Commit();
            ::_exit(3);  // never reached: the commit ends the process
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_EQ(temporaries().size(), 3u);
    };

    // Killed before any rename, or after the first: finished, all files are new.
    for (int renamedBefore : {0, 1}) {
        commitCutShort();
        if (renamedBefore) fs::rename(temporaries().front(), dir / "a.htm");
        EXPECT_EQ(files()[0], renamedBefore ? "new" : "old");
        EXPECT_EQ(FinishInterruptedCommit(gJournal), "");
        EXPECT_EQ(files(), (std::vector<std::string>{"new", "new", "new"})) << renamedBefore;
        EXPECT_TRUE(temporaries().empty());
        EXPECT_FALSE(fs::exists(gJournal));
    }

    // A journal not written to its end: nothing was renamed, and nothing is.
    commitCutShort();
    const std::string journal = *ReadFile(gJournal);
    ASSERT_EQ(WriteFileAtomic(gJournal, journal.substr(0, journal.size() - 2)), "");
    EXPECT_EQ(FinishInterruptedCommit(gJournal), "");
    EXPECT_EQ(files(), (std::vector<std::string>{"old", "old", "old"}));
    EXPECT_FALSE(fs::exists(gJournal));
    // No journal: nothing to do.
    EXPECT_EQ(FinishInterruptedCommit(gJournal), "");

    // A commit that is not cut short leaves no journal behind.
    for (const auto& t : temporaries())
        fs::remove(t);
    FileBatch batch;
    batch.SetJournal(gJournal);
    for (const auto& n : names)
        ASSERT_EQ(batch.Add((dir / n).string(), "newer"), "");
    EXPECT_EQ(batch.Commit(), "");
    EXPECT_EQ(files(), (std::vector<std::string>{"newer", "newer", "newer"}));
    EXPECT_FALSE(fs::exists(gJournal));
}

// The files a sync saw: a file system that cannot sync all at once (the
// folder's sync is refused), so each file is synced by itself.
std::set<ino_t> gSyncedFiles;
int SyncFileByFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    gSyncedFiles.insert(st.st_ino);
    return 0;
}

// Thousands of files: the list of renames outgrows what a batch holds in
// memory and is read back from disk in pieces, entries falling across the
// pieces' borders. Committed whole (the data synced in one go or file by
// file, each file found on the list), or cut short after the journal and
// finished from it, every file ends new and nothing else is left.
TEST_F(FileIoTest, ABatchWhoseListIsReadBackFromDiskReplacesEveryFile) {
    constexpr int kFiles = 1500;
    gJournal = (dir / ".journal").string();
    auto path = [&](int i) { return (dir / ("page" + std::to_string(i) + ".htm")).string(); };
    auto expected = [](int i) { return i == 7 ? std::string("newer") : "new " + std::to_string(i); };
    enum class Mode { Committed, FileByFile, CutShort };
    for (const Mode mode : {Mode::Committed, Mode::FileByFile, Mode::CutShort}) {
        const bool cutShort = mode == Mode::CutShort;
        SCOPED_TRACE(cutShort                     ? "cut short after the journal"
                     : mode == Mode::FileByFile ? "synced file by file"
                                                : "committed");
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(path(i), std::ios::binary) << "old";
        const pid_t child = cutShort ? ::fork() : 0;
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileBatch batch;
            if (cutShort) batch.SetJournal(gJournal);
            bool ok = true;
            for (int i = 0; i < kFiles; ++i)
                ok = ok && batch.Add(path(i), "new " + std::to_string(i)).empty();
            // A file added again long after its entry left memory.
            ok = ok && batch.Add(path(7), "newer").empty();
            if (cutShort) {
                if (!ok) ::_exit(2);
                SetSyncFunction(ExitOnceTheJournalIsWritten);
                batch.Commit();
                ::_exit(3);  // never reached: the commit ends the process
            }
            ASSERT_TRUE(ok);
            gSyncedFiles.clear();
            SyncScope sync(mode == Mode::FileByFile ? SyncFileByFile : nullptr);
            ASSERT_EQ(batch.Commit(), "");
        } else {
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(ReadFile(path(kFiles - 1)), "old");
            EXPECT_EQ(FinishInterruptedCommit(gJournal), "");
        }
        int wrong = 0;
        for (int i = 0; i < kFiles; ++i)
            if (ReadFile(path(i)) != expected(i)) {
                if (++wrong < 5) ADD_FAILURE() << path(i) << ": " << ReadFile(path(i)).value_or("?");
            }
        EXPECT_EQ(wrong, 0);
        if (mode == Mode::FileByFile) {
            int unsynced = 0;
            for (int i = 0; i < kFiles; ++i) {
                struct stat st {};
                ASSERT_EQ(::stat(path(i).c_str(), &st), 0);
                unsynced += gSyncedFiles.count(st.st_ino) == 0;
            }
            EXPECT_EQ(unsynced, 0);
        }
        // Only the files themselves: no temporary file, list or journal.
        std::vector<std::string> others;
        for (const auto& e : fs::directory_iterator(dir))
            if (!e.path().filename().string().starts_with("page")) others.push_back(e.path());
        EXPECT_EQ(others, std::vector<std::string>{});
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), kFiles);
    }
}

TEST_F(FileIoTest, LeftoversOfOneTargetAreRemovedAndNoOthers) {
    for (const char* name : {".a.sql.tmp1", ".a.sql.tmp22", ".b.sql.tmp3", ".a.sql.tmpx"})
        ASSERT_EQ(WriteFileAtomic((dir / name).string(), "x"), "");
    EXPECT_EQ(RemoveLeftoverTemporariesOf((dir / "a.sql").string()), 2u);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".a.sql.tmpx", ".b.sql.tmp3"}));
}

TEST_F(FileIoTest, LeftoverTemporariesOfChosenTargetsAreRemoved) {
    for (const char* name : {".page1.htm.tmp123", ".index.htm.tmp9", ".notes.txt.tmp5",
                             ".page2.htm.tmpx", "page3.htm", ".page4.htm.tmp"})
        ASSERT_EQ(WriteFileAtomic((dir / name).string(), "x"), "");
    const std::size_t removed = RemoveLeftoverTemporaries(
        dir.string(), [](std::string_view t) { return t.ends_with(".htm"); });
    EXPECT_EQ(removed, 2u);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".notes.txt.tmp5", ".page2.htm.tmpx",
                                              ".page4.htm.tmp", "page3.htm"}));
}

TEST(ShortForMessage, LongValuesAreCutShortValuesKept) {
    EXPECT_EQ(ShortForMessage("page1.htm"), "page1.htm");
    const std::string huge(1 << 20, 'a');
    const std::string s = ShortForMessage("/out/page1." + huge);
    EXPECT_LT(s.size(), 260u);
    EXPECT_EQ(s.rfind("/out/page1.a", 0), 0u);
    EXPECT_NE(s.find("bytes left out"), std::string::npos);
    // A cut never splits a character.
    const std::string accents = ShortForMessage(std::string(300, 'x') + "\u00e9\u00e9\u00e9", 9);
    EXPECT_TRUE(accents.ends_with(") ...\u00e9")) << accents;
}

TEST_F(FileIoTest, AFailureMessageDoesNotEchoAHugeName) {
    const std::string err =
        WriteFileAtomic((dir / ("x." + std::string(1 << 20, 'e'))).string(), "x");
    ASSERT_NE(err, "");
    EXPECT_LT(err.size(), 400u) << err.size();
}
