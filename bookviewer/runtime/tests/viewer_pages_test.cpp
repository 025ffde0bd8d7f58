// The generated pages: escaping, colours, the resource base and the composition of each page.

#include <gtest/gtest.h>

#include <regex>

#include "bookviewer/runtime/generated_pages.h"
#include "bookviewer/runtime/tests/viewer_test_util.h"

namespace bv::viewer {
namespace {

// Counts non-overlapping occurrences: each search resumes after the previous match, so
// Count("aaaa", "aa") is 2.
int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size()))
        ++n;
    return n;
}

// Settings whose title, subtitle and address hold characters that need escaping, and whose colours
// make the byte order visible in the output.
BookSettings Book() {
    BookSettings s;
    s.BookName = "Guide";
    s.Title = "Tom & Jerry <Guide>";
    s.Subtitle = "Second \"edition\"";
    s.InfoName = "ACME";
    s.InfoAddress = "https://acme.example/?a=1&b=2";
    s.InfoLink = "https://acme.example/help";
    s.Notice = "(c) 2024";
    // Colours are stored with red in the low byte, so 0x00112233 is written as 332211 and
    // 0x000000FF as FF0000.
    s.PageColour1 = 0x00112233;  // page: RGB 33 22 11
    s.PageColour2 = 0x00000000;
    s.PageColour3 = 0x00800000;  // navy
    s.PageColour4 = 0x00FFFFFF;
    s.PanelColour1 = 0x000000FF;  // red
    s.PanelColour2 = 0x0000FF00;  // green
    return s;
}

TEST(GeneratedPages, EscapeAndColourText) {
    // Every '&' is escaped, even one that already begins an entity, so "&amp;" becomes
    // "&amp;amp;".
    EXPECT_EQ(EscapeMarkup("a&b<c>\"d\"&amp;"), "a&amp;b&lt;c&gt;&quot;d&quot;&amp;amp;");
    EXPECT_EQ(ColourText(0x00112233), "332211");
    EXPECT_EQ(ColourText(0x000000FF), "FF0000");
    EXPECT_EQ(ColourText(0x00FF0000), "0000FF");
    // Only the low three bytes are reversed into RRGGBB text; the top byte never appears.
    EXPECT_EQ(ColourText(static_cast<int32_t>(0xFF0A0B0C)), "0C0B0A");  // the high byte is ignored
    // Spaces and '#' in a path are percent-encoded, so the '#' is not read as a fragment.
    EXPECT_EQ(FileUrl("/tmp/a b/c#d.html"), "file:///tmp/a%20b/c%23d.html");
}

TEST(GeneratedPages, ResourceBaseChoices) {
    // A first argument of 0 gives the plain base, 1 gives ".", and other numbers are appended; a
    // non-blank name is appended after a hyphen, and a name of only spaces counts as none.
    EXPECT_EQ(ResourceBase(0, ""), "bvres");
    EXPECT_EQ(ResourceBase(1, ""), ".");
    EXPECT_EQ(ResourceBase(7, ""), "bvres7");
    EXPECT_EQ(ResourceBase(0, "blue"), "bvres-blue");
    EXPECT_EQ(ResourceBase(0, "   "), "bvres");
    testing::TempDir dir;
    testing::Spit(dir / "v.ini", "[Viewer]\nResourceSet=3\n");
    // The choice is read from ResourceSet in the [Viewer] section; a file that cannot be read
    // yields 0.
    EXPECT_EQ(ResourceChoice(dir / "v.ini"), 3);
    EXPECT_EQ(ResourceChoice(dir / "missing.ini"), 0);
}

TEST(GeneratedPages, BlocksUseTheBookColoursWhereAssigned) {
    const BookSettings s = Book();
    const std::string head = PageHead(s.Title, s);
    EXPECT_NE(head.find("<title>Tom &amp; Jerry &lt;Guide&gt;</title>"), std::string::npos);
    EXPECT_NE(head.find("background:#332211"), std::string::npos);  // PageColour1
    EXPECT_NE(head.find("a{color:#000080"), std::string::npos);     // PageColour3
    const std::string panel = Panel("<h1>H</h1>", "body", s);
    // PanelColour2 appears twice in the panel and PanelColour1 once; these counts pin where each
    // colour is used.
    EXPECT_EQ(Count(panel, "#00FF00"), 2);  // PanelColour2 twice
    EXPECT_EQ(Count(panel, "#FF0000"), 1);  // PanelColour1 once
    // The decoration block names its image 21 times and the resource block names the badge twice,
    // both under the given base.
    EXPECT_EQ(Count(DecorationBlock("bvres"), "bvres/deco.svg"), 21);
    EXPECT_EQ(Count(ResourceBlock("bvres"), "bvres/badge.svg"), 2);
}

TEST(GeneratedPages, AboutTextLinesInOrder) {
    BookSettings s = Book();
    const std::string about = AboutText(s);
    const std::vector<std::string> inOrder = {
        "Tom &amp; Jerry &lt;Guide&gt;<br>",
        "Second &quot;edition&quot;<br>",
        "<a href=\"https://acme.example/?a=1&amp;b=2\">ACME</a> "
        "<a href=\"https://acme.example/?a=1&amp;b=2\">https://acme.example/?a=1&amp;b=2</a><br>",
        "<a href=\"https://acme.example/help\">https://acme.example/help</a><br>",
        "(c) 2024<br>",
        "Guide<br>"};
    // Each search starts after the previous match, so the lines must appear in this order, not
    // just somewhere.
    std::size_t at = 0;
    for (const std::string& line : inOrder) {
        const auto p = about.find(line, at);
        ASSERT_NE(p, std::string::npos) << line << "\n" << about;
        at = p + line.size();
    }
    s.InfoAddress.clear();
    s.Subtitle.clear();
    // Without an address the name is plain text on a line of its own, and an empty subtitle leaves
    // no line at all.
    EXPECT_NE(AboutText(s).find("\nACME<br>"), std::string::npos);
    EXPECT_EQ(AboutText(s).find("edition"), std::string::npos);
    s.InfoName.clear();
    // Without a name there are no info links, even though InfoLink is still set.
    EXPECT_EQ(InfoLinks(s), "");
}

TEST(GeneratedPages, StartPageEmbedsTheHomeFile) {
    const BookSettings s = Book();
    const std::string page = StartPage(s, "sub/index.html", "bvres");
    EXPECT_NE(page.find("<iframe"), std::string::npos);
    EXPECT_NE(page.find("src=\"sub/index.html\""), std::string::npos);
    EXPECT_EQ(Count(page, "bvres/deco.svg"), 21);
    EXPECT_NE(page.find("<h1>Tom &amp; Jerry &lt;Guide&gt;</h1>"), std::string::npos);
    // An empty home file gives a notice in place of the frame.
    const std::string none = StartPage(s, "", "bvres");
    EXPECT_EQ(none.find("<iframe"), std::string::npos);
    EXPECT_NE(none.find("no start page"), std::string::npos);
    // "</html>\n" is 8 characters long, so the page must end with it and have nothing after it.
    EXPECT_EQ(page.rfind("</html>\n"), page.size() - 8);
}

TEST(GeneratedPages, IndexAndResultsPages) {
    BookSettings s = Book();
    // Scores are in hundredths of a percent: 8537 is shown as 85.3% and 1200 as 12.0%.
    const std::vector<ListItem> items = {{"A & B", "first <desc>", "/x/a b.html", 8537, ""},
                                         {"C", "", "/x/c.html", 1200, ""}};
    std::string index = IndexPage(s, items);
    // The path becomes a file URL and the title is escaped inside the link.
    EXPECT_NE(index.find("<a href=\"file:///x/a%20b.html\">A &amp; B</a><br>"), std::string::npos);
    EXPECT_NE(index.find("first &lt;desc&gt;"), std::string::npos);
    s.ShowIndexDescription = 0;
    EXPECT_EQ(IndexPage(s, items).find("first"), std::string::npos);

    std::string results = ResultsPage(s, "cats & <dogs>", items);
    EXPECT_NE(results.find("cats &amp; &lt;dogs&gt;"), std::string::npos);
    // Ranks count from 1 in the order the items are given and are coloured with PanelColour1.
    EXPECT_NE(results.find("color:#FF0000\">1.</span>"),
              std::string::npos);  // rank in PanelColour1
    EXPECT_NE(results.find("color:#FF0000\">2.</span>"), std::string::npos);
    EXPECT_NE(results.find("85.3%"), std::string::npos);
    EXPECT_NE(results.find("12.0%"), std::string::npos);
    // Results keep the order of the list passed in.
    EXPECT_LT(results.find("A &amp; B"), results.find(">C</a>"));
    s.ShowResultScore = 0;
    s.ShowResultDescription = 0;
    results = ResultsPage(s, "q", items);
    EXPECT_EQ(results.find("85.3%"), std::string::npos);
    EXPECT_EQ(results.find("first &lt;desc"), std::string::npos);
    // An empty list gives a message that quotes the search text.
    const std::string none = ResultsPage(s, "zebra", {});
    EXPECT_NE(none.find("No pages were found for &ldquo;zebra&rdquo;"), std::string::npos);
    EXPECT_EQ(ScorePercent(10000), "100.0%");
    // 5 hundredths is 0.05 percent, which with one decimal is shown as 0.0%.
    EXPECT_EQ(ScorePercent(5), "0.0%");
}

TEST(GeneratedPages, EveryPageIsOneWellFormedDocument) {
    const BookSettings s = Book();
    // Each kind of page, including those with empty lists, must be a single document: doctype
    // first, one body, balanced sections and divs, and no script.
    for (const std::string& page : {AboutPage(s, "bvres"), StartPage(s, "index.html", "bvres"),
                                    IndexPage(s, {}), ResultsPage(s, "q", {})}) {
        EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_EQ(Count(page, "<body>"), 1);
        EXPECT_EQ(Count(page, "<section"), Count(page, "</section>"));
        EXPECT_EQ(Count(page, "<div"), Count(page, "</div>"));
        EXPECT_EQ(Count(page, "<script"), 0);
    }
}

TEST(GeneratedPages, WrittenFilesAreRecorded) {
    testing::TempDir dir;
    TempRegistry reg;
    // An empty string means the write succeeded, and the path is then recorded in the registry.
    EXPECT_EQ(WriteGeneratedFile(dir / "p.html", "<p>x</p>", reg), "");
    EXPECT_EQ(testing::Slurp(dir / "p.html"), "<p>x</p>");
    EXPECT_TRUE(reg.HasFile(dir / "p.html"));
    // A folder that does not exist makes the write fail, and the failure comes back as non-empty
    // text.
    EXPECT_NE(WriteGeneratedFile(dir / "no/such/folder.html", "x", reg), "");
}

}  // namespace
}  // namespace bv::viewer
