// Page titles as a reader sees them (decoding, common tails, folding,
// natural order) and the contents tree read from a page of nested lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookviewer/runtime/booktext/contents.h"
#include "bookviewer/runtime/booktext/titles.h"

namespace bv::booktext {
namespace {

// Covers numeric references in decimal and in either hex case, named references, decoding once
// only, unknown names left as written, whitespace and no-break spaces folded, and U+FFFD for an
// invalid reference or byte.
TEST(Titles, DecodeTitle) {
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"asyncio &#8212; Asynchronous I/O &#8212; Python 3.11.2 documentation",
         "asyncio \u2014 Asynchronous I/O \u2014 Python 3.11.2 documentation"},
        {"&lt;no title&gt;", "<no title>"},
        {"&#x41;&#66;&#X43;", "ABC"},
        {"caf&eacute; &hellip; na&iuml;ve", "caf\u00e9 \u2026 na\u00efve"},
        {"Fish &amp; Chips &amp;amp;", "Fish & Chips &amp;"},  // decoded once only
        {"AT&T and &unknownname; stay", "AT&T and &unknownname; stay"},
        {"  two\n\t lines&nbsp;&nbsp;and\u00a0a no-break space  ",
         "two lines and a no-break space"},
        {"a </title> b", "a </title> b"},  // cannot end the title early
        {"nul &#0; and &#xD800;", "nul \ufffd and \ufffd"},
        {"plain text", "plain text"},
        {"", ""},
        {"bad \xff byte &amp; more", "bad \ufffd byte & more"},
        {"bad \xff byte", "bad \ufffd byte"},
    };
    // The raw input is streamed so that a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(DecodeTitle(c.raw), c.shown) << c.raw;
}

// Covers a tag name in any case with attributes, <titlebar> not taken for <title>, an unclosed
// title giving "", and decoded references.
TEST(Titles, HtmlPageTitle) {
    const struct {
        const char* html;
        const char* title;
    } cases[] = {
        {"<html><head><TITLE lang=\"en\">A &amp; B</TITLE></head>", "A & B"},
        {"<titlebar>no</titlebar><title>\n  Real\n  one </title>", "Real one"},
        {"<html><body>no title here</body></html>", ""},
        {"<title>never closed", ""},
        {"<title>&lt;no title&gt;</title>", "<no title>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlPageTitle(c.html), c.title) << c.html;
}

// '*' in a pattern stands for any run, so one pattern fits every version of a title.
TEST(Titles, StripTitle) {
    const char* const py = " \u2014 Python * documentation";
    const struct {
        const char* title;
        const char* pattern;
        const char* stripped;
    } cases[] = {
        // A plain suffix.
        {"Tutorial \u2014 Python 3.11.2 documentation", " \u2014 Python 3.11.2 documentation",
         "Tutorial"},
        // '*' stands for any run, so one pattern fits every version.
        {"asyncio \u2014 Asynchronous I/O \u2014 Python 3.12.1 documentation", py,
         "asyncio \u2014 Asynchronous I/O"},
        // The shortest matching tail goes, not the longest.
        {"A \u2014 Python notes documentation \u2014 Python 3 documentation", py,
         "A \u2014 Python notes documentation"},
        // No match, or nothing left: the title stays.
        {"Glossary", py, "Glossary"},
        {"Python 3 documentation", "Python * documentation", "Python 3 documentation"},
        // The pattern may be written with references.
        {"Tutorial \u2014 Python", " &#8212; Python", "Tutorial"},
        {"Tutorial", "", "Tutorial"},
        {"Tutorial", "*", "Tutorial"},
        // A pattern without a leading blank cuts inside a word (a suffix is a suffix).
        {"Testing", "ing", "Test"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripTitle(c.title, c.pattern), c.stripped) << c.title << " / " << c.pattern;
}

// Folding lowercases, drops accents, expands ß and Æ, decodes references, and maps a bad byte to
// what U+FFFD folds to.
TEST(Titles, FoldForMatch) {
    EXPECT_EQ(FoldForMatch("\u00c9cole &amp; Stra\u00dfe"), "ecole & strasse");
    EXPECT_EQ(FoldForMatch("\u00c6ther \u0141\u00f3d\u017a \u00d8re"), "aether lodz ore");
    EXPECT_EQ(FoldForMatch("Coroutines &#8212; Tasks"), "coroutines \u2014 tasks");
    EXPECT_EQ(FoldForMatch("bad \xff"), FoldForMatch("bad \xef\xbf\xbd"));
}

TEST(Titles, NaturalOrder) {
    // Each pair is in order: first < second.
    const struct {
        const char* first;
        const char* second;
    } ordered[] = {
        {"2. Using the Python Interpreter", "10. Brief Tour of the Standard Library"},
        {"1. Whetting Your Appetite", "2. Using the Python Interpreter"},
        {"9. Classes", "10. Brief Tour"},
        {"file2.html", "File10.html"},
        {"apple", "Banana"},
        {"\u00c9clair", "Zebra"},
        {"\u00c9cole", "ecole2"},
        {"item 7", "item 007"},  // same value: the shorter run first
        {"item 7", "item 8"},
        {"2", "99999999999999999999999"},  // longer than any integer type
        {"A", "a"},                        // equal folded: byte order decides
        {"", "a"},
        {"v1.9", "v1.10"},
    };
    // Each pair is checked in both orders, so the comparison must be antisymmetric as well as
    // ordered.
    for (const auto& c : ordered) {
        EXPECT_LT(NaturalCompare(c.first, c.second), 0) << c.first << " < " << c.second;
        EXPECT_GT(NaturalCompare(c.second, c.first), 0) << c.second << " > " << c.first;
    }
    EXPECT_EQ(NaturalCompare("same 10", "same 10"), 0);
    // The folded form of "Straße" compares equal to "strasse".
    EXPECT_EQ(NaturalCompareFolded("strasse", FoldForMatch("Stra\u00dfe")), 0);
}

// The role="navigation" divs and the footer are read only if the second pass finds no list; here
// it finds the toctree and the <ol>.
TEST(Contents, ReadsTheNestedListsOutsideTheNavigation) {
    const std::string html = R"(<html><head><title>Contents</title></head><body>
<div class="related" role="navigation"><ul><li><a href="genindex.html">index</a></li>
<li><a href="py-modindex.html">modules</a></li></ul></div>
<div class="body" role="main">
<h1>Contents</h1>
<div class="toctree-wrapper"><ul>
<li class="l1"><a class="reference" href="whatsnew/index.html">What&#8217;s New in Python</a><ul>
  <li><a href="whatsnew/3.11.html">What&#8217;s New In Python 3.11</a><ul>
     <li><a href="whatsnew/3.11.html#summary">Summary &ndash; Release highlights</a></li>
  </ul></li>
</ul></li>
<li><a href="tutorial/index.html"><span>The Python</span>
   <em>Tutorial</em></a></li>
<li>A heading without a link<ul><li><a href="faq/general.html">General FAQ</a></li></ul></li>
<li><ul><li><a href="lifted.html">Lifted up</a></li></ul></li>
</ul></div>
<ol><li><a href="appendix.html">Appendix</a></li></ol>
</div>
<div class="sphinxsidebar" role="navigation"><ul><li><a href="x.html">Sidebar</a></li></ul></div>
<footer><ul><li><a href="copyright.html">Copyright</a></li></ul></footer>
</body></html>)";
    const std::vector<ContentsEntry> tree = ParseContents(html);
    // Five entries: What's New, Tutorial, the heading without a link, "Lifted up" (raised from an
    // empty item), and Appendix from the separate <ol>.
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[0].Title, "What\u2019s New in Python");
    EXPECT_EQ(tree[0].Href, "whatsnew/index.html");
    ASSERT_EQ(tree[0].Children.size(), 1u);
    ASSERT_EQ(tree[0].Children[0].Children.size(), 1u);
    EXPECT_EQ(tree[0].Children[0].Children[0].Title, "Summary \u2013 Release highlights");
    EXPECT_EQ(tree[0].Children[0].Children[0].Href, "whatsnew/3.11.html#summary");
    // The <span>, the <em> and the newline and blanks between them fold into one title.
    EXPECT_EQ(tree[1].Title, "The Python Tutorial");
    EXPECT_EQ(tree[2].Title, "A heading without a link");
    EXPECT_EQ(tree[2].Href, "");
    ASSERT_EQ(tree[2].Children.size(), 1u);
    EXPECT_EQ(tree[2].Children[0].Title, "General FAQ");
    EXPECT_EQ(tree[3].Title, "Lifted up");  // an item without text gives its list upwards
    EXPECT_EQ(tree[4].Title, "Appendix");
    // Eight entries: 3 under What's New, 1 for Tutorial, 2 for the heading and its FAQ, plus
    // Lifted up and Appendix.
    EXPECT_EQ(CountEntries(tree), 8u);
}

TEST(Contents, PrefersTheTocNavAndFallsBackToAnyList) {
    const std::string epub = R"(<html><body>
<nav epub:type="landmarks"><ol><li><a href="cover.xhtml">Cover</a></li></ol></nav>
<nav epub:type="toc"><h1>Contents</h1><ol>
 <li><a href="ch1.xhtml">Chapter 1</a><ol><li><a href="ch1.xhtml#s1">Section 1.1</a></li></ol></li>
 <li><a href="ch2.xhtml">Chapter 2</a></li></ol></nav></body></html>)";
    // Only the toc nav is read, so the landmarks nav's Cover and the nav's <h1> leave no entry.
    const std::vector<ContentsEntry> tree = ParseContents(epub);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].Title, "Chapter 1");
    EXPECT_EQ(tree[0].Children.size(), 1u);
    EXPECT_EQ(tree[1].Href, "ch2.xhtml");

    // A page whose only list sits in a navigation region still has contents.
    const std::vector<ContentsEntry> onlyNav =
        ParseContents("<nav><ul><li><a href='a.html'>A</a></li></ul></nav>");
    ASSERT_EQ(onlyNav.size(), 1u);
    EXPECT_EQ(onlyNav[0].Href, "a.html");

    EXPECT_TRUE(ParseContents("<p>no list at all</p>").empty());
    EXPECT_TRUE(ParseContents("").empty());
}

// There are 20000 nested levels; the raw cut keeps 256, and List's level limit keeps at most 64
// along the first-child chain.
TEST(Contents, HostileNestingIsCutOff) {
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<ul><li><a href='p.html'>x</a>";
    const std::vector<ContentsEntry> tree = ParseContents(deep);
    ASSERT_EQ(tree.size(), 1u);
    std::size_t depth = 0;
    for (const ContentsEntry* e = &tree[0]; e; e = e->Children.empty() ? nullptr : &e->Children[0])
        ++depth;
    EXPECT_LE(depth, static_cast<std::size_t>(kMaxContentsDepth));
}

// Cases cover folder-relative joining, "." and "..", fragments, query strings dropped, escapes
// decoded, blanks trimmed, scheme addresses unchanged, and every way of leaving the book giving
// "".
TEST(Contents, ResolveHref) {
    const struct {
        const char* page;
        const char* href;
        const char* resolved;
    } cases[] = {
        {"contents.html", "tutorial/index.html", "tutorial/index.html"},
        {"contents.html", "tutorial/index.html#intro", "tutorial/index.html#intro"},
        {"library/index.html", "../tutorial/./a.html", "tutorial/a.html"},
        {"library/index.html", "#top", "library/index.html#top"},
        {"contents.html", "my%20page.html?x=1#f", "my page.html#f"},
        {"contents.html", "  spaced.html ", "spaced.html"},
        {"contents.html", "https://example.org/x", "https://example.org/x"},
        {"contents.html", "mailto:a@b.c", "mailto:a@b.c"},
        {"contents.html", "../outside.html", ""},
        {"contents.html", "/etc/passwd", ""},
        {"contents.html", "//host/x.html", ""},
        {"contents.html", "a%2Fb.html", "a%2Fb.html"},  // an escaped '/' is not a separator
        {"contents.html", "a%00b.html", "a%00b.html"},  // nor does an escape make a NUL byte
        {"library/index.html", "./../../x.html", ""},    // climbs above the book from a folder
        {"library/a/index.html", "..//../b/", "b/"},
        {"contents.html", "", ""},
    };
    // The page and href are streamed so that a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(ResolveHref(c.page, c.href), c.resolved) << c.page << " + " << c.href;
}

// Setting the page twice replaces the first value rather than adding a second constant, so "Other"
// plus one constant makes two.
TEST(Contents, TheBookConstant) {
    std::vector<BookConstant> constants{{"Other", "", "1", 0, 0}};
    EXPECT_EQ(ContentsPageName(constants), "");
    SetContentsPage(constants, "toc.html");
    SetContentsPage(constants, "contents.html");
    ASSERT_EQ(constants.size(), 2u);
    EXPECT_EQ(ContentsPageName(constants), "contents.html");
}

}  // namespace
}  // namespace bv::booktext
