/*
 * Tests the article engine. SplitArticle cuts a title and contents into tokens, and
 * IsSpinnableWord accepts tokens under the page's minimum length and ignore list. SpinWord picks
 * among comma-separated alternatives, and GenerateTitle and GenerateContents rebuild text using
 * the word files on disk. Randomness is observed through the engine's rng draw counter, so a test
 * can tell an attempt that drew twice from a call that drew once without fixing any outcome.
 * Settings are changed through the page's combo boxes between calls, and the tests expect the
 * engine to follow them at the next call.
 */
#include <map>

#include "engine/text_file.h"
#include "engine_fixture.h"

using Tokens = std::vector<std::string>;

class EngineTest : public EngineFixture {};

// Each delimiter becomes a token of its own and the run between two delimiters becomes another; a
// tab is not among them, so "a", tab, "b" stays one token.
TEST_F(EngineTest, SplitArticleCutsAtTheTwentyEightDelimiters) {
    struct Case {
        std::string text;
        Tokens tokens;
    };
    const Case cases[] = {
        {"Don't stop ", {"Don", "'", "t", " ", "stop", " "}},
        {"A well-known fact.", {"A", " ", "well", "-", "known", " ", "fact", "."}},
        {"end. Next", {"end", ".", " ", "Next"}},
        {"\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x98s\xE2\x80\x99|x",
         {"\xE2\x80\x9C", "q", "\xE2\x80\x9D", " ", "\xE2\x80\x98", "s", "\xE2\x80\x99", "|", "x"}},
        {"a\tb*c", {"a\tb", "*", "c"}},
        {"(a)[b]{c}<d>+e_f/g!h?i:j;k\"l",
         {"(", "a", ")", "[", "b", "]", "{", "c", "}", "<", "d", ">", "+",  "e",
          "_", "f", "/", "g", "!", "h", "?", "i", ":", "j", ";", "k", "\"", "l"}},
    };
    for (const auto& c : cases) {
        // The same text is given as both title and contents, so both token arrays must equal the
        // case's tokens.
        engine->SplitArticle(c.text, c.text);
        EXPECT_EQ(engine->sTitleWords, c.tokens) << c.text;
        EXPECT_EQ(engine->sContentWords, c.tokens) << c.text;
    }
}

TEST_F(EngineTest, ContentsLineBreaksBecomeLineFeedsButTheTitleKeepsItsCR) {
    // Only the contents turn CR LF and a lone CR into one line feed token each; the title keeps
    // its CR inside the token.
    engine->SplitArticle("a\rb", "One\r\nTwo\rThree");
    EXPECT_EQ(engine->sContentWords, (Tokens{"One", "\n", "Two", "\n", "Three"}));
    EXPECT_EQ(engine->sTitleWords, (Tokens{"a\rb"}));
    // A new split replaces both arrays as a whole.
    engine->SplitArticle("x", "y");
    EXPECT_EQ(engine->sTitleWords, (Tokens{"x"}));
    EXPECT_EQ(engine->sContentWords, (Tokens{"y"}));
}

TEST_F(EngineTest, SpinnableWordFilter) {
    struct Case {
        const char* token;
        bool spinnable;
    };
    // With the default "3 Letters", a token needs at least four letters and no digit or listed
    // symbol; letters are counted rather than bytes, as the two multi-byte cases show.
    const Case defaults[] = {
        {"cat", false},
        {"cats", true},
        {"abc1d", false},
        {"1999", false},
        {"50%", false},
        {"wo#rd", false},
        {"wait\xE2\x80\xA6", false},
        {"a@bc", false},
        {"x=yz", false},
        {"ab$c", false},
        {"ab^c", false},
        {"ab&c", false},
        {"\xC3\xA9t\xC3\xA9s", true},  // 4 letters, 6 bytes
        {"\xC3\xA9t\xC3\xA9", false},  // 3 letters
        {" ", false},
        {"quick", true},
    };
    for (const auto& c : defaults)
        EXPECT_EQ(engine->IsSpinnableWord(c.token), c.spinnable) << c.token;

    // The minimum is read from the page at each call: "2 Letters" lets "cat" through, and "5
    // Letters" stops the five-letter "quick" but passes "quicker".
    config->cmbIgnoreWords.Select("2 Letters");
    EXPECT_TRUE(engine->IsSpinnableWord("cat"));
    config->cmbIgnoreWords.Select("5 Letters");
    EXPECT_FALSE(engine->IsSpinnableWord("quick"));
    EXPECT_TRUE(engine->IsSpinnableWord("quicker"));
}

TEST_F(EngineTest, IgnoredWordsCompareWithoutCase) {
    // An ignored word matches only the whole token, in any case, so "Quickly" is still spinnable.
    config->txtIgnoreWord.text = "Quick";
    config->cmdIgnoreWordsAdd_Click();
    for (const char* w : {"quick", "QUICK", "Quick"})
        EXPECT_FALSE(engine->IsSpinnableWord(w)) << w;
    EXPECT_TRUE(engine->IsSpinnableWord("Quickly"));
}

TEST_F(EngineTest, VerifyArticleRejectsBlankPartsWithItsMessages) {
    vm::controls::TextBox title, contents;
    // Only spaces count as blank, and each failed check requests focus for the box that failed.
    title.text = "   ";
    contents.text = "text";
    EXPECT_FALSE(engine->VerifyArticle(title, contents));
    EXPECT_EQ(title.focusRequests, 1);
    title.text = "My title";
    contents.text = "  ";
    EXPECT_FALSE(engine->VerifyArticle(title, contents));
    EXPECT_EQ(contents.focusRequests, 1);
    contents.text = "\r\n\t";
    EXPECT_TRUE(engine->VerifyArticle(title, contents));  // only spaces count as blank
    // One message for each failed call and none for the passing one, in the order the checks
    // failed.
    ASSERT_EQ(fakes.messages.shown.size(), 2u);
    EXPECT_EQ(fakes.messages.shown[0].text, "The title cannot be blank.");
    EXPECT_EQ(fakes.messages.shown[1].text, "The contents cannot be blank.");
    for (const auto& m : fakes.messages.shown) {
        EXPECT_EQ(m.caption, "Verbamill");
        EXPECT_EQ(m.buttons, vm::platform::Buttons::Ok);
    }
}

TEST_F(EngineTest, TitleVariantDropsTheLastBlankContentsVariantUsesCrLf) {
    config->cmbCustomizationLevel.Select("Maximum");
    // With no word files no word has alternatives, so nothing is drawn: the title loses the
    // trailing blank Split added, while the contents keep it and write the line break back as CR
    // LF.
    Split("Quick brown fox", "Line one\r\nLine two");
    // No word files: every variant is the article itself.
    EXPECT_EQ(engine->GenerateTitle(), "Quick brown fox");
    EXPECT_EQ(engine->GenerateContents(), "Line one\r\nLine two ");
    EXPECT_EQ(engine->rng.Draws(), 0u);
}

TEST_F(EngineTest, CapitalRule) {
    config->cmbCustomizationLevel.Select("Maximum");
    struct Case {
        std::string word, alternative, expected;
    };
    // The alternative takes a capital first letter when the word has one, and an alternative
    // written with a capital keeps it; the last case checks the same with a first letter longer
    // than one byte.
    const Case cases[] = {
        {"Quick", "fast", "Fast"},
        {"quick", "Fast", "Fast"},
        {"quick", "fast", "fast"},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9s", "\xC3\x89t\xC3\xA9s"},
    };
    for (const auto& c : cases) {
        // A single alternative: the result is the alternative or the word. Draw until both seen.
        std::map<std::string, int> seen;
        // With a single alternative at Maximum, 200 calls make it near certain that both the word
        // and its alternative appear.
        for (int i = 0; i < 200; ++i)
            seen[engine->SpinWord(c.word, c.alternative)]++;
        EXPECT_EQ(seen.size(), 2u) << c.word;
        EXPECT_GT(seen[c.expected], 0) << c.word;
        EXPECT_GT(seen[c.word], 0) << c.word;
    }
}

TEST_F(EngineTest, DrawsPerOccurrence) {
    config->cmbCustomizationLevel.Select("Minimum");
    auto draws = [&](const std::string& a) {
        const auto before = engine->rng.Draws();
        engine->SpinWord("quick", a);
        return engine->rng.Draws() - before;
    };
    // Blank or empty alternatives return before any draw is made.
    EXPECT_EQ(draws("   "), 0u);
    EXPECT_EQ(draws(""), 0u);
    std::map<std::uint64_t, int> counts;
    // At Minimum an attempt comes about one call in five, as AttemptRatePerLevel measures, so
    // calls with two draws are the minority.
    for (int i = 0; i < 2000; ++i)
        counts[draws("fast")]++;
    EXPECT_EQ(counts.size(), 2u);  // one draw when the attempt fails, two when it succeeds
    EXPECT_GT(counts[1], counts[2]);
    EXPECT_GT(counts[2], 250);  // about 20 % of 2000
    EXPECT_LT(counts[2], 550);
}

TEST_F(EngineTest, CandidateChancesFollowTheRounding) {
    config->cmbCustomizationLevel.Select("Maximum");
    std::map<std::string, int> seen;
    const int n = 60000;
    for (int i = 0; i < n; ++i)
        seen[engine->SpinWord("quick", "fast, rapid, swift")]++;
    ASSERT_EQ(seen.size(), 4u);
    // fast 1/6, rapid 1/3, swift 1/3, quick 1/6 (Maximum: every time an attempt).
    EXPECT_NEAR(seen["fast"] / double(n), 1.0 / 6, 0.01);
    EXPECT_NEAR(seen["rapid"] / double(n), 1.0 / 3, 0.01);
    EXPECT_NEAR(seen["swift"] / double(n), 1.0 / 3, 0.01);
    EXPECT_NEAR(seen["quick"] / double(n), 1.0 / 6, 0.01);
}

TEST_F(EngineTest, AttemptRatePerLevel) {
    struct Case {
        const char* level;
        double rate;
    };
    // Level 2, whose divisor LoadFillsListsWithDefaults shows is 3, attempts about a third of the
    // time, and Maximum attempts at every call.
    const Case cases[] = {{"Maximum", 1.0},
                          {"Level 3", 0.5},
                          {"Level 2", 0.335},
                          {"Level 1", 0.25},
                          {"Minimum", 0.2}};
    for (const auto& c : cases) {
        config->cmbCustomizationLevel.Select(c.level);
        int attempts = 0;
        const int n = 40000;
        for (int i = 0; i < n; ++i) {
            const auto before = engine->rng.Draws();
            engine->SpinWord("quick", "fast");
            // A call that draws twice is counted as an attempt, as in DrawsPerOccurrence.
            attempts += engine->rng.Draws() - before == 2;
        }
        // For the widest case, p = 0.5, one standard deviation over 40000 calls is 0.0025, so
        // 0.012 is close to five.
        EXPECT_NEAR(attempts / double(n), c.rate, 0.012) << c.level;
    }
}

TEST_F(EngineTest, EmptyCandidatesLeaveTheWord) {
    config->cmbCustomizationLevel.Select("Maximum");
    // Lists made only of separators and blanks yield no candidate, so the word comes back
    // unchanged even at Maximum.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(engine->SpinWord("quick", ","), "quick");
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(engine->SpinWord("Quick", " , "), "Quick");
}

TEST_F(EngineTest, GeneratorReadsWordFilesAndSettingsAtEveryCall) {
    config->cmbCustomizationLevel.Select("Maximum");
    WordFile("quick", "fast");
    // This file is never used because "The" has three letters, below the default minimum.
    WordFile("The", "ignored because too short");
    Split("The quick fox", "quick");
    std::map<std::string, int> seen;
    for (int i = 0; i < 100; ++i)
        seen[engine->GenerateTitle()]++;
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen["The fast fox"], 0);
    EXPECT_GT(seen["The quick fox"], 0);

    // A word file changed by another program takes effect at the next variant.
    WordFile("quick", "");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(engine->GenerateContents(), "quick ");
    // A raised minimum makes the word unspinnable at once.
    WordFile("quick", "fast");
    config->cmbIgnoreWords.Select("5 Letters");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(engine->GenerateTitle(), "The quick fox");
}

TEST_F(EngineTest, FirstVariantIsTheSameAfterEveryStart) {
    config->cmbCustomizationLevel.Select("Level 3");
    WordFile("quick", "fast, rapid, swift");
    WordFile("brown", "dark, tan");
    // A second engine built on the same folder and page must reproduce the first engine's first
    // variants, so each new engine starts its draws from the same state.
    Split("Quick brown", "the quick brown fox and the brown quick dog");
    const std::string t1 = engine->GenerateTitle(), c1 = engine->GenerateContents();
    vm::engine::Engine again(dir.string(), *config, fakes.services);
    // The first engine's first title token is reused as given, and the rest matches what Split
    // produced for it.
    again.SplitArticle(engine->sTitleWords[0] + " brown ",
                       "the quick brown fox and the brown quick dog ");
    EXPECT_EQ(again.GenerateTitle(), t1);
    EXPECT_EQ(again.GenerateContents(), c1);
}

// A split kept compactly (for work that only generates) has the tokens of the
// ordinary split, and gives the same variants for the same draws.
TEST_F(EngineTest, CompactTokensAreTheSplittersTokens) {
    WordFile("quick", "fast, rapid");
    WordFile("brown", "dark,\ntan");  // an alternative with a line break
    WordFile("lazy", "idle");
    std::vector<std::string> texts = {
        "",
        "quick",
        "The quick brown fox.\r\nJumps over\rthe lazy dog\r\n\r\n",
        "\xE2\x80\x9Cquick\xE2\x80\x9D \xE2\x80\x98" "brown\xE2\x80\x99 \xE2\x80\xA6 \xE2\x82\xAC lazy",
        "a\tb*c (quick)[brown]{lazy}<x>+y_z/w!v?u:t;s\"r|q-p'o,n.",
        "\r",
        "quick\r",
        "caf\xC3\xA9 quick\n\nbrown  lazy",
        "bad \xE2\x80 quick \xFF brown",  // not UTF-8: the ordinary split is used
    };
    // Random texts from the bytes that matter to the cuts.
    const std::string alphabet[] = {"q", "u", "i", "c", "k", " ", "\n", "\r", ",", ".", "\t",
                                    "\xE2\x80\x9C", "\xE2\x80\x99", "\xE2\x80\xA6", "\xC3\xA9",
                                    "quick", "brown", "Lazy", "'", "-"};
    // A fixed seed makes the 300 random texts the same on every run.
    vm::engine::Random pick(7);
    for (int n = 0; n < 300; ++n) {
        std::string t;
        const int len = static_cast<int>(pick.Next() * 30);
        for (int k = 0; k < len; ++k)
            t += alphabet[static_cast<std::size_t>(pick.Next() * std::size(alphabet))];
        texts.push_back(t);
    }
    config->cmbCustomizationLevel.Select("Maximum");
    for (const auto& text : texts) {
        vm::engine::Engine plain(dir.string(), *config, fakes.services);
        vm::engine::Engine compact(dir.string(), *config, fakes.services);
        // Both engines share the folder and the page and differ only in this flag, so equal
        // variants show that the compact tokens can stand for the ordinary ones.
        compact.compactTokens = true;
        plain.SplitArticle("Quick title ", text);
        compact.SplitArticle("Quick title ", text);
        EXPECT_EQ(compact.sTitleWords, plain.sTitleWords);
        ASSERT_EQ(compact.ContentTokenCount(), plain.sContentWords.size()) << text;
        for (std::size_t i = 0; i < plain.sContentWords.size(); ++i)
            EXPECT_EQ(compact.ContentToken(i), plain.sContentWords[i]) << text << " token " << i;
        // Three rounds per text keep both engines drawing in step, which holds only while their
        // tokens agree.
        for (int v = 0; v < 3; ++v) {
            ASSERT_EQ(compact.GenerateTitle(), plain.GenerateTitle()) << text;
            ASSERT_EQ(compact.GenerateContents(), plain.GenerateContents()) << text;
        }
    }
}
