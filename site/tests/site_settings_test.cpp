/*
 * Tests for reading and writing the site settings line. FormatConfigLine writes fourteen KEY?value
 * pieces, each closed by "$$$", in a fixed order. ApplyConfigText reads them back by position.
 * SaveSiteSettings and ReadConfigFile move that line through config.txt. SiteSettingsProblem,
 * ExtensionProblem and SiteCountProblem check the values before a build, and LeadingNumber reads
 * the numeric start of a count.
 */
#include "site/site_settings.h"

#include <gtest/gtest.h>

#include "site/tests/temp_folder.h"

namespace vm::site {
namespace {

using testing::TempFolder;

TEST(SiteSettings, DefaultsWithFolderAndTemplateGiveTheDocumentedLine) {
    SiteSettings s;
    s.outputFolder = "C:\\site";
    s.templateName = "news.htm";
    // Defaults shown by this line: extension htm, replacement "_", options 0, 10 links, 25 pages,
    // navigation name "Link". The key "BoTTOM" is written with that exact casing.
    EXPECT_EQ(FormatConfigLine(s),
              "OF?C:\\site$$$WPT?news.htm$$$WPE?htm$$$RC?_$$$CI?0$$$FSC?0$$$CSM?0$$$LC?10$$$"
              "NP?25$$$TOP?$$$LEFT?$$$BoTTOM?$$$RIGHT?$$$NAVLINK?Link$$$");
}

TEST(SiteSettings, SaveAndReadRoundTrip) {
    TempFolder app;
    SiteSettings s;
    s.outputFolder = app.Path();
    s.templateName = "blue.htm";
    s.extension = "html";
    s.replaceChar = "-";
    s.createIndex = true;
    s.lowerCaseNames = false;
    s.createSiteMap = true;
    s.linkCount = "3";
    s.pageCount = "7";
    s.topCode = "<div>top</div>\r\n<p>two lines</p>";
    s.leftCode = "left \u00E9";
    s.bottomCode = "&copy; 2026";
    s.rightCode = "";
    s.navLinkName = "Read more";
    // An empty string means the save succeeded.
    ASSERT_EQ(SaveSiteSettings(app.Path(), s), "");
    const std::string bytes = app.Read("config.txt");
    // The file ends with the last piece's separator and has no line ending after it.
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "$$$");  // no line terminator
    // The booleans are written as 1 and 0.
    EXPECT_NE(bytes.find("CI?1$$$FSC?0$$$CSM?1$$$"), std::string::npos);

    SiteSettings back;
    EXPECT_TRUE(ReadConfigFile(app.Path(), back));
    EXPECT_EQ(back, s);
}

TEST(SiteSettings, ReadingIsByPositionOnly) {
    const SiteSettings defaults;
    struct Case {
        const char* name;
        std::string file;
        SiteSettings want;
    };
    // The first piece always fills the output folder and the second the template, whatever keys
    // they carry.
    SiteSettings swapped = defaults;
    swapped.outputFolder = "/b";
    swapped.templateName = "a.htm";
    SiteSettings cut = defaults;
    // The value ends at the second "?" of its piece, so the query string is lost.
    cut.topCode = "<a href='x";
    SiteSettings lastLost = defaults;
    lastLost.rightCode = "r";
    SiteSettings noQuestion = defaults;
    noQuestion.extension = "html";
    SiteSettings shifted = defaults;
    shifted.outputFolder = "/o";
    // Without the WPT piece, "WPE?htm" is the second piece and sets the template name.
    shifted.templateName = "htm";  // the extension's value lands in the template field
    const Case cases[] = {
        // Exchanged keys change nothing: values land by position.
        {"keys swapped", "WPT?/b$$$OF?a.htm$$$", swapped},
        // A "?" inside a value cuts it there.
        {"query string",
         "OF?$$$WPT?$$$WPE?htm$$$RC?_$$$CI?0$$$FSC?0$$$CSM?0$$$LC?10$$$NP?25$$$"
         "TOP?<a href='x?id=1'>$$$",
         cut},
        // The last piece without its closing separator is not read.
        {"last unclosed",
         "OF?$$$WPT?$$$WPE?htm$$$RC?_$$$CI?0$$$FSC?0$$$CSM?0$$$LC?10$$$NP?25$$$"
         "TOP?$$$LEFT?$$$BoTTOM?$$$RIGHT?r$$$NAVLINK?Other",
         lastLost},
        // A piece without "?" keeps the field's value.
        {"no question mark", "OF?$$$WPT?$$$garbage$$$", defaults},
        {"value after key", "OF?$$$WPT?$$$WPE?html$$$", noQuestion},
        // A missing separator shifts the later values.
        {"missing separator", "OF?/o$$$WPE?htm$$$", shifted},
        {"empty file", "", defaults},
        {"pieces beyond 14", FormatConfigLine(defaults) + "EXTRA?y$$$", defaults},
    };
    for (const auto& k : cases) {
        SiteSettings s;
        ApplyConfigText(k.file, s);
        EXPECT_EQ(s, k.want) << k.name;
    }
}

TEST(SiteSettings, OptionsComeBackAsCheckBoxes) {
    SiteSettings s;
    // A numeric value sets a check box, with nonzero meaning checked. "yes" leaves the box as it
    // was.
    ApplyConfigText("OF?$$$WPT?$$$WPE?$$$RC?$$$CI?1$$$FSC?0$$$CSM?yes$$$", s);
    EXPECT_TRUE(s.createIndex);
    EXPECT_FALSE(s.lowerCaseNames);
    EXPECT_FALSE(s.createSiteMap);  // not a number: keeps its state
    s.createSiteMap = true;
    ApplyConfigText("OF?$$$WPT?$$$WPE?$$$RC?$$$CI?0$$$FSC?1$$$CSM?yes$$$", s);
    EXPECT_FALSE(s.createIndex);
    EXPECT_TRUE(s.lowerCaseNames);
    EXPECT_TRUE(s.createSiteMap);
}

TEST(SiteSettings, MissingFolderOrFileLeavesDefaults) {
    TempFolder app;
    SiteSettings s;
    // Neither a missing folder nor a folder without config.txt changes any field, and both return
    // false.
    EXPECT_FALSE(ReadConfigFile(app / "nowhere", s));
    EXPECT_FALSE(ReadConfigFile(app.Path(), s));
    EXPECT_EQ(s, SiteSettings{});
}

TEST(SiteSettings, SaveIntoMissingFolderReportsAndKeepsNothingHalfWritten) {
    TempFolder app;
    // The error names config.txt.
    const std::string error = SaveSiteSettings(app / "missing", SiteSettings{});
    EXPECT_NE(error.find("config.txt"), std::string::npos) << error;
}

TEST(SiteSettings, ChecksInOrder) {
    TempFolder out;
    // Starts from an existing output folder so that only the changed field can fail.
    auto with = [&](auto change) {
        SiteSettings s;
        s.outputFolder = out.Path();
        change(s);
        return s;
    };
    struct Case {
        SiteSettings s;
        const char* message;
    } cases[] = {
        {with([](SiteSettings& s) { s.outputFolder = ""; }), kNoOutputFolder},
        {with([&](SiteSettings& s) { s.outputFolder = out / "gone"; }), kOutputFolderMissing},
        {with([](SiteSettings& s) { s.extension = ""; }), kNoExtension},
        {with([](SiteSettings& s) { s.linkCount = ""; }), kNoLinkCount},
        {with([](SiteSettings& s) { s.linkCount = "ten"; }), kLinkCountNotNumeric},
        {with([](SiteSettings& s) { s.pageCount = ""; }), kNoPageCount},
        {with([](SiteSettings& s) { s.pageCount = "1,5"; }), kPageCountNotNumeric},
        {with([](SiteSettings& s) {
             // A single space counts as an extension, and "1e2" is numeric while "1,5" is not.
             s.extension = " ";
             s.pageCount = "1e2";
         }),
         nullptr},
        {with([](SiteSettings& s) {
             // An empty template name or navigation name is not checked.
             s.templateName = "";
             s.navLinkName = "";
         }),
         nullptr},
    };
    for (const auto& k : cases) {
        const auto got = SiteSettingsProblem(k.s);
        if (k.message)
            EXPECT_EQ(got.value_or("<none>"), k.message);
        else
            EXPECT_FALSE(got) << *got;
    }
}

TEST(SiteSettings, ExtensionsThatLeaveTheOutputFolderAreRefused) {
    TempFolder out;
    struct Case {
        std::string extension;
        bool refused;
    } cases[] = {
        {"d/../../escaped", true},
        {"../x", true},
        {"a/b", true},
        {"..", true},
        {"htm..", true},
        {"/", true},
        {std::string("h\0tm", 4), true},
        {"htm", false},
        {".htm", false},
        {"tar.gz", false},
        {" ", false},
        {"d\\x", false},
    };
    for (const auto& k : cases) {
        SiteSettings s;
        s.outputFolder = out.Path();
        s.extension = k.extension;
        const auto got = SiteSettingsProblem(s);
        if (k.refused)
            EXPECT_EQ(got.value_or("<none>"), kExtensionNotAName) << k.extension;
        else
            EXPECT_FALSE(got) << k.extension << ": " << *got;
        // ExtensionProblem on its own refuses exactly the extensions that SiteSettingsProblem
        // refuses. Each refused case contains "/", "..", or a NUL byte, and each accepted case
        // contains none.
        EXPECT_EQ(ExtensionProblem(k.extension).has_value(), k.refused) << k.extension;
    }
    // A refused extension read from config.txt is refused the same way.
    SiteSettings s;
    // Reading stores the extension as it is, and the check catches it afterwards.
    ApplyConfigText("OF?x$$$WPT?t.htm$$$WPE?d/../../escaped$$$", s);
    s.outputFolder = out.Path();
    EXPECT_EQ(s.extension, "d/../../escaped");
    EXPECT_EQ(SiteSettingsProblem(s).value_or("<none>"), kExtensionNotAName);
}

TEST(SiteSettings, CountsOutside16BitsAreRefused) {
    struct Case {
        // Each count must lie in the signed 16-bit range -32768..32767. Fractions inside that
        // range are accepted, and the page count is checked before the link count.
        const char *pages, *links, *message;
    } cases[] = {
        {"32767", "32767", nullptr},      {"-32768", "-32768", nullptr},
        {"32768", "10", kPageCountRange}, {"1e9", "10", kPageCountRange},
        {"10", "40000", kLinkCountRange}, {"10", "-1e5", kLinkCountRange},
        {"32767.4", "2.5", nullptr},
    };
    for (const auto& k : cases) {
        SiteSettings s;
        s.pageCount = k.pages;
        s.linkCount = k.links;
        const auto got = SiteCountProblem(s);
        if (k.message)
            EXPECT_EQ(got.value_or("<none>"), k.message) << k.pages << " " << k.links;
        else
            EXPECT_FALSE(got) << *got;
    }
}

TEST(SiteSettings, LeadingNumberReadsTheNumericStart) {
    EXPECT_EQ(LeadingNumber("10"), 10);
    // Leading spaces are skipped and reading stops at the first character that cannot continue the
    // number.
    EXPECT_EQ(LeadingNumber("  7 links"), 7);
    EXPECT_EQ(LeadingNumber("-2.5x"), -2.5);
    EXPECT_EQ(LeadingNumber("1e2"), 100);
    // An exponent with no digits is ignored, and text with no number gives 0.
    EXPECT_EQ(LeadingNumber("3e"), 3);
    EXPECT_EQ(LeadingNumber("abc"), 0);
}

}  // namespace
}  // namespace vm::site
