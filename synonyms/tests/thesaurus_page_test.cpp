/*
 * Checks the text helpers behind the thesaurus lookup. It covers how ParsePageText finds entries
 * in CRLF page text and re-inflects them for a suffix, and how ContextLine picks the tokens around
 * a 1-based row. It also covers the confirm window's question and caption, the percent-encoding
 * done by RequestAddress, and that RenderPageText output parses back to the same entries.
 */
#include "synonyms/thesaurus_page.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace vm::synonyms {
namespace {

// Ends every line with CRLF, the line ending ParsePageText splits on; the NothingFound case shows
// that LF alone leaves a page as one line.
std::string Page(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines)
        s += std::string(l) + "\r\n";
    return s;
}

TEST(ParsePageText, OneEntry) {
    const auto p = ParsePageText(
        Page({"Main Entry:  happy", "Part of Speech:  adjective", "Definition:  contented, joyful",
              "Synonyms:  blessed, cheerful, glad"}),
        "");
    EXPECT_EQ(p.result, "blessed, cheerful, glad");
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].headword, "happy");
    EXPECT_EQ(text::TrimSpaces(p.entries[0].synonyms), "blessed, cheerful, glad");
}

// The rules shown here: the label "Main Entry:" must match exactly, case included, and be followed
// by ": ". A trailing number leaves the headword ("bank 2" gives "bank"). The synonyms line must
// be the third line after the entry line ("lonely" has "z" there). The result comes from the last
// entry, trimmed.
TEST(ParsePageText, HeadwordsAndIncompleteEntries) {
    const std::string page = Page({
        "Thesaurus results",
        "Main Entry:  bank 2",
        "x",
        "y",
        "Synonyms:  shore, edge",
        "Main Entry:  ice cream",
        "x",
        "y",
        "Synonyms:  dessert: sweet, sundae",
        // Its third following line is not a synonyms line: no entry.
        "Main Entry:  lonely",
        "x",
        "Synonyms:  too early",
        "z",
        // No ": " after the label: opens no entry.
        "Main Entry:nothing",
        "x",
        "y",
        "Synonyms:  ignored",
        // Case matters for the labels.
        "main entry:  lower",
        "x",
        "y",
        "Synonyms:  ignored",
        "Main Entry:  last one",
        "x",
        "y",
        "Synonyms:  final, end  ",
    });
    const auto p = ParsePageText(page, "");
    ASSERT_EQ(p.entries.size(), 3u);
    EXPECT_EQ(p.entries[0].headword, "bank");
    EXPECT_EQ(p.entries[1].headword, "ice cream");
    // The synonyms text ends at the next colon.
    EXPECT_EQ(text::TrimSpaces(p.entries[1].synonyms), "dessert");
    EXPECT_EQ(p.entries[2].headword, "last one");
    EXPECT_EQ(p.result, "final, end");
}

// None of these pages holds a complete entry: empty text, a page cut off before its synonyms line,
// LF-only line ends, and an error page.
TEST(ParsePageText, NothingFound) {
    for (const std::string& page :
         {std::string(), std::string("Main Entry:  happy\r\nPart\r\nDefinition"),
          std::string("Main Entry:  happy\nx\ny\nSynonyms:  glad\n"),  // LF only: one line
          std::string("<html>Error 404</html>")}) {
        const auto p = ParsePageText(page, "");
        EXPECT_TRUE(p.entries.empty()) << page;
        EXPECT_EQ(p.result, "") << page;
    }
}

// With suffix "ing" the headword and every synonym take the ending ("hike" gives "hiking"), while
// the result keeps the base forms; LookupStep re-inflects the result itself with ReinflectList.
TEST(ParsePageText, SuffixReinflectsEntriesButNotResult) {
    const auto p = ParsePageText(
        Page({"Main Entry:  walk", "a", "b", "Synonyms:  amble, hike, march"}), "ing");
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].headword, "walking");
    EXPECT_EQ(p.entries[0].synonyms, "ambling, hiking, marching");
    EXPECT_EQ(p.result, "amble, hike, march");
}

// Row 101 is index 100 and gets indexes 80 to 120, twenty on each side. Near the start the window
// keeps its 41 tokens (row 5 gives 0 to 40). Near the end it is cut short (row 195 gives 174 to
// 199), and an empty token list gives an empty line.
TEST(ContextLine, TokensAroundTheRow) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 200; ++i)
        tokens.push_back(std::to_string(i) + ",");
    auto joined = [&](int from, int to) {
        std::string s;
        for (int i = from; i <= to; ++i)
            s += tokens[static_cast<std::size_t>(i)];
        return s;
    };
    EXPECT_EQ(ContextLine(tokens, 5), joined(0, 40));
    EXPECT_EQ(ContextLine(tokens, 101), joined(80, 120));
    EXPECT_EQ(ContextLine(tokens, 195), joined(174, 199));  // stops at the end
    EXPECT_EQ(ContextLine({}, 1), "");
}

// The question shows the word with the suffix appended. RequestAddress appends the word
// percent-encoded: a space gives %20, an ampersand %26, and each byte of a multibyte UTF-8
// character is encoded on its own.
TEST(ConfirmTexts, QuestionCaptionAndAddress) {
    EXPECT_EQ(ConfirmQuestion("Walk", "ing"), "Suggest the word closest in meaning to \"Walking\"");
    EXPECT_EQ(ConfirmCaption("Walk"), "Walk: confirm suggestions");
    EXPECT_EQ(RequestAddress("http://127.0.0.1:1/search?q=", "happy"),
              "http://127.0.0.1:1/search?q=happy");
    EXPECT_EQ(RequestAddress("x/search?q=", "ice cream&co"), "x/search?q=ice%20cream%26co");
    EXPECT_EQ(RequestAddress("x/search?q=", "caf\xC3\xA9"), "x/search?q=caf%C3%A9");
}

// Colons inside the entries do not come back as colons, since a colon would end the parsed
// synonyms text; the last entry's synonyms still become the result.
TEST(RenderPageText, ParsesBackToTheSameEntries) {
    const std::vector<ThesaurusEntry> entries = {
        {"glad", "willing, ready"}, {"happy", "blessed, cheerful: odd"}, {"a: b", "c"}};
    const auto p = ParsePageText(RenderPageText(entries, {"adj"}, {}), "");
    ASSERT_EQ(p.entries.size(), 3u);
    EXPECT_EQ(p.entries[0].headword, "glad");
    EXPECT_EQ(text::TrimSpaces(p.entries[0].synonyms), "willing, ready");
    EXPECT_EQ(text::TrimSpaces(p.entries[1].synonyms), "blessed, cheerful  odd");
    EXPECT_EQ(p.entries[2].headword, "a b");
    EXPECT_EQ(p.result, "c");
}

}  // namespace
}  // namespace vm::synonyms
