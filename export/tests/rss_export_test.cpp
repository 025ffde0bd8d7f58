#include "export/rss_export.h"

#include <gtest/gtest.h>
#ifdef VM_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

#include <string>
#include <vector>

#include "common/text.h"
#include "export/tests/fake_generator.h"

namespace vm::exporter {
namespace {

using testing::CountingGenerator;

std::string Now() {
    return "12/11/26 13:06:55";
}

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

#ifdef VM_HAVE_LIBXML2
// Text of the first element named `name` under `node`, depth first.
xmlNodePtr Find(xmlNodePtr node, const char* name) {
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0) return n;
        if (xmlNodePtr f = Find(n->children, name)) return f;
    }
    return nullptr;
}

std::string Content(xmlNodePtr n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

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
    list.Add("Keyword").SetSubItem(1, title);
    const std::string feed = FeedText(FeedChannelTitle(list), url, FeedItems(list, url, Now));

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
    EXPECT_EQ(Content(Find(item->children, "description")), expected);
    xmlFreeDoc(doc);
}

#endif  // VM_HAVE_LIBXML2

}  // namespace
}  // namespace vm::exporter
