/*
 * Checks that HtmlBodyText renders HTML the way a browser's body text reads: runs of whitespace
 * collapse except in pre, block elements end a line with CRLF, paragraphs leave a blank line, and
 * head, style and script content is dropped. It also checks that nesting 20000 deep still renders
 * while more than kMaxHtmlStartTags start tags give empty text, and that the rendered text feeds
 * ParsePageText.
 */
#include "synonyms/html_text.h"

#include <gtest/gtest.h>

#include "synonyms/thesaurus_page.h"

namespace vm::synonyms {
namespace {

// One HTML input and the exact text it must render to.
struct HtmlCase {
    const char* html;
    const char* text;
};

TEST(HtmlBodyText, RendersLikeBodyText) {
    const HtmlCase cases[] = {
        {"<p>Hello   <b>big</b>\n world</p>", "Hello big world"},
        {"<div>one</div><div>two</div>", "one\r\ntwo"},
        {"<p>one</p><p>two</p>", "one\r\n\r\ntwo"},
        {"a<br>b<br/><br>c", "a\r\nb\r\n\r\nc"},
        {"<head><title>T</title><style>p{}</style></head><body>x<script>var a=1;</script>y</body>",
         "xy"},
        {"<table><tr><td>Main Entry:</td><td>happy</td></tr><tr><td>Synonyms:</td><td>glad</td>"
         "</tr></table>",
         "Main Entry: happy\r\nSynonyms: glad"},
        {"<pre>a  b\n c</pre>", "a  b\r\n c"},
        {"Fish &amp; chips&nbsp;&nbsp;now", "Fish & chips  now"},
        {"<ul><li>one</li><li>two</li></ul>", "one\r\ntwo"},
        {"", ""},
        {"<<<>>> unclosed <div", "<<<>>> unclosed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBodyText(c.html), c.text) << c.html;
}

TEST(HtmlBodyText, DeeplyNestedPagesAreReadOrRefusedWithoutExhaustingMemory) {
    // Unclosed elements nested this deep made the parser record every
    // error with a copy of its element stack (gigabytes), and a recursive
    // walk could overflow the call stack.
    std::string html;
    for (int i = 0; i < 20000; ++i)
        html += "<span>";
    html += "Main Entry:  deep";
    // The two spaces after "Main Entry:" collapse to one, as in the first case.
    EXPECT_EQ(HtmlBodyText(html), "Main Entry: deep");
    EXPECT_EQ(HtmlStartTags(html), 20000u);

    std::string tooMany;
    // The loop runs kMaxHtmlStartTags + 1 times, one tag past the limit, so the whole page is
    // refused and even "text" is lost.
    for (std::size_t i = 0; i <= kMaxHtmlStartTags; ++i)
        tooMany += "<b>";
    EXPECT_EQ(HtmlBodyText(tooMany + "text"), "");
    // "<" that opens no tag is not counted.
    EXPECT_EQ(HtmlStartTags("a < b <= c <1 </p> <!-- x --> <p>"), 1u);
}

TEST(HtmlBodyText, ThesaurusLayoutParses) {
    const char* html =
        "<html><body><h1>Results for happy</h1>"
        "<div>Main Entry:&nbsp; happy</div><div>Part of Speech:&nbsp; adjective</div>"
        "<div>Definition:&nbsp; contented, joyful</div>"
        "<div>Synonyms:&nbsp; blessed, cheerful, glad</div>"
        "<script>document.write('Main Entry: fake')</script></body></html>";
    // The script's "Main Entry: fake" must not reach ParsePageText, or a second entry would break
    // the size check of 1; &nbsp; after each label renders as a space.
    const auto p = ParsePageText(HtmlBodyText(html), "");
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].headword, "happy");
    EXPECT_EQ(p.result, "blessed, cheerful, glad");
}

}  // namespace
}  // namespace vm::synonyms
