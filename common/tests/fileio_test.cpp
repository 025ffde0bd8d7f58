#include "common/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
