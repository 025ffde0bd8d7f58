/*
 * Tests the profile-string functions: lookups in text, truncation to a buffer, text edits by
 * SetValue, and the file round trip through WriteString and GetString.
 */
#include "common/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/fileio.h"

using namespace vm::profile;

TEST(Profile, FindsValuesWithTheClassicRules) {
    // The text uses CRLF line ends, a comment line, blanks around a name and a value, a quoted
    // value, a repeated key, and a second spelling of the first section.
    const std::string ini =
        "; comment\r\n[URL]\r\n  Banner_Url =  http://a  \r\nquoted=\"  x  \"\r\n"
        "dup=first\r\ndup=second\r\n[url]\r\nlater=hidden\r\n[Other]\r\nkey=v\r\n";
    EXPECT_EQ(FindValue(ini, "url", "BANNER_URL"), "http://a");
    // Removing the quotes keeps the blanks inside them.
    EXPECT_EQ(FindValue(ini, "URL", "quoted"), "  x  ");
    EXPECT_EQ(FindValue(ini, "URL", "dup"), "first");
    // The later [url] section is ignored even for a key that the first section lacks.
    EXPECT_EQ(FindValue(ini, "URL", "later"), std::nullopt);  // only the first section counts
    EXPECT_EQ(FindValue(ini, "other", "KEY"), "v");
    EXPECT_EQ(FindValue(ini, "missing", "key"), std::nullopt);
    EXPECT_EQ(SectionNames(ini), (std::vector<std::string>{"URL", "Other"}));
    EXPECT_EQ(KeyNames(ini, "url"), (std::vector<std::string>{"Banner_Url", "quoted", "dup"}));
}

TEST(Profile, TruncatesToTheBuffer) {
    EXPECT_EQ(Truncate("abcdef", 3, Unit::Bytes), "abc");
    // With a limit of 2 code points, the text keeps two é, which is 4 bytes.
    EXPECT_EQ(Truncate("\xC3\xA9\xC3\xA9\xC3\xA9", 2, Unit::CodePoints), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(Truncate("ab", 10, Unit::Bytes), "ab");
}

TEST(Profile, SetValueEditsInPlace) {
    std::string t;
    t = SetValue(t, "A", "k", "1");
    EXPECT_EQ(t, "[A]\r\nk=1\r\n");
    // The match ignores case, and the line keeps the stored key spelling.
    t = SetValue(t, "a", "K", "2");
    EXPECT_EQ(t, "[A]\r\nk=2\r\n");
    t = SetValue(t, "A", "other", "3");
    t = SetValue(t, "B", "x", "y");
    EXPECT_EQ(t, "[A]\r\nk=2\r\nother=3\r\n[B]\r\nx=y\r\n");
    t = SetValue(t, "A", "k", std::nullopt);
    EXPECT_EQ(t, "[A]\r\nother=3\r\n[B]\r\nx=y\r\n");
    // With no key, the whole [A] section goes, along with its remaining keys.
    t = SetValue(t, "A", std::nullopt, std::nullopt);
    EXPECT_EQ(t, "[B]\r\nx=y\r\n");
}

TEST(Profile, FileReadAndWrite) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vm-prof-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "t.ini").string();
    // With the file missing, the default is returned with its trailing blanks removed.
    EXPECT_EQ(GetString(path, "S", "k", "def  ", 80, Unit::Bytes), "def");
    ASSERT_TRUE(WriteString(path, "S", "k", "hello world"));
    EXPECT_EQ(GetString(path, "s", "K", "", 80, Unit::Bytes), "hello world");
    // A buffer size of 6 leaves room for 5 bytes plus the terminator.
    EXPECT_EQ(GetString(path, "s", "K", "", 6, Unit::Bytes), "hello");
    EXPECT_EQ(GetString(path, "s", "K", "", 0, Unit::Bytes), "");
    std::filesystem::remove_all(dir);
}

// When the text ends in a lone CR, the appended section or key must start on a line of its own, so
// the last value stays "t".
TEST(Profile, AppendingAfterALoneCarriageReturnKeepsTheLastValue) {
    const std::string t = SetValue("[s]\r\nk=t\r", "a", "a", "a");
    EXPECT_EQ(FindValue(t, "s", "k"), "t");
    EXPECT_EQ(FindValue(t, "a", "a"), "a");
    const std::string u = SetValue("[s]\r\nk=t\r", "s", "n", "v");
    EXPECT_EQ(FindValue(u, "s", "k"), "t");
    EXPECT_EQ(FindValue(u, "s", "n"), "v");
}
