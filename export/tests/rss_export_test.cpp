/*
 * Tests the RSS export. The legacy feed is built from list rows that GetFeedArticles fills through
 * the main window link, using CountingGenerator's numbered titles and bodies. Other tests cover
 * the description cut, the order of input checks, RFC 822 dates in several time zones and the self
 * URL rule. When libxml2 is present, they also check that hostile text parses back intact and that
 * a standard feed meets RSS 2.0 rules.
 */
#include "export/rss_export.h"

#include <gtest/gtest.h>
#ifdef VM_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/text.h"
#include "export/tests/fake_generator.h"

namespace vm::exporter {
namespace {

using testing::CountingGenerator;

// A fixed clock keeps every pubDate the same, so whole feeds can be compared as strings; Item
// writes this same date.
std::string Now() {
    return "12/11/26 13:06:55";
}

// Builds one legacy item byte for byte as the feed writes it: CR LF line ends, a six-space item
// indent, and a CDATA description that opens with a space and CR LF and closes with CR LF before
// its end marker.
std::string Item(const std::string& title, const std::string& url, const std::string& desc) {
    return "      <item>\r\n"
           "         <title>" +
           title +
           "</title>\r\n"
           "         <link>" +
           url +
           "</link>\r\n"
           "         <description><![CDATA[ \r\n" +
           desc +
           "\r\n]]></description>\r\n"
           "         <pubDate>12/11/26 13:06:55</pubDate>\r\n"
           "      </item>\r\n";
}

TEST(RssExport, ThreeRecordsExactFeed) {
    ArticleControls c;
    CountingGenerator gen;
    MainWindowLink link = c.Link(gen.Get());
    c.txtTitle.text = "First";
    c.txtArticle.text = "Hello world";
    // Three records with at most 5 description characters: the current boxes first ("Hello world"
    // cut to "Hello"), then T1/B1 and T2/B2 from the generator; column 0 of every row is
    // "Keyword".
    GetFeedArticles(link, 3, 5);
    ASSERT_EQ(c.lstArticles.Count(), 3);
    EXPECT_EQ(c.lstArticles.Item(1).text, "Keyword");
    const std::string url = "http://example.test/a";
    const std::string feed =
        FeedText(FeedChannelTitle(c.lstArticles), url, FeedItems(c.lstArticles, url, Now));
    EXPECT_EQ(feed,
              "<rss version='2.0'>\r\n"
              "  <channel>\r\n"
              "      <title>T1</title>\r\n"  // the row before the last
              "      <link>http://example.test/a</link>\r\n" +
                  Item("First", url, "Hello") + Item("T1", url, "B1") + Item("T2", url, "B2") +
                  "\r\n"
                  "  </channel>\r\n"
                  "</rss>\r\n");
    EXPECT_EQ(c.txtTitle.text, "T3");  // one more variant, not exported
}

// A single row has no row before the last, so the channel title is empty. An empty body adds no
// rows and leaves the generator's title count where the first call left it.
TEST(RssExport, OneRecordHasEmptyChannelTitleAndEmptyBodyGivesNoItems) {
    ArticleControls c;
    CountingGenerator gen;
    MainWindowLink link = c.Link(gen.Get());
    c.txtTitle.text = "Only";
    c.txtArticle.text = "Body";
    GetFeedArticles(link, 1, 100);
    EXPECT_EQ(FeedChannelTitle(c.lstArticles), "");
    EXPECT_EQ(c.lstArticles.Count(), 1);

    c.txtArticle.text = "";
    GetFeedArticles(link, 5, 100);
    EXPECT_EQ(c.lstArticles.Count(), 0);
    EXPECT_EQ(gen.titles, 1);  // an empty body advances nothing
    // An empty item list still gives the whole frame, with an empty title and a bare CR LF where
    // the items would go.
    EXPECT_EQ(FeedText("", "u", FeedItems(c.lstArticles, "u", Now)),
              "<rss version='2.0'>\r\n  <channel>\r\n      <title></title>\r\n"
              "      <link>u</link>\r\n\r\n  </channel>\r\n</rss>\r\n");
}

TEST(RssExport, DescriptionCut) {
    struct Case {
        std::string body;
        double chars;
        std::string want;
    } cases[] = {
        {"abcdef", 0, ""},
        {"abcdef", -3, ""},
        {"abcdef", 6, "abcdef"},                   // exactly N stays whole
        {"abcdefg", 6, "abcdef"},                  // N + 1 loses its last character
        {"abc", 40000, "abc"},                     // more than 16 bits keeps the whole body
        {"ab\r\ncd", 3, "ab\r"},                   // CR LF counts as two
        {"\u00E9t\u00E9 ok", 3, "\u00E9t\u00E9"},  // characters, not bytes
        {"abcdef", 2.5, "ab"},                     // halves to even
        {"abcdef", 3.5, "abcd"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(CutDescription(k.body, k.chars), k.want) << k.body;
}

// Each case fills one more field, so each message shows once, as the first problem found. In the
// last case a count padded with spaces passes, and 1e9 characters passes where a count of 40000
// does not.
TEST(RssExport, InputChecksInOrder) {
    struct Case {
        const char *file, *count, *url, *chars;
        const char* message;
    } cases[] = {
        {"", "", "", "", kRssNoFileName},          {"f", "", "", "", kRssNoCount},
        {"f", "x", "", "", kRssCountNotNumeric},   {"f", "3", "", "", kRssNoUrl},
        {"f", "3", "u", "", kRssNoChars},          {"f", "3", "u", "many", kRssCharsNotNumeric},
        {"f", "40000", "u", "10", kRssCountRange}, {"f", " 3 ", "u", "1e9", nullptr},
    };
    for (const auto& k : cases) {
        const auto got = FeedInputProblem(k.file, k.count, k.url, k.chars);
        if (k.message)
            EXPECT_EQ(got.value_or("<none>"), k.message);
        else
            EXPECT_FALSE(got) << *got;
    }
}

// Runs body with the time zone TZ set to zone, then puts the old one back.
template <class F>
void InZone(const char* zone, F body) {
    // The value is copied, because a later setenv may overwrite the storage that getenv's pointer
    // refers to.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", zone, 1);
    ::tzset();
    // The body runs after tzset, so local-time calls inside it see the new zone.
    body();
    // TZ is put back or removed and tzset is run again, so later tests see the process's own zone.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(RssExport, Rfc822DatesHaveEnglishNamesAndANumericZone) {
    const std::time_t t = 1797014706;  // 2026-12-11 18:45:06 UTC, a Friday
    struct Case {
        const char* zone;
        const char* want;
    } cases[] = {
        {"UTC0", "Fri, 11 Dec 2026 18:45:06 +0000"},
        {"XST-05:30", "Sat, 12 Dec 2026 00:15:06 +0530"},  // POSIX zones count westward
        {"YST8", "Fri, 11 Dec 2026 10:45:06 -0800"},
    };
    // Each case runs inside its zone, so Rfc822DateTime uses that zone's local time and writes its
    // offset as a sign and four digits. For example, 18:45:06 UTC plus 5:30 becomes 00:15:06 on
    // the next day, a Saturday.
    for (const auto& c : cases)
        InZone(c.zone, [&] { EXPECT_EQ(Rfc822DateTime(t), c.want) << c.zone; });
    // Single-digit days keep two digits; the month of the year's first day.
    InZone("UTC0", [] { EXPECT_EQ(Rfc822DateTime(1767225600), "Thu, 01 Jan 2026 00:00:00 +0000"); });
}

// A URL ending in .xml or .rss, in any case, is the feed itself, and the file name is then
// ignored. A URL ending in a slash gets the file's base name, so "blog/" plus "/tmp/out/feed.xml"
// gives "blog/feed.xml". Any other URL gives an empty result.
TEST(RssExport, FeedSelfUrlOnlyWhenTheFeedsAddressIsKnown) {
    struct Case {
        const char* url;
        const char* file;
        const char* want;
    } cases[] = {
        {"http://x.test/feed.xml", "/tmp/out/other.xml", "http://x.test/feed.xml"},
        {"http://x.test/news.RSS", "a.xml", "http://x.test/news.RSS"},
        {"http://x.test/blog/", "/tmp/out/feed.xml", "http://x.test/blog/feed.xml"},
        {"http://x.test/blog", "/tmp/out/feed.xml", ""},
        {"http://x.test/page.htm", "feed.xml", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FeedSelfUrl(c.url, c.file), c.want) << c.url;
}

#ifdef VM_HAVE_LIBXML2
// Text of the first element named `name` under `node`, depth first.
xmlNodePtr Find(xmlNodePtr node, const char* name) {
    // Walks the siblings from node and searches each one's children before moving on, so the first
    // match in document order wins; returns null when nothing matches.
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0) return n;
        if (xmlNodePtr f = Find(n->children, name)) return f;
    }
    return nullptr;
}

std::string Content(xmlNodePtr n) {
    // xmlNodeGetContent joins the text of the node and its descendants into a copy the caller must
    // free; a null result becomes an empty string.
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// The title and body carry XML specials, CDATA end markers, control bytes and an invalid UTF-8
// byte. The feed must still parse, and the title and link must read back unchanged.
TEST(RssExport, AdversarialTextParsesAndReadsBack) {
    const std::string title = "Fish & <Chips> \"quoted\" 'single' ]]> \u00FC\u65E5";
    const std::string body =
        "Body with ]]> inside, <b>markup</b> & ]]]]> twice\r\nsecond line "
        "\x01\x1F control \xFF bad byte";
    const std::string url = "http://example.test/?a=1&b=<2>";
    controls::ListView list;
    auto& row = list.Add("Keyword");
    row.SetSubItem(1, title);
    row.SetSubItem(2, body);
    // A second row makes the first row the one before the last, so the channel title read below
    // equals the first row's title.
    list.Add("Keyword").SetSubItem(1, title);
    const std::string feed = FeedText(FeedChannelTitle(list), url, FeedItems(list, url, Now));

    // XML_PARSE_NONET stops the parser from fetching anything over the network, and the encoding
    // is given as UTF-8.
    xmlDocPtr doc = xmlReadMemory(feed.data(), static_cast<int>(feed.size()), "feed.xml", "UTF-8",
                                  XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr) << feed;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr item = Find(root, "item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Content(Find(item->children, "title")), title);
    EXPECT_EQ(Content(Find(item->children, "link")), url);
    EXPECT_EQ(Content(Find(root->children, "title")), title);  // channel title
    // The parser reads CR LF as LF (XML's line-end rule); control characters
    // XML cannot hold are left out and the invalid byte reads as U+FFFD.
    const std::string expected = text::ReplaceAll(
        " \r\nBody with ]]> inside, <b>markup</b> & ]]]]> twice\r\nsecond line  control "
        "\uFFFD bad byte\r\n",
        "\r\n", "\n");
    // The read-back keeps the space and CR LF that open the CDATA and the CR LF that closes it,
    // which is why expected starts and ends with them.
    EXPECT_EQ(Content(Find(item->children, "description")), expected);
    xmlFreeDoc(doc);
}

// The element children of n named name, outside any namespace (atom:link is not a link).
std::vector<xmlNodePtr> Children(xmlNodePtr n, const char* name) {
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && !c->ns && std::string(reinterpret_cast<const char*>(c->name)) == name)
            out.push_back(c);
    return out;
}

std::string Attr(xmlNodePtr n, const char* name) {
    // xmlGetProp returns a copy the caller must free; a missing attribute becomes an empty string.
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

// The RSS 2.0 rules a feed reader or validator applies, checked one by one.
void CheckStandardFeed(const std::string& feed, const std::vector<std::string>& titles,
                       const std::string& selfUrl) {
    // Any failure below prints the whole feed with it.
    SCOPED_TRACE(feed);
    // An XML declaration that names UTF-8 (the default code page).
    ASSERT_EQ(feed.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    // No encoding is given here, so the parser takes it from the declaration, and doc->encoding
    // shows the declaration named it.
    xmlDocPtr doc = xmlReadMemory(feed.data(), static_cast<int>(feed.size()), "feed.xml", nullptr,
                                  XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->encoding, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc->encoding)), "UTF-8");
    xmlNodePtr rss = xmlDocGetRootElement(doc);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rss->name)), "rss");
    EXPECT_EQ(Attr(rss, "version"), "2.0");
    const auto channels = Children(rss, "channel");
    ASSERT_EQ(channels.size(), 1u);
    xmlNodePtr ch = channels[0];
    // Required channel elements, each once and not empty.
    for (const char* name : {"title", "link", "description"}) {
        const auto els = Children(ch, name);
        ASSERT_EQ(els.size(), 1u) << name;
        EXPECT_FALSE(text::TrimWhite(Content(els[0])).empty()) << name;
    }
    // The self link, in the atom namespace, only when the address is known.
    std::vector<xmlNodePtr> atom;
    for (xmlNodePtr c = ch->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c->ns &&
            std::string(reinterpret_cast<const char*>(c->ns->href)) == "http://www.w3.org/2005/Atom")
            atom.push_back(c);
    // An empty selfUrl means no atom-namespace element at all; otherwise exactly one, with rel,
    // href and type set.
    if (selfUrl.empty()) {
        EXPECT_TRUE(atom.empty());
    } else {
        ASSERT_EQ(atom.size(), 1u);
        EXPECT_EQ(Attr(atom[0], "rel"), "self");
        EXPECT_EQ(Attr(atom[0], "href"), selfUrl);
        EXPECT_EQ(Attr(atom[0], "type"), "application/rss+xml");
    }
    const auto items = Children(ch, "item");
    ASSERT_EQ(items.size(), titles.size());
    std::vector<std::string> guids;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // at(0) throws when an item has no title, and googletest reports the exception as a
        // failure.
        EXPECT_EQ(Content(Children(items[i], "title").at(0)), titles[i]);
        const auto guid = Children(items[i], "guid");
        ASSERT_EQ(guid.size(), 1u);
        EXPECT_EQ(Attr(guid[0], "isPermaLink"), "false");
        guids.push_back(Content(guid[0]));
        // RFC 822 date: the weekday named must be the date's weekday.
        const auto date = Children(items[i], "pubDate");
        ASSERT_EQ(date.size(), 1u);
        const std::string d = Content(date[0]);
        std::tm tm{};
        // end points just past the seconds, where the text left must be six characters: a space,
        // then a sign and four zone digits.
        const char* end = strptime(d.c_str(), "%a, %d %b %Y %H:%M:%S", &tm);
        ASSERT_NE(end, nullptr) << d;
        EXPECT_TRUE(std::string(end).size() == 6 && (end[1] == '+' || end[1] == '-')) << d;
        // The weekday strptime read from the name is kept, because timegm recomputes tm_wday on
        // the copy from the date alone.
        const int weekday = tm.tm_wday;
        tm.tm_isdst = -1;
        std::tm check = tm;
        ::timegm(&check);  // normalises and computes the real weekday
        EXPECT_EQ(weekday, check.tm_wday) << d;
    }
    // After sorting, equal guids sit side by side, so adjacent_find finds any repeat.
    std::sort(guids.begin(), guids.end());
    EXPECT_EQ(std::adjacent_find(guids.begin(), guids.end()), guids.end()) << "repeated guid";
    xmlFreeDoc(doc);
}

TEST(RssExport, StandardFeedFollowsTheRssRules) {
    controls::ListView list;
    // Two rows share the title "Same", so their guids must differ even when the titles are equal.
    const std::vector<std::string> titles = {"Fish & <chips>", "Same", "Same"};
    for (const auto& t : titles) {
        auto& row = list.Add("Keyword");
        row.SetSubItem(1, t);
        row.SetSubItem(2, "Body ]]> of " + t + "\r\nline two");
    }
    const std::string url = "http://x.test/blog/?a=1&b=2";
    // The items are built once and used in both feeds, so only the self link differs; the second
    // self URL holds a double quote to test attribute escaping.
    const std::string items =
        StandardFeedItems(list, url, Rfc822Now, FeedGuidSeed(list, std::time(nullptr)));
    CheckStandardFeed(StandardFeedText(FeedChannelTitle(list), url, "", list, items), titles, "");
    CheckStandardFeed(
        StandardFeedText(FeedChannelTitle(list), url, "http://x.test/f.xml?x=\"1\"", list, items),
        titles, "http://x.test/f.xml?x=\"1\"");
    // One row: no channel title of its own, so the first item's title stands
    // for both the channel's title and its description.
    controls::ListView one;
    one.Add("Keyword").SetSubItem(1, "Only");
    const std::string feed = StandardFeedText(
        FeedChannelTitle(one), url, "", one,
        StandardFeedItems(one, url, Rfc822Now, FeedGuidSeed(one, 0)));
    CheckStandardFeed(feed, {"Only"}, "");
    // With one row, the channel's description is that row's title.
    EXPECT_NE(feed.find("<description>Only</description>"), std::string::npos);
    // Two exports of other rows never share a guid.
    EXPECT_NE(FeedGuidSeed(one, 5), FeedGuidSeed(list, 5));
}

#endif  // VM_HAVE_LIBXML2

}  // namespace
}  // namespace vm::exporter
