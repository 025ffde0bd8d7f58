// Scoring, the list order and its sort, and the search over page files.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "bookviewer/runtime/best_matches.h"
#include "bookviewer/runtime/reading.h"
#include "bookviewer/runtime/search.h"
#include "bookviewer/runtime/tests/viewer_test_util.h"

namespace bv::viewer {
namespace {

using testing::Spit;
using testing::TempDir;

// Holds the two running totals that ScoreText adds to: the weighted position value in num and the
// weight in den, so that num / den is the average position value over every text scored into the
// same pair.
struct Sums {
    int64_t num = 0;
    int64_t den = 0;
};

// Scores one word against one text from zero totals. Callers who need several texts to add up
// share one Sums and call ScoreText directly.
Sums Score(std::string_view word, std::string_view text, bool keywords = false) {
    Sums s;
    ScoreText(word, text, keywords, &s.num, &s.den);
    return s;
}

// The cases fit W = 10 * c * c + min(300000 / n, 1000), with c the word length capped at 10 and n
// the text length. The position value is 1000 for a single occurrence, (n - k) * 1000 / n when a
// second occurrence starts at k, and 0 when the word is absent. For "aa" in "aaa": c = 2, so W =
// 40 + min(100000, 1000) = 1040.
TEST(Scoring, PositionValueAndWeightByHand) {
    // c = 3, n = 20: W = 10*9 + min(300000/20, 1000) = 1090.
    const struct {
        const char* word;
        const char* text;
        int64_t p;
        int64_t w;
    } cases[] = {
        {"cat", "one cat in the house", 1000, 1090},                  // occurs once
        {"cat", "cat ... cat ........", (20 - 8) * 1000 / 20, 1090},  // second at 8
        {"cat", "dog ............. ca", 0, 1090},                     // absent: W still counts
        {"cat", "cat..............cat", 150, 1090},  // second at 17: (20-17)*1000/20
        {"aa", "aaa", 666, 10 * 4 + 1000},           // overlapping second occurrence at 1
        {"abcdefghijklmnop", "abcdefghijklmnop", 1000, 10 * 100 + 1000},  // c clamps at 10
    };
    // Each case checks the weight alone in den and the position value times the weight in num.
    for (const auto& c : cases) {
        const Sums s = Score(c.word, c.text);
        EXPECT_EQ(s.den, c.w) << c.word << " in " << c.text;
        EXPECT_EQ(s.num, c.p * c.w) << c.word << " in " << c.text;
    }
    // The second occurrence at the very end gives nearly 0.
    const std::string text = "x" + std::string(998, '.') + "x";
    // With n = 1000 and the second x at 999, p = (1000 - 999) * 1000 / 1000 = 1. The weight is 10
    // + 300 = 310, so num / den is 1.
    EXPECT_EQ(Score("x", text).num / Score("x", text).den, 1);
    // Empty text adds nothing; the keywords text counts twice.
    EXPECT_EQ(Score("cat", "").den, 0);
    // The keywords flag doubles the weight added for the same word and text.
    EXPECT_EQ(Score("cat", "cat", true).den, 2 * Score("cat", "cat").den);
}

// ScorePage upper-cases the page text, title and keywords before scoring unless case must match.
// The expected totals below are built the same way from the three non-empty texts. The empty
// description adds nothing.
TEST(Scoring, PageScoreCombinesTheFourTextsAndClamps) {
    PageEntry page;
    page.PageTitle = "Cats";
    page.Keywords = "feline";
    // Only one text matches: the other three add weight without position.
    const std::vector<std::string> words = {"CATS"};
    const int s = ScorePage(words, "all about cats and more", page, false);
    Sums expect;
    ScoreText("CATS", "ALL ABOUT CATS AND MORE", false, &expect.num, &expect.den);
    ScoreText("CATS", "CATS", false, &expect.num, &expect.den);
    ScoreText("CATS", "FELINE", true, &expect.num, &expect.den);
    // The page score is 10 times the average position value, so the 0 to 1000 position range
    // becomes 0 to 10000.
    EXPECT_EQ(s, expect.num * 10 / expect.den);
    EXPECT_GT(s, 0);
    EXPECT_LE(s, 10000);
    // The upper-case query word is compared as written against lower-case texts, so nothing
    // matches.
    EXPECT_EQ(ScorePage(words, "all about cats", page, true), 0);  // match case: "CATS" absent
    // An empty page text gives 0 even though the title here contains the word.
    EXPECT_EQ(ScorePage(words, "", page, false), 0);               // an empty page scores 0
    EXPECT_EQ(ScorePage({}, "cats", page, false), 0);
    // Everything matching exactly once reaches the top score.
    PageEntry full;
    full.PageTitle = full.Description = full.Keywords = "x";
    // Each text holds the word exactly once, so every position value is 1000 and the score is 10 *
    // 1000.
    EXPECT_EQ(ScorePage({"x"}, "x", full, false), 10000);
}

// Runs of blanks at either end or between words are dropped, so a blank query gives no words. Only
// ASCII letters change case; the UTF-8 bytes of the accented letter pass through.
TEST(Scoring, QuerySplitting) {
    EXPECT_EQ(SplitQuery("  red   green blue "),
              (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_TRUE(SplitQuery("    ").empty());
    EXPECT_EQ(UpperAscii("caf\xc3\xa9 abc"), "CAF\xc3\xa9 ABC");
}

// Each case gives the HTML and the text MainTextOf keeps: tags removed, references decoded, blanks
// folded to single spaces and the result trimmed.
TEST(MainText, OnlyTheMainPartOrThePageWithoutItsChrome) {
    const struct {
        const char* what;
        const char* html;
        const char* text;
    } cases[] = {
        {"<main> only",
         "<nav>Home</nav><header>Site</header><main><p>Body <b>text</b></p></main><footer>(c)</footer>",
         "Body text"},
        {"the first <main> wins over role=main",
         "<div role=\"main\">role</div><main>element</main>", "element"},
        {"role=main (any element, nested divs counted)",
         "<div class=\"sidebar\">Side</div><div class=\"body\" role='main'><div>in</div> "
         "still in</div><div>after</div>",
         "in still in"},
        {"every article", "<p>intro</p><article>one</article><aside>x</aside><article>two</article>",
         "one two"},
        {"no main: chrome dropped",
         "<body><header>Top <nav>a b</nav></header><p>Kept</p><div role=\"navigation\">crumbs "
         "&raquo; more</div><footer>Foot</footer></body>",
         "Kept"},
        {"header inside main stays", "<main><header>Title</header><nav>x</nav>text</main>",
         "Title text"},
        {"headerlink marks",
         "<main><h2>Intro<a class=\"headerlink\" href=\"#i\" title=\"Link\">\xc2\xb6</a></h2>"
         "<p>Words<a href=\"#p\">\xc2\xb6</a> and <a href=\"x.html\">a link</a></p></main>",
         "Intro Words and a link"},
        {"scripts, styles and comments", "<main><script>var a = '<main>';</script>A<!-- B --> "
                                         "<style>p{}</style>C</main>",
         "A C"},
        {"a '>' inside an attribute value", "<main><a title=\"a > b\">ok</a></main>", "ok"},
        {"unclosed main runs to the end", "<main><p>open", "open"},
        {"references decoded, blanks folded", "<main>a&amp;b \n\t c&nbsp;d</main>", "a&b c d"},
    };
    // Every case is checked independently; the description is printed on failure.
    for (const auto& c : cases)
        EXPECT_EQ(MainTextOf(c.html), c.text) << c.what;
}

// Each h1, h2 and dt opens a section. Text before the first of them forms a section with an empty
// heading. The headerlink mark is dropped from the term, so "term" is its heading.
TEST(MainText, SectionsStartAtHeadingsAndDefinitionTerms) {
    const MainText m = ExtractMainText(
        "<main><p>lead</p><h1>Top</h1><p>one</p><dl><dt>term<a class=\"headerlink\">\xc2\xb6</a>"
        "</dt><dd>meaning</dd></dl><h2>Last</h2></main>");
    EXPECT_EQ(m.text, "lead Top one term meaning Last");
    struct Expect {
        const char* heading;
        const char* whole;
    };
    const Expect expect[] = {{"", "lead"}, {"Top", "Top one"}, {"term", "term meaning"},
                             {"Last", "Last"}};
    ASSERT_EQ(m.sections.size(), std::size(expect));
    for (std::size_t k = 0; k < m.sections.size(); ++k) {
        const auto& s = m.sections[k];
        // begin, headingEnd and end are offsets into m.text. The heading runs from begin to
        // headingEnd, and the whole section from begin to end.
        EXPECT_EQ(m.text.substr(s.begin, s.headingEnd - s.begin), expect[k].heading) << k;
        EXPECT_EQ(m.text.substr(s.begin, s.end - s.begin), expect[k].whole) << k;
    }
    // A page that starts with its heading has no empty section before it.
    EXPECT_EQ(ExtractMainText("<h1>A</h1>b").sections.size(), 1u);
}

// Only the role=main part is searched, so the navigation's "Dictionary" is not counted. That
// leaves 2 hits, each marked in its original case in a case-insensitive search.
TEST(MainText, SnippetsQuoteTheMainText) {
    const std::string page =
        "<div role=\"navigation\">Library &raquo; Dictionary views</div>"
        "<div role=\"main\"><h1>Dictionary<a class=\"headerlink\" href=\"#d\">\xc2\xb6</a></h1>"
        "<p>A dictionary maps keys.</p></div>";
    const HitContext c = FindHitContext(page, {"dictionary"}, false);
    EXPECT_EQ(c.hits, 2);
    EXPECT_EQ(c.snippet, "<mark>Dictionary</mark> A <mark>dictionary</mark> maps keys.");
}

// Builds a ListItem in its field order: title, description, path, score, then sort key.
ListItem Item(int score, std::string key, std::string title, std::string desc, std::string path) {
    return {std::move(title), std::move(desc), std::move(path), score, std::move(key)};
}

// Each neighbouring pair must compare strictly one way only, which checks every tie-break in the
// chain. The unsigned byte comparison only shows at the last item, whose lower score already
// decides it.
TEST(ListOrder, TieBreaksInOrder) {
    const std::vector<ListItem> sorted = {
        Item(900, "", "Z", "", "/z"),   // higher score first
        Item(500, "a", "Z", "", "/z"),  // then sort key
        Item(500, "b", "A", "", "/a"),
        Item(500, "", "A", "x", "/a"),  // empty key after non-empty; then title
        Item(500, "", "A", "", "/a"),   // empty description after non-empty
        Item(500, "", "B", "", "/a"),
        Item(500, "", "", "", "/a"),        // empty title last ...
        Item(500, "", "", "", "/b"),        // ... then by path
        Item(0, "", "\xc3\xa9", "", "/c"),  // bytes compare unsigned: 0xC3 after 'A'
    };
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(ListOrderLess(sorted[i], sorted[i + 1])) << i;
        EXPECT_FALSE(ListOrderLess(sorted[i + 1], sorted[i])) << i;
    }
    // Reversing hands the sort the worst starting order; the result must match the list exactly.
    std::vector<ListItem> shuffled = sorted;
    std::reverse(shuffled.begin(), shuffled.end());
    SortListItems(shuffled);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(shuffled[i].Path + shuffled[i].PageTitle, sorted[i].Path + sorted[i].PageTitle);
}

// Random items with few distinct scores, keys and titles force many ties. Paths are unique, so the
// total order fixes one result, and SortListItems must reproduce std::sort with the same
// comparison at every size tried.
TEST(ListOrder, SortAgreesWithTheTotalOrderForEverySize) {
    std::mt19937 rng(7);
    for (int size : {0, 1, 2, 15, 16, 17, 40, 333}) {
        std::vector<ListItem> items;
        for (int i = 0; i < size; ++i)
            items.push_back(Item(static_cast<int>(rng() % 4) * 100,
                                 rng() % 2 ? "" : std::string(1, 'a' + rng() % 3),
                                 std::string(1, 'a' + rng() % 5), "", "/" + std::to_string(i)));
        std::vector<ListItem> expect = items;
        std::sort(expect.begin(), expect.end(), ListOrderLess);
        SortListItems(items);
        ASSERT_EQ(items.size(), expect.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i].Path, expect[i].Path) << size;
    }
}

// Builds a page table beside real files in a temporary folder. Page records the entry and writes
// its file, with the flags stored as 1 or 0.
class SearchFiles : public ::testing::Test {
  protected:
    void Page(const std::string& name, const std::string& content, const std::string& title,
              bool searchable = true, bool listed = true) {
        // The file is skipped only for an empty missing.html, which lets a table entry point at a
        // file that does not exist.
        if (!content.empty() || name != "missing.html") Spit(dir / name, content);
        PageEntry p;
        p.FileName = name;
        p.PageTitle = title;
        p.Searchable = searchable ? 1 : 0;
        p.Listed = listed ? 1 : 0;
        pages.push_back(p);
    }
    std::string Folder() const { return dir.Path() + "/"; }
    TempDir dir;
    std::vector<PageEntry> pages;
};

TEST_F(SearchFiles, RanksMatchingPagesAndSkipsTheRest) {
    Page("a.html", "<p>apples and pears</p>", "Fruit");
    Page("b.html", "<p>apples, apples, apples</p>", "More fruit");
    Page("c.html", "<p>nothing here</p>", "Apples in the title only");
    Page("d.html", "<p>apples</p>", "Hidden", false);  // not searchable
    pages.push_back(PageEntry{});
    pages.back().FileName = "missing.html";  // cannot be opened
    pages.back().PageTitle = "apples";
    pages.back().Searchable = 1;
    // The 13-byte content holds a zero byte. The page is read only up to it, so the first "apples"
    // alone is searched.
    Page("e.html", std::string("apples\0apples", 13), "Zero byte");  // read up to the zero
    std::vector<int> steps;
    const auto items =
        SearchPages(pages, Folder(), " apples ", false, [&](int p) { steps.push_back(p); });
    std::vector<std::string> names;
    for (const auto& it : items)
        names.push_back(it.Path.substr(Folder().size()));
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "d.html"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "missing.html"), 0);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), ListOrderLess));
    for (const auto& it : items)
        EXPECT_TRUE(it.SortKey.empty());
    EXPECT_EQ(steps.size(), pages.size());
    // The progress callback runs once per table entry with 100 * done / (count + 1). For the sixth
    // of six pages that is 600 / 7 = 85, so it never reaches 100.
    EXPECT_EQ(steps.back(), static_cast<int>(100 * pages.size() / (pages.size() + 1)));
    // A blank query splits into no words and gives no results without reading any page.
    EXPECT_TRUE(SearchPages(pages, Folder(), "    ", false).empty());  // no words: no results
}

// Only the first 63999 bytes are read. "needle" starts exactly at byte 63999 and is cut off, while
// "xxx" lies inside the part that is read.
TEST_F(SearchFiles, ReadsAtMost63999Bytes) {
    Page("big.html", std::string(63999, 'x') + "needle", "Big");
    EXPECT_EQ(ReadPageText(dir / "big.html").size(), 63999u);
    EXPECT_TRUE(SearchPages(pages, Folder(), "needle", true).empty());  // beyond the cut
    EXPECT_EQ(SearchPages(pages, Folder(), "xxx", true).size(), 1u);
    // An unreadable file gives an empty string rather than an error.
    EXPECT_EQ(ReadPageText(dir / "none.html"), "");
}

// Pages whose index is a multiple of 3 are unlisted, leaving 26 of 40. The limit of 20 is taken in
// table order, which ends at p29, and only then sorted. Titles T(100 - i) put p29 (T71) first and
// p1 (T99) last after the keyed p25.
TEST_F(SearchFiles, ListedPagesTakeTheFirstOnesInTableOrderThenSort) {
    for (int i = 0; i < 40; ++i) {
        Page("p" + std::to_string(i) + ".html", "x", "T" + std::to_string(100 - i), true,
             i % 3 != 0);
        pages.back().SortKey = i == 25 ? "first" : "";
    }
    const auto topics = ListedPages(pages, Folder(), 20);
    ASSERT_EQ(topics.size(), 20u);
    // 26 pages are listed; the first 20 in table order end with p29.
    EXPECT_EQ(topics.front().Path, Folder() + "p25.html");  // its sort key puts it first
    EXPECT_EQ(topics[1].Path, Folder() + "p29.html");       // then titles ascending: T71 ...
    EXPECT_EQ(topics.back().Path, Folder() + "p1.html");    // ... up to T99
    EXPECT_TRUE(std::is_sorted(topics.begin(), topics.end(), ListOrderLess));
    for (const auto& t : topics)
        EXPECT_NE(t.Path, Folder() + "p31.html");
    // Without a limit every listed page is returned.
    EXPECT_EQ(ListedPages(pages, Folder()).size(), 26u);
    EXPECT_TRUE(AnyListed(pages));
    EXPECT_TRUE(AnySearchable(pages));
    EXPECT_FALSE(AnyListed({}));
}

// A quoted group becomes one required part. A trailing star marks a prefix word. A hyphen splits a
// word into a phrase part. Two plain neighbours add an adjacency part between their single-word
// parts. Quotes, stars and hyphens alone give no parts.
TEST(BestMatches, QueryParts) {
    struct Part {
        std::vector<std::string> words;
        std::vector<bool> prefix;
        bool required;
        bool adjacency;
    };
    const struct {
        const char* query;
        std::vector<Part> parts;
    } cases[] = {
        {"  ", {}},
        {"decor*", {{{"decor"}, {true}, false, false}}},
        {"\"list slicing\" step",
         {{{"list", "slicing"}, {false, false}, true, false}, {{"step"}, {false}, false, false}}},
        {"f-string", {{{"f", "string"}, {false, false}, false, false}}},
        // Two plain neighbours also count as a phrase; a prefix word breaks the chain.
        {"virtual environment",
         {{{"virtual"}, {false}, false, false},
          {{"virtual", "environment"}, {false, false}, false, true},
          {{"environment"}, {false}, false, false}}},
        {"gen* expression", {{{"gen"}, {true}, false, false}, {{"expression"}, {false}, false, false}}},
        {"\"unclosed quote", {{{"unclosed", "quote"}, {false, false}, true, false}}},
        {"\"\" * -", {}},
    };
    for (const auto& c : cases) {
        const std::vector<QueryPart> got = ParseBestQuery(c.query);
        ASSERT_EQ(got.size(), c.parts.size()) << c.query;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].words, c.parts[k].words) << c.query << " part " << k;
            EXPECT_EQ(got[k].prefix, c.parts[k].prefix) << c.query << " part " << k;
            EXPECT_EQ(got[k].required, c.parts[k].required) << c.query << " part " << k;
            EXPECT_EQ(got[k].adjacency, c.parts[k].adjacency) << c.query << " part " << k;
        }
    }
    // The distinct words of all parts, in order of first appearance, with the prefix star removed.
    EXPECT_EQ(BestQueryWords("\"list slicing\" list decor*"),
              (std::vector<std::string>{"list", "slicing", "decor"}));
}

// A small manual: the page a reader wants must come first.
class BestMatchBook : public SearchFiles {
  protected:
    // Builds a small manual whose pages each test one ranking rule, then indexes it once for both
    // tests.
    void SetUp() override {
        std::string filler;
        for (int i = 0; i < 60; ++i)
            filler += "<p>Some text about lists, loops and values number " + std::to_string(i) +
                      ".</p>";
        // Many mentions of both words, never side by side, on a long page.
        std::string scattered = "<main><h1>Expressions</h1>";
        // The twelve paragraphs mention both words often but never next to each other, giving a
        // long page to lose against the glossary's short entry.
        for (int i = 0; i < 12; ++i)
            scattered += "<p>A generator yields values; an expression computes one. " + filler.substr(0, 400) + "</p>";
        scattered += "</main>";
        Page("reference.html", scattered, "Expressions");
        // The glossary: one short entry holds the phrase as its term.
        Page("glossary.html",
             "<div role=\"navigation\">generator expression generator expression</div>"
             "<div role=\"main\"><h1>Glossary<a class=\"headerlink\">\xc2\xb6</a></h1><dl>"
             "<dt>generator</dt><dd>A function which returns a generator iterator. " +
                 filler.substr(0, 400) + "</dd>"
             "<dt>generator expression<a class=\"headerlink\" href=\"#g\">\xc2\xb6</a></dt>"
             "<dd>An expression that returns an iterator.</dd>"
             "<dt>list</dt><dd>A built-in sequence.</dd></dl>" + filler + "</div>",
             "Glossary");
        // The words only in the page's chrome: it must not match at all.
        Page("chrome.html",
             "<header>generator expression</header><nav>generator expression asyncio</nav>"
             "<p>Nothing of interest here.</p><footer>decorators</footer>",
             "Other things");
        Page("asyncio.html", "<main><h1>asyncio</h1><p>Write concurrent code.</p>" + filler +
                                 "</main>",
             "asyncio \xe2\x80\x94 Asynchronous I/O");
        Page("tasks.html", "<main><h1>Tasks</h1><p>Tasks run with asyncio, and asyncio runs tasks "
                           "in asyncio loops.</p>" + filler + "</main>",
             "Coroutines and Tasks");
        Page("deco.html", "<main><h1>Function definitions</h1><p>Decorators wrap functions; a "
                          "List of them is applied.</p>" + filler + "</main>",
             "Function definitions");
        Page("slices.html", "<main><p>Slicing a list copies it; the list slicing syntax takes "
                            "a step.</p>" + filler + "</main>",
             "Sequences");
        // Not searchable, so it is left out of the index; seven of the eight pages are counted.
        Page("hidden.html", "<main><h1>generator expression asyncio</h1></main>", "Hidden", false);
        // Build reads every searchable page once; searches afterwards use only the index.
        index = BestMatchIndex::Build(pages, Folder());
    }
    // Returns the result files in rank order with the folder prefix removed.
    std::vector<std::string> Names(const std::string& query, bool matchCase = false) const {
        std::vector<std::string> names;
        for (const ListItem& it : index->Search(query, matchCase))
            names.push_back(it.Path.substr(Folder().size()));
        return names;
    }
    std::shared_ptr<const BestMatchIndex> index;
};

// Only the leading ranks are fixed. Pages listed as absent must not appear anywhere in the
// results.
TEST_F(BestMatchBook, TheRightPageWins) {
    const struct {
        const char* query;
        std::vector<std::string> first;  // the first results, in order
        std::vector<std::string> absent;
    } cases[] = {
        // The glossary's term beats a page full of both words apart; chrome and
        // pages outside the search never match.
        {"generator expression", {"glossary.html", "reference.html"}, {"chrome.html", "hidden.html"}},
        // A plural finds the singular (and the other way round).
        {"generator expressions", {"glossary.html", "reference.html"}, {"chrome.html"}},
        {"decorator", {"deco.html"}, {"chrome.html"}},
        // A title (and heading) naming the word beats more mentions in a body.
        {"asyncio", {"asyncio.html", "tasks.html"}, {"chrome.html"}},
        // A quoted phrase needs the words side by side.
        {"\"list slicing\"", {"slices.html"}, {"glossary.html", "reference.html"}},
        {"\"slicing list\"", {}, {"slices.html"}},
        // A prefix matches longer words; the whole word alone does not.
        {"decorat*", {"deco.html"}, {"chrome.html"}},
        {"decorat", {}, {"deco.html"}},
        // Punctuation inside a word makes a phrase of its parts.
        {"built-in", {"glossary.html"}, {}},
        {"in-built", {}, {"glossary.html"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> got = Names(c.query);
        ASSERT_GE(got.size(), c.first.size()) << c.query;
        for (std::size_t k = 0; k < c.first.size(); ++k)
            EXPECT_EQ(got[k], c.first[k]) << c.query << " rank " << k + 1;
        for (const std::string& a : c.absent)
            EXPECT_EQ(std::count(got.begin(), got.end(), a), 0) << c.query << ": " << a;
        // An empty expected list means the query must match no page at all.
        if (c.first.empty()) EXPECT_TRUE(got.empty()) << c.query;
    }
}

// Only deco.html writes "List" with a capital, so a case-matched search finds that page alone.
TEST_F(BestMatchBook, MatchCaseScoresAndSnippets) {
    // Only deco.html writes "List" with a capital.
    EXPECT_EQ(Names("List", true), (std::vector<std::string>{"deco.html"}));
    EXPECT_GT(Names("List").size(), 1u);
    const std::vector<ListItem> items = index->Search("generator expression", false);
    ASSERT_FALSE(items.empty());
    // The best page scores 10000 and each later one lies between 1 and the score before it.
    EXPECT_EQ(items.front().Score, 10000);
    for (std::size_t k = 1; k < items.size(); ++k) {
        EXPECT_GE(items[k].Score, 1);
        EXPECT_LE(items[k].Score, items[k - 1].Score);
    }
    // The snippet comes from the best section (the glossary's entry), not the
    // first mention (the entry before it) and never from the navigation.
    const std::string& snippet = items.front().Snippet;
    EXPECT_NE(snippet.find("<mark>generator</mark> <mark>expression</mark> An "
                           "<mark>expression</mark> that returns"),
              std::string::npos)
        << snippet;
    EXPECT_EQ(snippet.find("A function which"), std::string::npos) << snippet;
    EXPECT_EQ(snippet.find("\xc2\xb6"), std::string::npos) << snippet;
    // Counts come from the main text only; the navigation's four mentions are not included.
    EXPECT_EQ(items.front().Hits, 5);  // generator ×3, expression ×2 in the main text
    EXPECT_EQ(index->PageCount(), 7u);
}

}  // namespace
}  // namespace bv::viewer
