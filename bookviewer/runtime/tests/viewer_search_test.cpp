// Scoring, the list order and its sort, and the search over page files.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "bookviewer/runtime/search.h"
#include "bookviewer/runtime/tests/viewer_test_util.h"

namespace bv::viewer {
namespace {

using testing::Spit;
using testing::TempDir;

struct Sums {
    int64_t num = 0;
    int64_t den = 0;
};

Sums Score(std::string_view word, std::string_view text, bool keywords = false) {
    Sums s;
    ScoreText(word, text, keywords, &s.num, &s.den);
    return s;
}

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
    for (const auto& c : cases) {
        const Sums s = Score(c.word, c.text);
        EXPECT_EQ(s.den, c.w) << c.word << " in " << c.text;
        EXPECT_EQ(s.num, c.p * c.w) << c.word << " in " << c.text;
    }
    // The second occurrence at the very end gives nearly 0.
    const std::string text = "x" + std::string(998, '.') + "x";
    EXPECT_EQ(Score("x", text).num / Score("x", text).den, 1);
    // Empty text adds nothing; the keywords text counts twice.
    EXPECT_EQ(Score("cat", "").den, 0);
    EXPECT_EQ(Score("cat", "cat", true).den, 2 * Score("cat", "cat").den);
}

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
    EXPECT_EQ(s, expect.num * 10 / expect.den);
    EXPECT_GT(s, 0);
    EXPECT_LE(s, 10000);
    EXPECT_EQ(ScorePage(words, "all about cats", page, true), 0);  // match case: "CATS" absent
    EXPECT_EQ(ScorePage(words, "", page, false), 0);               // an empty page scores 0
    EXPECT_EQ(ScorePage({}, "cats", page, false), 0);
    // Everything matching exactly once reaches the top score.
    PageEntry full;
    full.PageTitle = full.Description = full.Keywords = "x";
    EXPECT_EQ(ScorePage({"x"}, "x", full, false), 10000);
}

TEST(Scoring, QuerySplitting) {
    EXPECT_EQ(SplitQuery("  red   green blue "),
              (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_TRUE(SplitQuery("    ").empty());
    EXPECT_EQ(UpperAscii("caf\xc3\xa9 abc"), "CAF\xc3\xa9 ABC");
}

ListItem Item(int score, std::string key, std::string title, std::string desc, std::string path) {
    return {std::move(title), std::move(desc), std::move(path), score, std::move(key)};
}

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
    std::vector<ListItem> shuffled = sorted;
    std::reverse(shuffled.begin(), shuffled.end());
    SortListItems(shuffled);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(shuffled[i].Path + shuffled[i].PageTitle, sorted[i].Path + sorted[i].PageTitle);
}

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

class SearchFiles : public ::testing::Test {
  protected:
    void Page(const std::string& name, const std::string& content, const std::string& title,
              bool searchable = true, bool listed = true) {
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
    EXPECT_EQ(steps.back(), static_cast<int>(100 * pages.size() / (pages.size() + 1)));
    EXPECT_TRUE(SearchPages(pages, Folder(), "    ", false).empty());  // no words: no results
}

TEST_F(SearchFiles, ReadsAtMost63999Bytes) {
    Page("big.html", std::string(63999, 'x') + "needle", "Big");
    EXPECT_EQ(ReadPageText(dir / "big.html").size(), 63999u);
    EXPECT_TRUE(SearchPages(pages, Folder(), "needle", true).empty());  // beyond the cut
    EXPECT_EQ(SearchPages(pages, Folder(), "xxx", true).size(), 1u);
    EXPECT_EQ(ReadPageText(dir / "none.html"), "");
}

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
    EXPECT_EQ(ListedPages(pages, Folder()).size(), 26u);
    EXPECT_TRUE(AnyListed(pages));
    EXPECT_TRUE(AnySearchable(pages));
    EXPECT_FALSE(AnyListed({}));
}

}  // namespace
}  // namespace bv::viewer
