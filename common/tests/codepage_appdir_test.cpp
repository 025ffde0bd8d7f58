/*
 * Tests two helpers. The first is code-page conversion between UTF-8 and an active single-byte
 * code page, which is process-wide state that SetActive switches and Active reports. The second is
 * resolution of the application's data folder, which comes from an explicit path first, then the
 * VERBAMILL_APP_DIR variable, then a verbamill folder under XDG_DATA_HOME, and is seeded with
 * shipped files. The folder tests change environment variables, so the fixture saves them before
 * each test and restores them after.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/appdir.h"
#include "common/codepage.h"

namespace fs = std::filesystem;

TEST(Codepage, Utf8IsTheIdentityAndASingleByteCodePageConverts) {
    ASSERT_TRUE(vm::codepage::SetActive("UTF-8"));
    EXPECT_EQ(vm::codepage::ToAnsi("caf\xC3\xA9"), "caf\xC3\xA9");
    ASSERT_TRUE(vm::codepage::SetActive("CP1252"));
    // In CP1252, é (C3 A9 in UTF-8) is the single byte E9, and the curly quotes E2 80 9C and E2 80
    // 9D are 93 and 94. The second line checks that the conversion goes back the same way.
    EXPECT_EQ(vm::codepage::ToAnsi("caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"), "caf\xE9 \x93q\x94");
    EXPECT_EQ(vm::codepage::FromAnsi("caf\xE9 \x93q\x94"), "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D");
    // A character the code page cannot hold becomes "?", the rest survives.
    EXPECT_EQ(vm::codepage::ToAnsi("a\xE4\xB8\xAD" "b"), "a?b");
    // A rejected name leaves the code page that was active before it unchanged.
    EXPECT_FALSE(vm::codepage::SetActive("NO-SUCH-CODEPAGE"));
    EXPECT_EQ(vm::codepage::Active(), "CP1252");
    // An empty name resets the active code page to UTF-8, so later tests start from the identity
    // conversion.
    ASSERT_TRUE(vm::codepage::SetActive(""));
    EXPECT_EQ(vm::codepage::Active(), "UTF-8");
}

// Gives each test its own temporary folder, named by process id, and shields the real environment
// from the variables the tests set.
class AppDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vm-appdir-" + std::to_string(getpid()));
        fs::create_directories(dir);
        if (const char* v = std::getenv("VERBAMILL_APP_DIR")) savedEnv = v;
        if (const char* x = std::getenv("XDG_DATA_HOME")) savedXdg = x;
        ::unsetenv("VERBAMILL_APP_DIR");
    }
    void TearDown() override {
        if (savedEnv.empty()) ::unsetenv("VERBAMILL_APP_DIR");
        else ::setenv("VERBAMILL_APP_DIR", savedEnv.c_str(), 1);
        if (savedXdg.empty()) ::unsetenv("XDG_DATA_HOME");
        else ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string savedEnv, savedXdg;
};

TEST_F(AppDirTest, ExplicitThenEnvironmentThenDataHome) {
    std::string error;
    EXPECT_EQ(vm::appdir::Resolve(dir.string(), &error), dir.string());
    // An explicit path that does not exist gives "" and an error text, instead of falling back to
    // the environment.
    EXPECT_EQ(vm::appdir::Resolve((dir / "missing").string(), &error), "");
    EXPECT_NE(error.find("not a folder"), std::string::npos);

    fs::create_directories(dir / "env");
    ::setenv("VERBAMILL_APP_DIR", (dir / "env").c_str(), 1);
    EXPECT_EQ(vm::appdir::Resolve("", &error), (dir / "env").string());
    ::unsetenv("VERBAMILL_APP_DIR");

    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    // The verbamill folder under XDG_DATA_HOME did not exist before, and resolving it creates it.
    const std::string resolved = vm::appdir::Resolve("", &error);
    EXPECT_EQ(resolved, (dir / "xdg" / "verbamill").string());
    EXPECT_TRUE(fs::is_directory(resolved));
    // Seeded with the shipped settings file when the source assets are present.
    if (!vm::appdir::ShippedDataFolder().empty()) {
        EXPECT_TRUE(fs::exists(fs::path(resolved) / "SETTINGS.INI"));
    }
}

TEST_F(AppDirTest, SeedingNeverOverwrites) {
    if (vm::appdir::ShippedDataFolder().empty()) GTEST_SKIP() << "no shipped data folder";
    { std::ofstream(dir / "SETTINGS.INI") << "[URL]\nmine=1\n"; }
    vm::appdir::Seed(dir.string());
    std::ifstream in(dir / "SETTINGS.INI");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "[URL]");
    std::getline(in, first);
    EXPECT_EQ(first, "mine=1");
}

TEST(AppDirJoin, TurnsBackslashesIntoSlashes) {
    EXPECT_EQ(vm::appdir::Join("/a", "\\Help\\Verbamill_Help.htm"), "/a/Help/Verbamill_Help.htm");
    EXPECT_EQ(vm::appdir::Join("/a/", "data"), "/a/data");
}
