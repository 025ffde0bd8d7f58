/*
 * Checks the template-folder helpers against a real temporary application folder. They list the
 * files of its templates subfolder, create that subfolder when it is missing, read one template by
 * the name given, and tell plain file names from paths.
 */
#include "site/templates.h"

#include <gtest/gtest.h>

#include "site/tests/temp_folder.h"

namespace vm::site {
namespace {

using testing::TempFolder;

// A subfolder inside templates is left out. The names come back sorted whatever order they were
// written in.
TEST(Templates, EveryFileIsListedSortedAndFoldersAreNot) {
    TempFolder app;
    app.Write("templates/c.html", "c");
    app.Write("templates/a.htm", "a");
    app.Write("templates/b.txt", "b");
    std::filesystem::create_directories(app / "templates/sub");
    const auto names = ListTemplateFiles(app.Path());
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"a.htm", "b.txt", "c.html"}));
}

// A missing folder gives an empty (false) result, which differs from a present but empty list.
// CreateTemplatesFolder returns "" when it succeeds.
TEST(Templates, MissingFolderIsReportedAndCanBeCreated) {
    TempFolder app;
    EXPECT_FALSE(ListTemplateFiles(app.Path()));
    EXPECT_EQ(CreateTemplatesFolder(app.Path()), "");
    ASSERT_TRUE(ListTemplateFiles(app.Path()));
    EXPECT_TRUE(ListTemplateFiles(app.Path())->empty());
}

TEST(Templates, ReadTemplateUsesTheNameAsGiven) {
    TempFolder app;
    app.Write("templates/a.htm", "<p>#TITLE#</p>");
    EXPECT_EQ(ReadTemplate(app.Path(), "a.htm"), "<p>#TITLE#</p>");
    // Not trimmed: " a.htm " is another (missing) file, created empty.
    EXPECT_EQ(ReadTemplate(app.Path(), " a.htm "), "");
    EXPECT_TRUE(app.Exists("templates/ a.htm "));
    // An empty selector names the folder itself: nothing is read.
    EXPECT_EQ(ReadTemplate(app.Path(), ""), "");
    // A parent step, a backslash or ".." alone is refused, while a blank inside a name is allowed.
    EXPECT_FALSE(IsPlainFileName("../x"));
    EXPECT_FALSE(IsPlainFileName("a\\b"));
    EXPECT_FALSE(IsPlainFileName(".."));
    EXPECT_TRUE(IsPlainFileName("my template.htm"));
}

}  // namespace
}  // namespace vm::site
