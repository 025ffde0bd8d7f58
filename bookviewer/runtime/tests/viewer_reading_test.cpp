// The reading comforts' core: visible page text and hit snippets, the hit
// fragment of result links, the dark palette, open requests, and the book
// memory with its placement and page rules; the generated pages that use them.

#include <gtest/gtest.h>

#include <cstring>

#include "bookviewer/runtime/generated_pages.h"
#include "bookviewer/runtime/reading.h"
#include "bookviewer/runtime/tests/viewer_test_util.h"

namespace bv::viewer {
namespace {

using testing::Slurp;
using testing::Spit;
using testing::TempDir;

// Checks only the byte layout of UTF-8: each lead byte fixes how long its sequence is, and each
// later byte must be a continuation byte. It is used to show that a snippet cut never splits a
// multi-byte character.
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The sequence length comes from the high bits of the lead byte: 0xxxxxxx gives 1,
        // 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4, and a stray continuation byte
        // gives 0. For example 0xCE, the lead byte of α, shifted right by 5 is 6, so its sequence
        // is two bytes.
        const int n = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 0;
        // A bad lead byte makes the string invalid, and so does a sequence that would run past the
        // end.
        if (n == 0 || i + n > s.size()) return false;
        // Every byte after the lead must match 10xxxxxx, which is what the 0xC0 mask and the 0x80
        // compare test.
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Each row pairs markup with the text VisibleText must give. Head, script, style and comments
// vanish. Paragraph and break tags become one blank, while an inline tag such as b joins "wo" and
// "rld". White space folds to single blanks, and known and numeric references decode while an
// unknown one stays literal. Tag names match in any case, and an unclosed tag at the end is
// dropped.
TEST(Reading, VisibleTextDropsMarkupAndDecodesReferences) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<html><head><title>T</title><style>p{}</style></head><body><p>Hello <b>wo</b>rld</p>"
         "</body></html>",
         "Hello world"},
        {"a<script>var x = '<p>no</p>';</script>b<!-- hidden -->c", "abc"},
        {"<p>one</p><p>two</p><br>three", "one two three"},
        {"fish &amp; chips &lt;3 &#233;t&#xE9; &nbsp; x&unknown;",
         "fish & chips <3 été x&unknown;"},
        {"1 < 2 and\n\t 3 > 2", "1 < 2 and 3 > 2"},
        {"<SCRIPT>x</SCRIPT>shown<STYLE>y</style>", "shown"},
        {"<p>unterminated <b", "unterminated"},
    };
    // The markup is streamed into the failure message so that a failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(VisibleText(c.html), c.text) << c.html;
}

TEST(Reading, HitContextCountsMarksAndEscapes) {
    // The word appears in the title, as FOX in the body, as fox, and inside foxes, so title, case
    // and part-word matches are all exercised.
    const std::string page =
        "<html><head><title>Fox title</title></head><body><p>The quick brown FOX & the "
        "<i>lazy</i> dog. Another fox, foxes.</p></body></html>";
    // With the case flag false, FOX, fox and the fox inside foxes count and the title does not,
    // which gives 3. The marks keep the page's own spelling, and the bare & is escaped to &amp; in
    // the snippet.
    HitContext c = FindHitContext(page, {"fox"}, false);
    EXPECT_EQ(c.hits, 3);  // the title is not page text
    EXPECT_EQ(c.snippet,
              "The quick brown <mark>FOX</mark> &amp; the lazy dog. Another <mark>fox</mark>, "
              "<mark>fox</mark>es.");
    // When case must match, only the two lower-case occurrences count.
    EXPECT_EQ(FindHitContext(page, {"fox"}, true).hits, 2);
    // Hits add up across the query words: three for fox plus one for dog gives 4.
    EXPECT_EQ(FindHitContext(page, {"fox", "dog"}, false).hits, 4);
    // Overlapping words are marked once.
    EXPECT_NE(FindHitContext(page, {"fox", "foxes"}, false).snippet.find("<mark>foxes</mark>"),
              std::string::npos);
    // When nothing matches, the result is zero hits and an empty snippet, not some text from the
    // start of the page.
    const HitContext none = FindHitContext(page, {"cat"}, false);
    EXPECT_EQ(none.hits, 0);
    EXPECT_EQ(none.snippet, "");
    // A query word with markup characters is escaped in the snippet.
    EXPECT_NE(
        FindHitContext("<p>if a&lt;b then</p>", {"a<b"}, false).snippet.find("<mark>a&lt;b</mark>"),
        std::string::npos);
}

// Two hundred words of 6 to 8 bytes come to 1,490 bytes of text, so the snippet around word100
// must be trimmed on both sides to under 260 bytes.
TEST(Reading, LongTextsGiveAShortSnippetCutAtBlanksOrCharacters) {
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += "word" + std::to_string(i) + " ";
    const HitContext c = FindHitContext("<p>" + words + "</p>", {"word100"}, false);
    EXPECT_EQ(c.hits, 1);
    // An rfind starting at position 0 is a starts-with test. The ellipsis U+2026 marks text left
    // out before the hit.
    EXPECT_EQ(c.snippet.rfind("\u2026", 0), 0u) << "text left out before";
    // The ellipsis is three bytes in UTF-8, so the last three bytes are compared.
    EXPECT_EQ(c.snippet.substr(c.snippet.size() - 3), "\u2026");
    EXPECT_LT(c.snippet.size(), 260u);
    // No blank before the closing ellipsis, and a whole word right after the opening one, show
    // that both cuts fall at blanks.
    EXPECT_EQ(c.snippet.find(" \u2026"), std::string::npos) << "cut at a blank";
    EXPECT_NE(c.snippet.find("\u2026word"), std::string::npos);

    // No blanks to cut at: the cut still never splits a character.
    std::string greek;
    // There are 150 pairs of two-byte letters (600 bytes) before fox and 150 more two-byte letters
    // after it. With no blank anywhere, the cut has to land between characters.
    for (int i = 0; i < 150; ++i)
        greek += "\u03B1\u03B2";
    greek += "fox";
    for (int i = 0; i < 150; ++i)
        greek += "\u03B3";
    // The upper-case query still finds the lower-case text because case is ignored, and the mark
    // shows the page's spelling.
    const HitContext g = FindHitContext(greek, {"FOX"}, false);
    EXPECT_EQ(g.hits, 1);
    EXPECT_TRUE(ValidUtf8(g.snippet)) << g.snippet;
    EXPECT_NE(g.snippet.find("<mark>fox</mark>"), std::string::npos);
}

// The words include blanks, accents, exclamation marks, quotes, percent escapes, '#' and '&'.
// Whatever they hold, the fragment must carry them as lowercase hex only, and it must round-trip.
TEST(Reading, HitFragmentCannotCarryACommand) {
    const std::vector<std::vector<std::string>> queries = {
        {"fox"}, {"caf\u00e9", "au", "lait"}, {"!!Run('rm')"}, {"%21%21Go", "!:x.scr", "#a&b"}};
    for (const auto& words : queries) {
        for (const bool matchCase : {false, true}) {
            const std::string f = HitFragment(words, matchCase);
            // The hex part runs from the end of kHitFragmentPrefix up to the first '&', or to the
            // end when there is none. Subtracting the prefix length from the '&' position turns
            // that position into a length.
            const std::string hex = f.substr(std::string(kHitFragmentPrefix).size(),
                                             f.find('&') == std::string::npos
                                                 ? std::string::npos
                                                 : f.find('&') - std::strlen(kHitFragmentPrefix));
            EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << f;
            // Because DecodeAddress returns the fragment unchanged, no percent sequence or other
            // escape can be smuggled through it.
            EXPECT_EQ(DecodeAddress(f), f) << "address decoding leaves the fragment alone";
            // Parsing must give back both the exact word list and the case flag.
            const auto back = ParseHitFragment(f);
            ASSERT_TRUE(back.has_value()) << f;
            EXPECT_EQ(back->first, words);
            EXPECT_EQ(back->second, matchCase);
        }
    }
    // These are refused: an empty string, a bare prefix, an odd-length body, a non-hex body, an
    // extra field after '&', a fragment without the prefix, and a body that is valid hex but still
    // rejected.
    for (const char* junk :
         {"", "bv-hits=", "bv-hits=6", "bv-hits=zz", "bv-hits=66&x=1", "section2", "bv-hits=20"})
        EXPECT_FALSE(ParseHitFragment(junk).has_value()) << junk;
    // The blank in the path is percent-escaped in the file URL, and the hit fragment follows '#'.
    EXPECT_EQ(HitAddress("/b/a b.html", {"x"}, false), "file:///b/a%20b.html#bv-hits=78");
    // An empty word list gives the plain file URL with no fragment.
    EXPECT_EQ(HitAddress("/b/a.html", {}, false), "file:///b/a.html");
}

// The three settings are the defaults, saturated colours, and an already dark book. Each palette
// must reach 7:1 for text on the page, 4.5:1 for links, 3:1 for rank on fill and 4.5:1 for text on
// fill, with the page under 2:1 against black.
TEST(Reading, DarkPaletteIsReadableAndKeepsTheHues) {
    BookSettings plain;  // the default colours
    BookSettings vivid;
    // As the colour comments show, red sits in the low byte and blue in the third byte.
    vivid.PageColour1 = 0x0000FFFF;  // yellow page
    vivid.PageColour2 = 0x00FF0000;  // blue text
    vivid.PageColour3 = 0x000000FF;  // red links
    vivid.PanelColour1 = 0x0000FF00;
    BookSettings darkBook;
    darkBook.PageColour1 = 0x00202020;
    darkBook.PageColour2 = 0x00F0F0F0;
    darkBook.PageColour3 = 0x0080C0FF;
    for (const BookSettings* s : {&plain, &vivid, &darkBook}) {
        const DarkPalette d = MakeDarkPalette(*s);
        EXPECT_GE(ContrastRatio(d.text, d.page), 7.0);
        EXPECT_GE(ContrastRatio(d.link, d.page), 4.5);
        EXPECT_GE(ContrastRatio(d.rank, d.fill), 3.0);
        EXPECT_GE(ContrastRatio(d.text, d.fill), 4.5);
        EXPECT_LT(ContrastRatio(d.page, 0x00000000), 2.0) << "the page is dark";
    }
    // Red links stay red: the red channel leads.
    const uint32_t link = static_cast<uint32_t>(MakeDarkPalette(vivid).link);
    EXPECT_GT(link & 0xFF, (link >> 8) & 0xFF);
    EXPECT_GT(link & 0xFF, (link >> 16) & 0xFF);
    // Lightness 0.1 of 255 is 25.5, which rounds to 26, that is 0x1A, in each channel. Black taken
    // to lightness 1.0 becomes white.
    EXPECT_EQ(DarkVariant(0x00FFFFFF, 0.1, 0.2), 0x001A1A1A);  // white page: lightness 0.1
    EXPECT_EQ(DarkVariant(0x00000000, 0.0, 1.0), 0x00FFFFFF);
    // White on black is the largest contrast ratio, (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_DOUBLE_EQ(ContrastRatio(0x00FFFFFF, 0x00000000), 21.0);
}

TEST(Reading, OpenRequestsFromLinesAndArguments) {
    // A request line is the kind, a tab, then the text. Blanks and '#' in the text survive
    // formatting and parsing.
    const auto page = ParseOpenRequest(FormatOpenRequest({OpenRequest::Kind::Page, "a b.html#x"}));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->kind, OpenRequest::Kind::Page);
    EXPECT_EQ(page->text, "a b.html#x");
    // The kind "best" parses as a Search with the best flag set, while "search" leaves it clear.
    const auto best = ParseOpenRequest("best\tlist slicing");
    ASSERT_TRUE(best.has_value());
    EXPECT_TRUE(best->kind == OpenRequest::Kind::Search && best->best);
    EXPECT_FALSE(ParseOpenRequest("search\tx")->best);
    // These are refused: an empty line, a missing tab, empty or blank text, an unknown kind, an
    // embedded newline, and a blank best search.
    for (const char* bad : {"", "page", "page\t", "search\t   ", "open\tx", "page\ta\nb", "best\t "})
        EXPECT_FALSE(ParseOpenRequest(bad).has_value()) << bad;
    // A text of 1025 bytes is too long to parse.
    EXPECT_FALSE(ParseOpenRequest("page\t" + std::string(1025, 'a')).has_value());

    // The last of --page and --search wins. A value comes either in the next argument or after
    // '=', and a missing or blank value gives no request. Unknown arguments are ignored, so
    // "--pages" does not count as "--page". --best affects only a search.
    const struct {
        std::vector<std::string> args;
        const char* expected;  // formatted request, "" for none
    } cases[] = {
        {{}, ""},
        {{"--page", "intro.html"}, "page\tintro.html"},
        {{"--page=sub/x.html"}, "page\tsub/x.html"},
        {{"--search", "fox hound"}, "search\tfox hound"},
        {{"--page", "a.html", "--search=b"}, "search\tb"},
        {{"--page"}, ""},
        {{"--search", "  "}, ""},
        {{"other", "--pages", "x"}, ""},
        // --best asks for the best-matches order of a search, before or after it.
        {{"--search", "fox", "--best"}, "best\tfox"},
        {{"--best", "--search=fox"}, "best\tfox"},
        {{"--best", "--page", "a.html"}, "page\ta.html"},
    };
    for (const auto& c : cases) {
        const auto r = OpenRequestFromArguments(c.args);
        // An empty expected string stands for "no request".
        EXPECT_EQ(r ? FormatOpenRequest(*r) : std::string(), c.expected);
    }
}

// An exact file name wins over a case-insensitive one, which wins over a title match, and among
// equals the first entry wins. A leading "./" or "/" and a "#..." part are ignored, and -1 means
// no match, so "#top" leaves nothing to look up.
TEST(Reading, PagesAreFoundByNameThenCaseThenTitle) {
    std::vector<PageEntry> pages(4);
    pages[0].FileName = "Intro.html";
    pages[0].PageTitle = "Welcome";
    pages[1].FileName = "intro.html";
    pages[2].FileName = "sub/Setup.htm";
    pages[2].PageTitle = "Installing";
    pages[3].FileName = "notes.txt";
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"intro.html", 1},         {"Intro.html", 0}, {"INTRO.HTML", 0}, {"sub/setup.HTM", 2},
        {"./sub/Setup.htm#s2", 2}, {"/notes.txt", 3}, {"installing", 2}, {"Welcome", 0},
        {"missing.html", -1},      {"", -1},          {"#top", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FindPageByName(pages, c.name), c.index) << c.name;
}

TEST(Reading, MemoryRoundTripAndSwitch) {
    TempDir dir;
    // The conf folder does not exist yet, so the save must create it.
    const std::string ini = dir / "conf/bookviewer.ini";
    BookMemory m;
    m.lastPage = "sub/a b.html#part";
    m.zoom = 4;
    m.hasPlace = true;
    m.x = 10;
    m.y = -5;
    m.width = 700;
    m.height = 500;
    m.maximised = false;
    m.darkPages = true;
    m.bestMatches = true;
    // With memory allowed (true), every field is written. Two books share one file under their own
    // names, and loading one must not pick up the other's values.
    ASSERT_TRUE(SaveBookMemory(ini, "Book One", m, true));
    BookMemory other;
    other.lastPage = "x.html";
    ASSERT_TRUE(SaveBookMemory(ini, "Book Two", other, true));
    const BookMemory back = LoadBookMemory(ini, "Book One");
    EXPECT_EQ(back.lastPage, m.lastPage);
    EXPECT_EQ(back.zoom, 4);
    EXPECT_TRUE(back.hasPlace);
    EXPECT_EQ(back.x, 10);
    EXPECT_EQ(back.y, -5);
    EXPECT_EQ(back.width, 700);
    EXPECT_EQ(back.height, 500);
    EXPECT_TRUE(back.darkPages);
    EXPECT_TRUE(back.bestMatches);
    EXPECT_EQ(LoadBookMemory(ini, "Book Two").lastPage, "x.html");
    // Book Two never set the dark or best flags, so they load as false.
    EXPECT_FALSE(LoadBookMemory(ini, "Book Two").darkPages);
    EXPECT_FALSE(LoadBookMemory(ini, "Book Two").bestMatches);

    // With the memory off only the dark mode is written.
    TempDir dir2;
    const std::string ini2 = dir2 / "bookviewer.ini";
    // With memory off, only the dark flag is stored. Everything else loads as its "nothing
    // remembered" value: an empty page, zoom -1 and no place.
    ASSERT_TRUE(SaveBookMemory(ini2, "B", m, false));
    const BookMemory off = LoadBookMemory(ini2, "B");
    EXPECT_TRUE(off.darkPages);
    EXPECT_EQ(off.lastPage, "");
    EXPECT_EQ(off.zoom, -1);
    EXPECT_FALSE(off.hasPlace);

    // Damaged values are ignored.
    Spit(ini2, "[B]\nTextSize=9\nWindow=1,2,x,4\nLastPage=ok.html\n");
    const BookMemory damaged = LoadBookMemory(ini2, "B");
    EXPECT_EQ(damaged.zoom, -1);
    EXPECT_FALSE(damaged.hasPlace);
    EXPECT_EQ(damaged.lastPage, "ok.html");

    // A book with no constants allows memory. The constant's value " 0 ", padded with blanks,
    // still switches it off, and "1" switches it on again.
    ProjectContext book;
    EXPECT_TRUE(BookAllowsMemory(book));
    book.Constants.push_back({kMemoryConstant, "", " 0 ", 0, 0});
    EXPECT_FALSE(BookAllowsMemory(book));
    book.Constants.back().Value = "1";
    EXPECT_TRUE(BookAllowsMemory(book));
}

TEST(Reading, RestoredPlacementStaysOnTheScreen) {
    // This is the book's own placement, used when nothing is remembered. The screen in every case
    // is 1280 by 1024.
    WindowPlacement book;
    book.x = 1;
    book.y = 2;
    book.width = 800;
    book.height = 600;
    const struct {
        bool hasPlace;
        int x, y, w, h;
        bool maximised;
        WindowPlacement expected;
    } cases[] = {
        {false, 0, 0, 0, 0, false, book},
        {true, 100, 50, 640, 480, false, {ShowMode::Normal, false, 100, 50, 640, 480}},
        {true, 3000, -40, 640, 480, false, {ShowMode::Normal, false, 1280 - 640, 0, 640, 480}},
        {true, 0, 0, 5000, 5000, false, {ShowMode::Normal, false, 0, 0, 1280, 1024}},
        {true, 10, 10, 20, 20, false, {ShowMode::Normal, false, 10, 10, 200, 150}},
        {true, 100, 50, 640, 480, true, {ShowMode::Maximised, false, 100, 50, 640, 480}},
        {false, 0, 0, 0, 0, true, {ShowMode::Maximised, false, 1, 2, 800, 600}},
    };
    // The rows cover these cases: no place (the book's placement); a fitting window (kept); a
    // window off the right and above (moved to x = 1280 - 640 = 640, y = 0); one too big (cut to
    // the screen at 0,0); one too small (raised to 200 by 150); and the maximised flag with or
    // without a place (the placement is kept, only the mode changes).
    for (const auto& c : cases) {
        BookMemory m;
        m.hasPlace = c.hasPlace;
        m.x = c.x;
        m.y = c.y;
        m.width = c.w;
        m.height = c.h;
        m.maximised = c.maximised;
        // The last two arguments are the screen width and height.
        const WindowPlacement p = RestorePlacement(book, m, 1280, 1024);
        EXPECT_EQ(p.mode, c.expected.mode) << c.x << "," << c.w;
        EXPECT_EQ(p.x, c.expected.x) << c.x << "," << c.w;
        EXPECT_EQ(p.y, c.expected.y) << c.x << "," << c.w;
        EXPECT_EQ(p.width, c.expected.width) << c.x << "," << c.w;
        EXPECT_EQ(p.height, c.expected.height) << c.x << "," << c.w;
    }
}

TEST(Reading, RememberedPageIsABookPageInTheFolder) {
    // RememberedPage turns an open address back into a book page relative to the folder. A plain
    // '#' anchor is kept, but a hit fragment is dropped. The results page, a page not in the list,
    // another folder, a web address and an empty address all give "".
    std::vector<PageEntry> pages(2);
    pages[0].FileName = "sub/a b.html";
    pages[1].FileName = "index.html";
    const std::string folder = "/tmp/bv/Book/";
    const struct {
        std::string address;
        const char* page;
    } cases[] = {
        {FileUrl(folder + "sub/a b.html"), "sub/a b.html"},
        {FileUrl(folder + "index.html") + "#intro", "index.html#intro"},
        {HitAddress(folder + "index.html", {"fox"}, true), "index.html"},
        {FileUrl(folder + kResultsPageName), ""},
        {FileUrl(folder + "other.html"), ""},
        {FileUrl("/tmp/bv/Other/index.html"), ""},
        {"https://example.org/index.html", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RememberedPage(c.address, folder, pages), c.page) << c.address;
}

TEST(GeneratedPages, ResultsShowSnippetsAndHighlightLinks) {
    BookSettings s;
    ListItem withHits{"Fox page", "", "/b/fox.html", 8000, ""};
    withHits.Hits = 3;
    withHits.Snippet = "a <mark>fox</mark> &amp; more";
    ListItem titleOnly{"Fox title", "", "/b/t.html", 3000, ""};
    titleOnly.Hits = 0;
    // The query "fox <b>" has the words fox and <b>, and the final false asks for case to be
    // ignored.
    const std::string page = ResultsPage(s, "fox <b>", {withHits, titleOnly}, false);
    EXPECT_NE(page.find("<div class=\"bv-snippet\">a <mark>fox</mark> &amp; more</div>"),
              std::string::npos);
    EXPECT_NE(page.find("3 hits in the text"), std::string::npos);
    EXPECT_NE(page.find(HitCountText(0)), std::string::npos);
    // The link carries the hit fragment for both words, and is markup-escaped because it sits
    // inside an attribute.
    EXPECT_NE(page.find("href=\"" + EscapeMarkup(HitAddress("/b/fox.html", {"fox", "<b>"}, false)) +
                        "\""),
              std::string::npos);
    // The query is shown between typographic quotes with its markup escaped.
    EXPECT_NE(page.find("&ldquo;fox &lt;b&gt;&rdquo;"), std::string::npos) << "query escaped";
    EXPECT_EQ(HitCountText(1), "1 hit in the text");
    // The dark palette is in every generated page, keyed on the root class.
    EXPECT_NE(page.find("html.bv-dark body{background:#" + ColourText(MakeDarkPalette(s).page)),
              std::string::npos);
}

TEST(GeneratedPages, IndexHasAFilterBoxWhenItListsPages) {
    BookSettings s;
    // When the index lists pages it gets a filter box, a list id the filter can address, a script
    // that strips accents through NFD normalisation, and a hidden no-match line.
    const std::string listed = IndexPage(s, {{"Caf\u00e9 au lait", "", "/b/c.html", 0, ""}});
    EXPECT_NE(listed.find("id=\"bv-filter\""), std::string::npos);
    EXPECT_NE(listed.find("<ul class=\"bv-list\" id=\"bv-index\">"), std::string::npos);
    EXPECT_NE(listed.find("normalize('NFD')"), std::string::npos);
    EXPECT_NE(listed.find("id=\"bv-nomatch\" hidden"), std::string::npos);
    // An empty index gets neither the filter box nor any script.
    const std::string empty = IndexPage(s, {});
    EXPECT_EQ(empty.find("bv-filter\""), std::string::npos);
    EXPECT_EQ(empty.find("<script>"), std::string::npos);
}

}  // namespace
}  // namespace bv::viewer
