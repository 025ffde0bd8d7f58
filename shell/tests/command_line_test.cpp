/*
 * Checks ParseCommandLine on good and bad argument lists: named options, a lone file taken as the
 * article, each error message, and the help flag with a usage text that mentions --article.
 */
#include <gtest/gtest.h>

#include "shell/command_line.h"

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, OptionsAndTheirErrors) {
    vm::shell::CommandLine c;
    std::string error;
    ASSERT_TRUE(vm::shell::ParseCommandLine(
        {"--app-dir", "/tmp/a", "--article", "x.txt"}, &c, &error));
    EXPECT_EQ(c.appDir, "/tmp/a");
    EXPECT_EQ(c.article, "x.txt");
    EXPECT_FALSE(c.help);
    // A file named alone is the article (as a desktop "open with" passes it).
    ASSERT_TRUE(vm::shell::ParseCommandLine({"my article.txt"}, &c, &error));
    EXPECT_EQ(c.article, "my article.txt");

    struct Bad {
        Args args;
        const char* mentions;
    };
    // Each bad list must make the parse fail and leave an error containing the quoted text; an
    // empty value counts as missing, and a second lone file is an unknown argument.
    const Bad bad[] = {
        {{"--app-dir"}, "--app-dir needs a value"},
        {{"--article", ""}, "--article needs a value"},
        {{"--quit-after", "main"}, "unknown argument '--quit-after'"},
        {{"--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"a.txt", "b.txt"}, "unknown argument 'b.txt'"},
    };
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(vm::shell::ParseCommandLine(b.args, &c, &error)) << b.mentions;
        EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    }
    ASSERT_TRUE(vm::shell::ParseCommandLine({"--help"}, &c, &error));
    EXPECT_TRUE(c.help);
    EXPECT_NE(vm::shell::Usage().find("--article"), std::string::npos);
}

}  // namespace
