// Hostile books stay bounded and files a user keeps survive extraction:
// page data ranges may not overlap, one book writes at most a fixed multiple
// of its size, and `bookpack extract` replaces pages and the splash image
// through a temporary file and a rename (an old file stays whole when the
// new one fails, a hard link already in the folder is never written through).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "archive_test_writer.h"
#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/archive/tests/archive_test_writer.h"
#include "common/fileio.h"

namespace {

namespace fs = std::filesystem;
using bvtest::AssembleBook;
using bvtest::TestBook;
using bvtest::TestPage;

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path) {
    return vm::fileio::ReadFile(path.string()).value_or("<missing>");
}

using bvtest::RunResult;

RunResult Shell(const std::string& command, const fs::path& dir) {
    return bvtest::Shell(command, dir.string());
}

// A compressed stream of one literal and `matches` longest matches (17 bytes
// each from 18 bits), then the end code: the densest stream the format has.
std::string DenseStream(int matches) {
    bvtest::TestBits bits;
    bits.Literal('x');
    for (int i = 0; i < matches; ++i)
        bits.Match(17, 1);
    bits.End();
    return bits.Bytes();
}

class HostileBook : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("bv_hostile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
        fs::create_directories(dir_ / "out");
        archive_.SetTempFolder((dir_ / "tmp").string());
    }
    void TearDown() override { fs::remove_all(dir_); }

    bool Load(const TestBook& book) {
        archive_.OpenMemory(AssembleBook(book).Bytes);
        return archive_.LoadBook(context_);
    }
    RunResult Pack(const std::string& args) {
        return Shell(std::string(BOOKPACK_EXE) + " " + args, dir_);
    }
    // Names in the folder that are not the given ones (leftover temporary files).
    std::vector<std::string> Others(const fs::path& folder, const std::set<std::string>& known) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(folder))
            if (!known.count(e.path().filename().string()))
                found.push_back(e.path().filename().string());
        return found;
    }

    fs::path dir_;
    bv::BookArchive archive_;
    bv::ProjectContext context_;
};

TEST_F(HostileBook, OverlappingPageDataIsRefusedAtLoadWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(TestBook&)> change;
    };
    const std::vector<Case> cases = {
        // Every record names the first page's bytes: the probe that wrote 2.3 GB.
        {"many pages on the same bytes",
         [](TestBook& b) {
             for (int i = 0; i < 300; ++i) {
                 TestPage p("copy" + std::to_string(i) + ".html", "", true);
                 p.Offset = 0;
                 p.StoredSize = 16;
                 b.Pages.push_back(p);
             }
         }},
        {"a later page starting inside an earlier one",
         [](TestBook& b) { b.Pages[1].Offset = 5; }},
        {"an earlier record pointing past a later one's start",
         [](TestBook& b) {
             b.Pages[0].Offset = 30;  // inside page 1's bytes
         }},
    };
    for (const Case& c : cases) {
        TestBook b;
        b.Pages = {TestPage("index.html", std::string(40, 'a'), false),
                   TestPage("b.htm", std::string(400, 'b'), false)};
        c.change(b);
        context_ = bv::ProjectContext{};
        EXPECT_FALSE(Load(b)) << c.what;
        EXPECT_EQ(archive_.LastLoadFailure(), bv::LoadFailure::Unreadable) << c.what;
        EXPECT_NE(archive_.LastError().find("share stored data"), std::string::npos)
            << c.what << ": " << archive_.LastError();
        EXPECT_FALSE(context_.Loaded) << c.what;
    }
}

TEST_F(HostileBook, AdjacentAndEmptyRangesAreNotOverlaps) {
    TestBook b;
    b.Pages = {TestPage("index.html", std::string(40, 'a'), false),
               TestPage("b.htm", std::string(400, 'b'), true), TestPage("empty.txt", "", false),
               TestPage("empty2.txt", "", false)};
    b.Pages[3].Offset = 0;  // empty: shares no byte with anything
    ASSERT_TRUE(Load(b)) << archive_.LastError();
    for (std::size_t i = 0; i < b.Pages.size(); ++i)
        EXPECT_TRUE(archive_.ExtractPage(context_, i, (dir_ / "out").string()))
            << archive_.LastError();
}

TEST_F(HostileBook, WhatOneBookWritesIsBoundedByItsSize) {
    // Without overlaps a book cannot decode to 8 times its size; the
    // allowance still stops extraction when it is reached (set low here).
    TestBook b;
    TestPage dense("dense.html", "", true);
    dense.Stored = DenseStream(2000);  // 34,001 bytes from about 4.5 KB
    TestPage plain("plain.html", std::string(3000, 'p'), false);
    b.Pages = {plain, dense, TestPage("after.html", "after", false)};
    ASSERT_TRUE(Load(b)) << archive_.LastError();
    EXPECT_EQ(archive_.BytesWritten(), 0u);
    archive_.SetWriteAllowance(20000);
    const std::string out = (dir_ / "out").string();
    EXPECT_TRUE(archive_.ExtractPage(context_, 0, out)) << archive_.LastError();
    EXPECT_EQ(archive_.BytesWritten(), 3000u);
    EXPECT_FALSE(archive_.ExtractPage(context_, 1, out));
    EXPECT_NE(archive_.LastError().find("in total"), std::string::npos) << archive_.LastError();
    EXPECT_FALSE(fs::exists(dir_ / "out" / "dense.html"));
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    EXPECT_TRUE(archive_.ExtractPage(context_, 2, out)) << archive_.LastError();

    // The allowance LoadBook sets: 8 times the file size plus 1 MB.
    ASSERT_TRUE(Load(b));
    const uint64_t allowance =
        bv::kWriteAllowanceFactor * archive_.Size() + bv::kWriteAllowanceSlack;
    EXPECT_TRUE(archive_.ExtractPage(context_, 1, out)) << archive_.LastError();
    EXPECT_EQ(Read(dir_ / "out" / "dense.html").size(), 34001u);
    EXPECT_LT(archive_.BytesWritten(), allowance);
}

// Writes a book file whose page "b.htm" has a damaged compressed stream and
// whose splash image is damaged too, and a good book with the same names.
void WriteBooks(const fs::path& dir) {
    TestBook good;
    good.Pages = {TestPage("index.html", "new index", false),
                  TestPage("b.htm", std::string(3000, 'n') + "new b", true)};
    good.SplashStored = bvtest::RunLengthEncode("BM" + std::string(500, 's'));
    Write(dir / "good.book", AssembleBook(good).Bytes);
    TestBook bad = good;
    bad.Pages[1].Stored = bvtest::RunLengthEncode("cut").substr(0, 2);  // ends before its end code
    bad.SplashStored = bad.Pages[1].Stored.value();
    Write(dir / "bad.book", AssembleBook(bad).Bytes);
}

TEST_F(HostileBook, ExtractKeepsAnOldPageWhenItsNewOneFails) {
    WriteBooks(dir_);
    Write(dir_ / "out/index.html", "old index");
    Write(dir_ / "out/b.htm", "old b, kept by the user");
    Write(dir_ / "splash.bmp", "old splash");
    const RunResult r = Pack("extract " + (dir_ / "bad.book").string() + " " +
                             (dir_ / "out").string() + " --splash " +
                             (dir_ / "splash.bmp").string());
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(Read(dir_ / "out/index.html"), "new index");
    EXPECT_EQ(Read(dir_ / "out/b.htm"), "old b, kept by the user");
    EXPECT_EQ(Read(dir_ / "splash.bmp"), "old splash");
    EXPECT_EQ(Others(dir_ / "out", {"index.html", "b.htm"}), std::vector<std::string>{});
}

TEST_F(HostileBook, ExtractNeverWritesThroughAHardLinkInTheFolder) {
    WriteBooks(dir_);
    Write(dir_ / "keep/notes.html", "the user's notes");
    Write(dir_ / "keep/picture.bmp", "the user's picture");
    fs::create_directories(dir_ / "out");
    fs::create_hard_link(dir_ / "keep/notes.html", dir_ / "out/b.htm");
    fs::create_hard_link(dir_ / "keep/notes.html", dir_ / "out/index.html");
    fs::create_hard_link(dir_ / "keep/picture.bmp", dir_ / "splash.bmp");
    const RunResult r = Pack("extract " + (dir_ / "good.book").string() + " " +
                             (dir_ / "out").string() + " --splash " +
                             (dir_ / "splash.bmp").string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Read(dir_ / "keep/notes.html"), "the user's notes");
    EXPECT_EQ(Read(dir_ / "keep/picture.bmp"), "the user's picture");
    EXPECT_EQ(Read(dir_ / "out/index.html"), "new index");
    EXPECT_EQ(Read(dir_ / "out/b.htm"), std::string(3000, 'n') + "new b");
    EXPECT_EQ(Read(dir_ / "splash.bmp"), "BM" + std::string(500, 's'));
    EXPECT_EQ(Others(dir_ / "out", {"index.html", "b.htm"}), std::vector<std::string>{});
}

// bookpack extract killed at random moments over a folder holding an older
// extraction: every page is always whole, the old one or the new one, never
// a part; the next extract removes the temporary files a kill left behind.
TEST_F(HostileBook, ExtractKilledAtAnyMomentLeavesOldOrNewPagesWhole) {
    TestBook older, newer;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "p" + std::to_string(i) + (i % 10 == 0 ? "/deep.html" : ".html");
        older.Pages.push_back(TestPage(name, "old " + std::string(20000 + i, 'o'), i % 2 == 0));
        newer.Pages.push_back(TestPage(name, "new " + std::string(30000 + i, 'n'), i % 2 == 1));
    }
    Write(dir_ / "old.book", AssembleBook(older).Bytes);
    Write(dir_ / "new.book", AssembleBook(newer).Bytes);
    const fs::path out = dir_ / "out";
    ASSERT_EQ(Pack("extract " + (dir_ / "old.book").string() + " " + out.string()).code, 0);

    auto check = [&](int trial) {
        int news = 0;
        for (std::size_t i = 0; i < older.Pages.size(); ++i) {
            const std::string page = Read(out / older.Pages[i].Name);
            const bool isOld = page == older.Pages[i].Content;
            const bool isNew = page == newer.Pages[i].Content;
            EXPECT_TRUE(isOld || isNew) << "trial " << trial << ": " << older.Pages[i].Name
                                        << " holds " << page.size() << " bytes";
            news += isNew;
        }
        return news;
    };
    std::mt19937 rng(11);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Pack("extract " + (dir_ / "new.book").string() + " " + (dir_ / "timing").string()).code, 0);
    const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started).count();
    int killed = 0;
    for (int trial = 0; trial < 12; ++trial) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(BOOKPACK_EXE, BOOKPACK_EXE, "extract", (dir_ / "new.book").c_str(),
                    out.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % (full + 1)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        killed += WIFSIGNALED(status);
        check(trial);
        // Back to the old pages for the next trial (a whole extract).
        ASSERT_EQ(Pack("extract " + (dir_ / "old.book").string() + " " + out.string()).code, 0);
        EXPECT_EQ(check(trial), 0);
    }
    EXPECT_GT(killed, 0);  // some trials did stop it midway
    ASSERT_EQ(Pack("extract " + (dir_ / "new.book").string() + " " + out.string()).code, 0);
    EXPECT_EQ(check(-1), static_cast<int>(newer.Pages.size()));
    // Nothing but the pages: no temporary file of a killed run stays.
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) names.insert(fs::relative(e.path(), out).generic_string());
    EXPECT_EQ(names.size(), newer.Pages.size()) << ::testing::PrintToString(names);
}

}  // namespace
