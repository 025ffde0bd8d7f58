// The tidy step: "a"/"an" before replaced words and doubled words.
#include "engine/tidy.h"
#include "engine_fixture.h"

using vm::engine::IndefiniteArticleFor;
using vm::engine::JoinPieces;
using vm::engine::SpunPiece;
using vm::engine::TidyPieces;

TEST(Tidy, ArticleForTheFirstSound) {
    struct Case {
        const char* word;
        const char* article;
    };
    // The article follows the first sound, not the first letter. A silent h takes "an" (hour,
    // heir), while a "you" sound in unit, euro or ewe takes "a", as do one and once. A word not
    // starting with an ASCII letter, such as "été" or a quoted word, gets "". All-capital words
    // are read letter by letter, so MP3 and SQL take "an" and URL takes "a".
    const Case cases[] = {
        {"apple", "an"},       {"Egg", "an"},         {"idea", "an"},    {"orange", "an"},
        {"umbrella", "an"},    {"banana", "a"},       {"yellow", "a"},   {"hour", "an"},
        {"Honest", "an"},      {"honour", "an"},      {"heir", "an"},    {"house", "a"},
        {"university", "a"},   {"unicorn", "a"},      {"unique", "a"},   {"unit", "a"},
        {"unimportant", "an"}, {"uninformed", "an"},  {"useful", "a"},   {"usual", "a"},
        {"usher", "an"},       {"utility", "a"},      {"euro", "a"},     {"ewe", "a"},
        {"one", "a"},          {"once", "a"},         {"onerous", "an"}, {"urge", "an"},
        {"ubiquitous", "a"},   {"\u00E9t\u00E9", ""}, {"\"quoted", ""},  {"", ""},
        // words in capitals are read letter by letter
        {"MP3", "an"},         {"FAQ", "an"},         {"HTML", "an"},    {"URL", "a"},
        {"UNIX", "a"},         {"BANANA", "a"},       {"SQL", "an"},     {"Unix", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndefiniteArticleFor(c.word), c.article) << c.word;
}

TEST(Tidy, PiecesAroundReplacedWords) {
    struct Case {
        std::vector<SpunPiece> pieces;
        const char* expect;
    };
    // Only the article just before a replaced word changes. Blanks and opening quotes or brackets
    // between them are skipped, while a comma, or a quote joined to the word itself, stops the
    // change. The new article keeps the old one's case: a→an, A→An, AN→A. A replaced word equal to
    // its neighbour, ignoring case, is dropped with its blank; the first spelling stays. A
    // replacement of several words is compared by the word that touches the neighbour. Punctuation
    // between the words, or no replaced word at all, leaves both words.
    const Case cases[] = {
        // a/an before a replaced word, in the article's letter case
        {{{"a", false}, {" ", false}, {"apple", true}}, "an apple"},
        {{{"A", false}, {" ", false}, {"egg", true}}, "An egg"},
        {{{"AN", false}, {" ", false}, {"BANANA", true}}, "A BANANA"},
        {{{"an", false}, {" ", false}, {"big", true}, {" ", false}, {"apple", false}},
         "a big apple"},
        {{{"a", false}, {" ", false}, {"unit", true}}, "a unit"},
        {{{"an", false}, {" ", false}, {"unit", true}}, "a unit"},
        {{{"a", false}, {" ", false}, {"hour", true}}, "an hour"},
        {{{"an", false}, {" ", false}, {"one-off", true}}, "a one-off"},
        {{{"a", false}, {" ", false}, {"MP3", true}}, "an MP3"},
        {{{"an", false}, {" ", false}, {"displace", true}}, "a displace"},
        {{{"a", false}, {" ", false}, {"extremities", true}}, "an extremities"},
        // an article before a replaced adjective fits the adjective
        {{{"a", false}, {" ", false}, {"enormous", true}, {" ", false}, {"task", false}},
         "an enormous task"},
        // opening quotes and brackets between the article and its word
        {{{"a", false}, {" ", false}, {"\"", false}, {"extremity", true}, {"\"", false}},
         "an \"extremity\""},
        {{{"An", false}, {" ", false}, {"(", false}, {"useful", true}}, "A (useful"},
        {{{"an", false}, {" ", false}, {"\u201C", false}, {"MP3", true}}, "an \u201CMP3"},
        // only neighbours of replaced words change, and only across blanks
        {{{"a", false}, {" ", false}, {"apple", false}}, "a apple"},
        {{{"a", false}, {",", false}, {" ", false}, {"apple", true}}, "a, apple"},
        {{{"a", false}, {" ", false}, {"\u2018apple", true}}, "a \u2018apple"},
        // doubled words
        {{{"the", false}, {" ", false}, {"the", true}, {" ", false}, {"end", false}}, "the end"},
        {{{"The", false}, {" ", false}, {"THE", true}, {" ", false}, {"end", false}}, "The end"},
        {{{"big", true}, {" ", false}, {"big", false}, {" ", false}, {"dog", false}}, "big dog"},
        {{{"Big", true}, {" ", false}, {"big", false}}, "Big"},
        {{{"the", false}, {" ", false}, {"the big", true}, {" ", false}, {"dog", false}},
         "the big dog"},
        {{{"one", false}, {" ", false}, {"big dog", true}, {" ", false}, {"dog", false}},
         "one big dog"},
        {{{"the", false}, {".", false}, {" ", false}, {"the", true}}, "the. the"},
        {{{"the", false}, {" ", false}, {"the", false}}, "the the"},
        // both rules: the doubled word goes first, then the article fits what follows
        {{{"a", false}, {" ", false}, {"egg", true}, {" ", false}, {"egg", false}}, "an egg"},
    };
    for (const auto& c : cases) {
        // The loop works on a copy because the cases are const and TidyPieces edits the pieces in
        // place.
        auto pieces = c.pieces;
        TidyPieces(pieces);
        EXPECT_EQ(JoinPieces(pieces), c.expect);
    }
}

class TidyEngine : public EngineFixture {};

TEST_F(TidyEngine, OffByDefaultAndFixesVariantsWhenOn) {
    // "grand" may become "the", giving "the the", and "quick" may become "eager", giving "a
    // eager". With tidy off by default, 200 tries should produce the raw text with both faults.
    config->cmbCustomizationLevel.Select("Maximum");
    WordFile("quick", "eager");
    WordFile("grand", "the");
    Split("A quick fox", "Take a quick look at the grand hall. ");
    EXPECT_FALSE(config->chkTidy.value);
    std::set<std::string> off, on;
    for (int k = 0; k < 200; ++k) {
        const std::string t = engine->GenerateTitle();
        // The title is generated before the contents, and the two are joined with '|' so each pair
        // is stored as one set entry.
        off.insert(t + "|" + engine->GenerateContents());
    }
    EXPECT_TRUE(off.count("A eager fox|Take a eager look at the the hall. "));
    config->chkTidy.value = true;
    for (int k = 0; k < 200; ++k) {
        const std::string t = engine->GenerateTitle();
        on.insert(t + "|" + engine->GenerateContents());
    }
    // With tidy on, 2 title forms × 2 forms of "quick" × 2 forms of "grand" give 8 results. The
    // doubled "the" is dropped and "a" becomes "an" before "eager" in each.
    EXPECT_EQ(on, (std::set<std::string>{
                      "A quick fox|Take a quick look at the grand hall. ",
                      "A quick fox|Take a quick look at the hall. ",
                      "A quick fox|Take an eager look at the grand hall. ",
                      "A quick fox|Take an eager look at the hall. ",
                      "An eager fox|Take a quick look at the grand hall. ",
                      "An eager fox|Take a quick look at the hall. ",
                      "An eager fox|Take an eager look at the grand hall. ",
                      "An eager fox|Take an eager look at the hall. ",
                  }));
}
