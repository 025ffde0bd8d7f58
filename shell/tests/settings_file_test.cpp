/*
 * Tests ReadINISetting against real files written into a temporary folder for each test. The cases
 * cover section and key names that match without regard to case, and values trimmed of spaces.
 * They also cover the cut at 79 characters counted as UTF-8 letters, empty text for a missing
 * file, section or key, and a fresh read of the file on each call.
 */
#include "shell/settings_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace {

class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name joins the process id and the current test's name, so tests and test
        // processes that run at the same time never share a folder.
        dir = std::filesystem::temp_directory_path() /
              ("vm-settings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& content) {
        // Write always uses the one path that SettingsFilePath gives for dir, so a second call in
        // the same test overwrites the first file.
        const std::string p = vm::shell::SettingsFilePath(dir.string());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::filesystem::path dir;
};

TEST_F(SettingsFileTest, NamesCompareWithoutCaseAndValuesAreTrimmed) {
    // The file uses CRLF line ends and pads the value with spaces, and the lookups below use
    // letter cases different from the file's.
    const auto p = Write(
        "[url]\r\nbanner_url=  http://example.test/banner  \r\n[COMPANY]\r\n"
        "CompanyName=Acme Words\r\n");
    EXPECT_EQ(vm::shell::ReadINISetting("URL", "BANNER_URL", p), "http://example.test/banner");
    EXPECT_EQ(vm::shell::ReadINISetting("company", "companyname", p), "Acme Words");
}

TEST_F(SettingsFileTest, LongValueIsCutTo79Characters) {
    const std::string value(100, 'x');
    const auto p = Write("[URL]\nSupportUrl=" + value + "\n");
    EXPECT_EQ(vm::shell::ReadINISetting("URL", "SupportUrl", p), value.substr(0, 79));
    // Characters, not bytes: 100 two-byte letters give 79 letters.
    std::string wide;
    // Each pass appends one two-byte letter, so the value is 100 letters and 200 bytes long.
    for (int i = 0; i < 100; ++i)
        wide += "\xC3\xA9";
    const auto p2 = Write("[URL]\nSupportUrl=" + wide + "\n");
    // Seventy-nine letters of two bytes each come to 158 bytes, so the expected text is the first
    // 158 bytes of the value.
    EXPECT_EQ(vm::shell::ReadINISetting("URL", "SupportUrl", p2), wide.substr(0, 158));
}

TEST_F(SettingsFileTest, MissingFileSectionOrKeyGiveEmptyText) {
    const auto p = Write("[URL]\nWebSiteUrl=http://example.test\n");
    EXPECT_EQ(vm::shell::ReadINISetting("URL", "TemplateUrl", p), "");
    EXPECT_EQ(vm::shell::ReadINISetting("COMPANY", "CompanyName", p), "");
    // This path is never written into the folder, which shows that a missing file also gives empty
    // text.
    EXPECT_EQ(vm::shell::ReadINISetting("URL", "WebSiteUrl", (dir / "none.ini").string()), "");
}

TEST_F(SettingsFileTest, EachReadSeesTheCurrentFile) {
    const auto p = Write("[URL]\nBANNER_URL=first\n");
    EXPECT_EQ(vm::shell::ReadINISetting("URL", "BANNER_URL", p), "first");
    // The returned path is the same p as before, so the second read sees the overwritten file.
    Write("[URL]\nBANNER_URL=second\n");
    EXPECT_EQ(vm::shell::ReadINISetting("URL", "BANNER_URL", p), "second");
}

}  // namespace
