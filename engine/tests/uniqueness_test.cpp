// Counting the distinct variants, the article as spintax and back, the
// similarity figures, and the batch that skips repeats.
#include <algorithm>
#include <random>
#include <set>

#include "engine/spintax_article.h"
#include "engine/uniqueness.h"
#include "engine_fixture.h"

using namespace vm::engine;

namespace {

class Uniqueness : public EngineFixture {
  protected:
    // Every distinct (title, contents) the generator gives in n tries.
    std::set<std::string> Generated(int n) {
        std::set<std::string> out;
        for (int k = 0; k < n; ++k) {
            const std::string t = engine->GenerateTitle();
            out.insert(RecordText(t, engine->GenerateContents()));
        }
        return out;
    }
};

// Textbook longest common subsequence, to check the bit-parallel one.
std::size_t SlowLcs(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            d[i][j] =
                a[i - 1] == b[j - 1] ? d[i - 1][j - 1] + 1 : std::max(d[i - 1][j], d[i][j - 1]);
    return d[a.size()][b.size()];
}

std::string Join(const std::vector<std::string>& w) {
    std::string out;
    for (const auto& x : w)
        out += x + " ";
    return out;
}

}  // namespace

TEST(SpinOutcomes, DistinctTextsSpinWordCanGive) {
    struct Case {
        const char* word;
        const char* alternatives;
        std::vector<std::string> outcomes;
    };
    const Case cases[] = {
        {"quick", "fast, rapid, swift", {"quick", "fast", "rapid", "swift"}},
        {"quick", ",", {"quick"}},
        {"quick", "   ", {"quick"}},
        {"quick", "fast,, fast ,quick", {"quick", "fast"}},
        {"Quick", "fast, Fast", {"Quick", "Fast"}},
        {"quick", "Fast, fast", {"quick", "Fast", "fast"}},
        {"quick", "fast\n", {"quick", "fast\n"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpinOutcomes(c.word, c.alternatives), c.outcomes) << c.alternatives;
}

TEST(SpinOutcomes, ManyAlternativesCostComparisonsInProportion) {
    // 40,000 distinct alternatives and 40,000 repeats of them: comparing each
    // with every earlier one would take about 1.6 billion comparisons.
    std::string a;
    for (int k = 0; k < 80000; ++k)
        a += "alt" + std::to_string(k % 40000) + ", ";
    std::size_t comparisons = 0;
    const auto outcomes = SpinOutcomes("word", a, &comparisons);
    ASSERT_EQ(outcomes.size(), 40001u);
    EXPECT_EQ(outcomes[1], "alt0");
    EXPECT_EQ(outcomes.back(), "alt39999");
    EXPECT_LT(comparisons, 4u * 80000u);
}

TEST_F(Uniqueness, CombinationsEqualWhatTheGeneratorGives) {
    config->cmbCustomizationLevel.Select("Maximum");
    WordFile("quick", "fast, rapid");
    WordFile("brown", "dark, brown, ,");
    WordFile("jumps", "");
    WordFile("lazy", "   ");
    Split("Quick fox", "The quick brown fox jumps over the lazy dog");
    // Title: Quick (3); contents: quick (3), brown (2); the rest 1.
    EXPECT_EQ(ArticleCombinations(*engine).ToString(), "18");
    EXPECT_EQ(Generated(3000).size(), 18u);
}

TEST_F(Uniqueness, CombinationsOfALongArticleAreExact) {
    WordFile("word", "one, two");
    std::string contents;
    for (int k = 0; k < 200; ++k)
        contents += "word ";
    Split("Title", contents);
    // 3^200
    BigCount expect = 1;
    for (int k = 0; k < 200; ++k)
        expect *= 3;
    EXPECT_EQ(ArticleCombinations(*engine), expect);
    EXPECT_EQ(expect.ToString().size(), 96u);
    EXPECT_EQ(DescribeCount(expect).rfind("about 2.65 \u00D7 10^95", 0), 0u);
    EXPECT_EQ(DescribeCount(BigCount(12345)), "12345");
}

TEST_F(Uniqueness, CombinationsOfAHugeArticleAreAPowerOfTenAtBoundedCost) {
    WordFile("word", "one, two");
    // Limb steps the count of an article of n occurrences of "word" costs
    // (3^n), and the count itself.
    auto cost = [&](int n) {
        std::string contents;
        contents.reserve(static_cast<std::size_t>(n) * 5);
        for (int k = 0; k < n; ++k)
            contents += "word ";
        Split("Title", contents);
        const std::uint64_t before = BigCount::LimbSteps();
        const BigCount count = ArticleCombinations(*engine);
        const std::string text = DescribeCount(count);
        return std::make_pair(BigCount::LimbSteps() - before, text);
    };
    const auto [small, smallText] = cost(30000);
    const auto [large, largeText] = cost(300000);
    // 3^30000 = 10^14313.64, 3^300000 = 10^143136.38; both past the exact size.
    EXPECT_EQ(smallText, "about 4.34 \u00D7 10^14313");
    EXPECT_EQ(largeText, "about 2.37 \u00D7 10^143136");
    // Ten times the article costs no more than ten times the work (the
    // exact product grew quadratically: about a hundred times).
    EXPECT_LE(large, 10 * small + 1000000) << small << " " << large;
}

TEST(Shingles, ALongTextGivesEachDistinctShingleOnceInOrder) {
    // 100,000 words of which the second half repeats the first (lower-cased).
    std::string text;
    for (int k = 0; k < 100000; ++k)
        text += (k < 50000 ? "Word" : "word") + std::to_string(k % 50000) + " ";
    const auto s = Shingles(text);
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    EXPECT_EQ(std::adjacent_find(s.begin(), s.end()), s.end());
    // 50,000 - 3 shingles in each half, 3 more across the seam.
    EXPECT_EQ(s.size(), 49997u + 3u);
}

TEST(BigCount, PastTheExactSizeCountsAreLogarithmsThatStillCompare) {
    BigCount exact = 1;
    for (int k = 0; k < 2048; ++k)
        exact *= BigCount(1ULL << 32);  // 2^65536: the largest size kept whole is 2^65536 - 1
    EXPECT_FALSE(exact.IsExact());
    BigCount below = 1;
    for (int k = 0; k < 2047; ++k)
        below *= BigCount(1ULL << 32);
    EXPECT_TRUE(below.IsExact());
    EXPECT_TRUE(below < exact);
    EXPECT_TRUE(BigCount(5) < exact);
    EXPECT_FALSE(exact.FitsUint64());
    EXPECT_EQ(exact.ToUint64Saturated(), UINT64_MAX);
    // 2^65536 = 2.003529... × 10^19728
    EXPECT_EQ(exact.ToString(), "about 2.00 \u00D7 10^19728");
    EXPECT_EQ(exact.DecimalDigits(), 19729u);
    BigCount twice = exact + exact;
    EXPECT_TRUE(exact < twice);
    EXPECT_EQ(twice.ToString(), "about 4.00 \u00D7 10^19728");
    BigCount zero = exact * BigCount();
    EXPECT_TRUE(zero.IsZero());
    EXPECT_EQ((exact * BigCount(10)).ToString(), "about 2.00 \u00D7 10^19729");
}

TEST_F(Uniqueness, ArticleSpintaxSpinsOnlyWhatTheGeneratorGives) {
    config->cmbCustomizationLevel.Select("Maximum");
    WordFile("quick", "fast,  rapid , ,quick");
    WordFile("Brown", "dark|grey, {odd}");
    WordFile("jumps", "");
    Split("Quick brown fox", "The quick brown fox\r\njumps {over} a|b back\\slash");
    const std::string spintax = ArticleSpintax(*engine);
    EXPECT_EQ(spintax,
              "{Quick|Fast|Rapid} {brown|dark\\|grey|\\{odd\\}} fox\r\n\r\n"
              "The {quick|fast|rapid} {brown|dark\\|grey|\\{odd\\}} fox\r\n"
              "jumps \\{over\\} a\\|b back\\\\slash ");
    SpintaxError error;
    const auto parsed = Spintax::Parse(spintax, &error);
    ASSERT_TRUE(parsed) << error.Text();
    EXPECT_EQ(parsed->FirstText(),
              RecordText(ArticleTitleText(*engine), ArticleContentsText(*engine)));
    EXPECT_EQ(parsed->Combinations(), ArticleCombinations(*engine));
    const std::set<std::string> generated = Generated(4000);
    Random rng(9);
    std::set<std::string> spun;
    for (int k = 0; k < 2000; ++k)
        spun.insert(parsed->Spin(rng));
    EXPECT_EQ(spun, generated);
}

TEST_F(Uniqueness, ImportMergesGroupsOfSingleWords) {
    WordFile("fast", "speedy");
    WordFile("quick", "fast");
    const std::string text =
        "The {quick|fast|rapid} fox {runs|the} {very {large|huge}|big} \\{skip|me\\} {calm|calm "
        "words}";
    SpintaxError error;
    const auto plan = PlanSpintaxImport(*engine, text, &error);
    ASSERT_TRUE(plan) << error.Text();
    // {runs|the}: "the" is too short; {very ...|big}: nested; {calm|calm words}: two words.
    EXPECT_EQ(plan->groupsUsed, 2);
    EXPECT_EQ(plan->groupsSkipped, 3);
    ASSERT_EQ(plan->changes.size(), 5u);
    EXPECT_EQ(plan->changes[0].word, "quick");
    EXPECT_EQ(plan->changes[0].after, "fast, rapid");
    EXPECT_EQ(plan->changes[1].after, "speedy, quick, rapid");
    EXPECT_EQ(plan->changes[2].word, "rapid");
    EXPECT_FALSE(plan->changes[2].hadFile);
    EXPECT_EQ(plan->changes[2].after, "quick, fast");
    EXPECT_EQ(plan->changes[3].after, "huge");
    EXPECT_EQ(plan->changes[4].after, "large");
    EXPECT_NE(plan->Describe().find("rapid (new): \"quick, fast\"\n"), std::string::npos);
    EXPECT_NE(plan->Describe().find("fast: \"speedy\" -> \"speedy, quick, rapid\"\n"),
              std::string::npos);
    // Planning writes nothing, not even the data folder of a fresh store.
    EXPECT_EQ(engine->Store().Read("rapid"), "");
    EXPECT_EQ(ApplySpintaxImport(*engine, *plan), "");
    EXPECT_EQ(engine->Store().Read("rapid"), "quick, fast");
    EXPECT_EQ(engine->Store().Read("fast"), "speedy, quick, rapid");
    // A second import of the same text changes nothing.
    EXPECT_TRUE(PlanSpintaxImport(*engine, text, &error)->changes.empty());
}

TEST_F(Uniqueness, ImportWithASyntaxErrorPlansNothing) {
    SpintaxError error;
    EXPECT_FALSE(PlanSpintaxImport(*engine, "{good|fine} and\n{broken|text", &error));
    EXPECT_EQ(error.Text(), "line 2, column 1: '{' is never closed");
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "good.dat"));
}

TEST(WordsChanged, ShareOfArticleWordsNotKept) {
    struct Case {
        const char* article;
        const char* variant;
        double share;
    };
    const Case cases[] = {
        {"the quick brown fox", "the quick brown fox", 0.0},
        {"the quick brown fox", "the fast brown fox", 0.25},
        {"the quick brown fox", "a fast dark wolf", 1.0},
        {"the quick brown fox", "the very quick and brown fox", 0.0},
        {"one two", "two one", 0.5},
        {"Quick fox", "quick fox", 0.5},
        {"line one\r\nline two", "line one\nline two", 0.0},
        {"", "anything", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WordsChangedShare(c.article, c.variant), c.share) << c.variant;
}

TEST(WordsChanged, AgreesWithTheTextbookLcsOnLongTexts) {
    std::mt19937 gen(5);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> a, b;
        const int n = 60 + round * 17;  // crosses several 64-word blocks
        for (int k = 0; k < n; ++k)
            a.push_back("w" + std::to_string(gen() % 6));
        for (int k = 0; k < n + static_cast<int>(gen() % 20); ++k)
            b.push_back("w" + std::to_string(gen() % 7));
        const double expect =
            static_cast<double>(a.size() - SlowLcs(a, b)) / static_cast<double>(a.size());
        EXPECT_DOUBLE_EQ(WordsChangedShare(Join(a), Join(b)), expect) << round;
    }
}

TEST(Similarity, JaccardOfWordFourGrams) {
    struct Case {
        const char* a;
        const char* b;
        double similarity;
    };
    const Case cases[] = {
        {"one two three four five", "one two three four five", 1.0},
        {"one two three four five", "one two three four six", 1.0 / 3.0},
        {"one two three four five", "six seven eight nine ten", 0.0},
        {"One Two, three four!", "one two three four", 1.0},
        {"a b c d e f", "a b c d x f", 1.0 / 5.0},
        {"short one", "short one", 1.0},
        {"short one", "short two", 0.0},
        {"", "", 1.0},
        {"", "some words here", 0.0},
        {"a b c d a b c d", "a b c d", 1.0 / 4.0 * 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Jaccard(Shingles(c.a), Shingles(c.b)), c.similarity)
            << c.a << " / " << c.b;
}

TEST(Similarity, BatchMeanAndWorst) {
    BatchSimilarity batch("one two three four five");
    batch.Add("one two three four five");   // 1 to the article
    batch.Add("one two three four six");    // 1/3 to the article and the first
    batch.Add("six seven eight nine ten");  // 0 to all
    const BatchStats st = batch.Stats();
    EXPECT_EQ(st.variants, 3);
    EXPECT_EQ(st.distinct, 3);
    EXPECT_EQ(st.pairs, 3);
    EXPECT_DOUBLE_EQ(st.worstPair, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(st.meanPair, (1.0 / 3.0) / 3.0);
    EXPECT_DOUBLE_EQ(st.worstArticle, 1.0);
    EXPECT_DOUBLE_EQ(st.meanArticle, (1.0 + 1.0 / 3.0) / 3.0);
    EXPECT_NE(st.Text().find("between variants mean 11.1 %, worst 33.3 %"), std::string::npos)
        << st.Text();
    EXPECT_NE(st.Text().find("against the article mean 44.4 %, worst 100.0 %"), std::string::npos);
}

namespace {
// A generator that plays a fixed list of contents texts (titles stay "T").
struct Script {
    std::vector<std::string> contents;
    std::size_t next = 0;
    int calls = 0;
    VariantBatch Batch() {
        return VariantBatch([] { return std::string("T"); },
                            [this] {
                                ++calls;
                                return contents[next++ % contents.size()];
                            });
    }
};
}  // namespace

TEST(VariantBatch, SkipsRepeatsAndRecordsAllButTheLastCurrent) {
    Script s{{"a", "a", "b", "a", "c", "d"}};
    VariantBatch batch = s.Batch();
    batch.Begin(true, "T", "a", "T\r\n\r\na", BigCount(100));
    std::vector<std::string> got;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(batch.NextTitle(), "T");
        got.push_back(batch.NextContents());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"b", "c", "d"}));
    const BatchStats st = batch.Finish();
    // Records: "a" (the starting current), "b", "c"; "d" is the new current.
    EXPECT_EQ(st.variants, 3);
    EXPECT_EQ(st.distinct, 3);
    EXPECT_EQ(st.repeatsKept, 0);
}

TEST(VariantBatch, WithoutSkippingRepeatsPass) {
    Script s{{"a"}};
    VariantBatch batch = s.Batch();
    batch.Begin(false, "T", "a", "T\r\n\r\na", BigCount(100));
    for (int k = 0; k < 4; ++k) {
        batch.NextTitle();
        EXPECT_EQ(batch.NextContents(), "a");
    }
    EXPECT_EQ(s.calls, 4);
    const BatchStats st = batch.Finish();
    EXPECT_EQ(st.variants, 4);
    EXPECT_EQ(st.distinct, 1);
}

TEST(VariantBatch, AnExhaustedArticleIsNotRetried) {
    Script s{{"a", "b"}};
    VariantBatch batch = s.Batch();
    batch.Begin(true, "T", "a", "T\r\n\r\na", BigCount(2));
    batch.NextTitle();
    EXPECT_EQ(batch.NextContents(), "b");  // one retry after the repeat "a"
    const int before = s.calls;
    batch.NextTitle();
    batch.NextContents();
    EXPECT_EQ(s.calls, before + 1);  // both known variants made: no retries
    batch.NextTitle();               // the repeat becomes a record
    const BatchStats st = batch.Finish();
    EXPECT_EQ(st.repeatsKept, 1);
    EXPECT_TRUE(st.exhausted);
    EXPECT_NE(st.Text().find("cannot give that many distinct variants"), std::string::npos);
    // Retries are bounded when the count does not tell.
    Script same{{"a"}};
    VariantBatch bounded = same.Batch();
    bounded.Begin(true, "T", "a", "", BigCount(1000));
    bounded.NextTitle();
    EXPECT_EQ(same.calls, VariantBatch::RetryBound(BigCount(1000), 1));
    // The repeat counts once it is a record, when the next variant replaces it.
    EXPECT_EQ(bounded.Finish().repeatsKept, 0);
    bounded.NextTitle();
    EXPECT_EQ(bounded.Finish().repeatsKept, 1);
    // Near the end of what the article can give, more tries are allowed.
    EXPECT_EQ(VariantBatch::RetryBound(BigCount(1000), 1), VariantBatch::kTries);
    EXPECT_EQ(VariantBatch::RetryBound(BigCount(48), 47), 960);
    EXPECT_EQ(VariantBatch::RetryBound(BigCount(10), 10), VariantBatch::kTries);
    EXPECT_EQ(VariantBatch::RetryBound(BigCount(1000000), 999999), VariantBatch::kMaxTries);
}

TEST_F(Uniqueness, VerifyReportNamesChangeAndCount) {
    WordFile("quick", "fast");
    Split("Title", "the quick brown fox");
    EXPECT_EQ(VerifyReport(*engine, "Title", "the fast brown fox "),
              "This variant changes 20.0 % of the article's words; the article can give 2 "
              "distinct variants.");
}

TEST(VariantBatch, AFreshBatchRecordsEveryVariant) {
    Script s{{"a", "b", "a", "c"}};
    VariantBatch batch = s.Batch();
    batch.BeginFresh(true, "T\r\n\r\na", BigCount(10));
    std::vector<std::string> got;
    for (int k = 0; k < 3; ++k) {
        batch.NextTitle();
        got.push_back(batch.NextContents());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(batch.Finish().variants, 3);
    EXPECT_EQ(batch.Finish().distinct, 3);
    EXPECT_DOUBLE_EQ(batch.Finish().worstArticle, 1.0);
}
