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

TEST(Shingles, WordsAreReadAlikeWhateverTheirLengthCaseAndPlace) {
    // Words are compared lower-cased, whatever their length (the hash reads
    // eight bytes at a time) and wherever they end (at the very end of the
    // text too); only the capitals A to Z and those of other scripts fold.
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ one two three", "abcdefghijklmnopqrstuvwxyz one two three",
         true},
        {"Ab aB AB ab", "ab ab ab ab", true},
        {"x@ y z w", "x` y z w", false},  // the bytes around A..Z do not fold
        {"x^ y z w", "x~ y z w", false},
        {"one two three abcdefgh", "one two three abcdefgh", true},
        {"one two three abcdefgh", "one two three abcdefgi", false},    // last byte of a piece
        {"one two three abcdefghi", "one two three abcdefghj", false},  // one past a piece
        {"one two three abcdefghi", "one two three abcdefgh", false},
        {std::string("one two three ab\0", 17), "one two three ab", false},  // NUL is a byte
        {"\u00C9cole \u00C9T\u00C9 Stra\u00DFe \u00C0",
         "\u00E9cole \u00E9t\u00E9 stra\u00DFe \u00E0", true},
        {"\u00E9cole one two three", "ecole one two three", false},
        {"one\u201Ctwo\u201D three\u2019four", "one two three four", true},  // curly quotes
        {"one\r\ntwo\tthree--four", "one two three four", true},
        {"word", "WORD", true},
        {"a", "b", false},
    };
    for (const auto& c : cases) {
        const double j = Jaccard(Shingles(c.a), Shingles(c.b));
        if (c.same)
            EXPECT_DOUBLE_EQ(j, 1.0) << c.a << " / " << c.b;
        else
            EXPECT_LT(j, 1.0) << c.a << " / " << c.b;
    }
}

namespace {

// A batch of variants of one article: each word of the article is kept or
// replaced by one of `alternatives` forms, with `change` chance.
struct SyntheticBatch {
    std::string article;
    std::vector<std::string> variants;
    SyntheticBatch(int words, int count, double change, int alternatives, unsigned seed) {
        std::mt19937_64 rng(seed);
        std::vector<std::string> w;
        for (int k = 0; k < words; ++k)
            w.push_back("w" + std::to_string(rng() % (words / 2 + 1)));
        for (const auto& x : w)
            article += x + " ";
        std::uniform_real_distribution<double> u(0, 1);
        for (int v = 0; v < count; ++v) {
            std::string t;
            for (const auto& x : w) {
                t += x;
                if (u(rng) < change) t += char('a' + rng() % alternatives);
                t += ' ';
            }
            variants.push_back(t);
        }
    }
};

// The figures the textbook way: every pair of the first `pairVariants`
// records, every record against the article, through Shingles and Jaccard.
struct Expected {
    double meanPair = 0, worstPair = 0, meanArticle = 0, worstArticle = 0;
    long long pairs = 0;
};
Expected Textbook(const std::string& article, const std::vector<std::string>& records,
                  std::size_t pairVariants) {
    Expected e;
    const auto art = Shingles(article);
    std::vector<std::vector<std::uint64_t>> s;
    for (const auto& r : records)
        s.push_back(Shingles(r));
    double sum = 0;
    for (std::size_t i = 0; i < pairVariants; ++i)
        for (std::size_t k = 0; k < i; ++k) {
            const double j = Jaccard(s[i], s[k]);
            sum += j;
            e.worstPair = std::max(e.worstPair, j);
            ++e.pairs;
        }
    e.meanPair = e.pairs ? sum / static_cast<double>(e.pairs) : 0;
    sum = 0;
    for (const auto& x : s) {
        const double j = Jaccard(x, art);
        sum += j;
        e.worstArticle = std::max(e.worstArticle, j);
    }
    e.meanArticle = records.empty() ? 0 : sum / static_cast<double>(records.size());
    return e;
}

}  // namespace

TEST(Similarity, BatchFiguresAreTheExactJaccardOfEveryPair) {
    // Hand-made records that stress what the batch's bit sets must get
    // right: empty texts, texts of fewer than four words, a shingle repeated
    // within one record, capitals, and a title apart from its contents.
    const std::string article = "The quick brown fox jumps over the lazy dog";
    const std::vector<std::pair<std::string, std::string>> records = {
        {"Title", "The quick brown fox jumps over the lazy dog"},
        {"Title", "the QUICK brown fox leaps over the lazy dog"},
        {"", ""},
        {"", "fox"},
        {"Two words", ""},
        {"Title", "a b c d a b c d a b c d"},
        {"", "a b c d"},
        {"Title", "The quick brown fox jumps over the lazy dog"},
        {"Other", "A quick \u00C9clair jumps over the \u00E9clair"},
    };
    BatchSimilarity joined(article), apart(article);
    std::vector<std::string> texts;
    for (const auto& [t, c] : records) {
        texts.push_back(RecordText(t, c));
        joined.Add(texts.back());
        apart.Add(t, c);
    }
    const Expected e = Textbook(article, texts, texts.size());
    for (const BatchStats& st : {joined.Stats(), apart.Stats()}) {
        EXPECT_EQ(st.variants, 9);
        EXPECT_EQ(st.distinct, 8);  // the first and the eighth are the same
        EXPECT_EQ(st.pairVariants, 9);
        EXPECT_EQ(st.articleVariants, 9);
        EXPECT_EQ(st.pairs, e.pairs);
        EXPECT_NEAR(st.meanPair, e.meanPair, 1e-12);
        EXPECT_DOUBLE_EQ(st.worstPair, e.worstPair);
        EXPECT_NEAR(st.meanArticle, e.meanArticle, 1e-12);
        EXPECT_DOUBLE_EQ(st.worstArticle, e.worstArticle);
    }
    // A record given as title and contents is the same record as joined.
    EXPECT_EQ(RecordFingerprint("T", "x y"), Fingerprint(RecordText("T", "x y")));
    EXPECT_FALSE(RecordFingerprint("T x", "y") == Fingerprint(RecordText("T", "x y")));
}

TEST(Similarity, AnOrdinaryBatchIsCoveredWholeAndExactly) {
    // 100 variants of a 1,000-word article, from barely changed to every
    // word changed in 26 ways (nearly every shingle of every variant its
    // own: the most distinct shingles, the most work).
    const std::pair<double, int> kinds[] = {{0.05, 3}, {0.5, 3}, {1.0, 3}, {1.0, 26}};
    for (const auto& [change, ways] : kinds) {
        const SyntheticBatch b(1000, 100, change, ways, 7);
        BatchSimilarity batch(b.article);
        for (const auto& v : b.variants)
            batch.Add(v);
        const BatchStats st = batch.Stats();
        const Expected e = Textbook(b.article, b.variants, b.variants.size());
        EXPECT_EQ(st.pairVariants, 100) << change;
        EXPECT_EQ(st.articleVariants, 100) << change;
        EXPECT_EQ(st.pairs, 4950) << change;
        EXPECT_NEAR(st.meanPair, e.meanPair, 1e-12) << change;
        EXPECT_DOUBLE_EQ(st.worstPair, e.worstPair) << change;
        EXPECT_NEAR(st.meanArticle, e.meanArticle, 1e-12) << change;
        EXPECT_DOUBLE_EQ(st.worstArticle, e.worstArticle) << change;
        EXPECT_EQ(st.Text().find("among the first"), std::string::npos) << st.Text();
        EXPECT_EQ(st.Text().find(" of the "), std::string::npos) << st.Text();
    }
}

TEST(Similarity, ALargeBatchIsCoveredPartlyAndSaysSo) {
    // 300 variants of 5,000 words (about 11 MB): the pairs cover the first
    // variants, the article figures part of the batch; every record still
    // counts for the distinct number, and the same batch gives the same
    // figures again (the budget depends on sizes, never on time).
    SyntheticBatch b(5000, 300, 0.7, 3, 11);
    // Every tenth record repeats the one before it.
    for (std::size_t k = 10; k < b.variants.size(); k += 10)
        b.variants[k] = b.variants[k - 1];
    auto run = [&] {
        BatchSimilarity batch(b.article);
        for (const auto& v : b.variants)
            batch.Add(v);
        return batch.Stats();
    };
    const BatchStats st = run();
    EXPECT_EQ(st.variants, 300);
    EXPECT_EQ(st.distinct, 300 - 29);
    EXPECT_GT(st.pairVariants, 2);
    EXPECT_LT(st.pairVariants, 300);
    EXPECT_GT(st.articleVariants, st.pairVariants);
    EXPECT_LT(st.articleVariants, 300);
    const std::string text = st.Text();
    EXPECT_NE(text.find("(pairs among the first " + std::to_string(st.pairVariants) + ")"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(over " + std::to_string(st.articleVariants) +
                        " of the 300 variants, spread over the batch)"),
              std::string::npos)
        << text;
    // The pairs are exactly those of the first variants.
    const std::vector<std::string> first(b.variants.begin(), b.variants.begin() + st.pairVariants);
    const Expected e = Textbook(b.article, first, first.size());
    EXPECT_EQ(st.pairs, e.pairs);
    EXPECT_NEAR(st.meanPair, e.meanPair, 1e-12);
    EXPECT_DOUBLE_EQ(st.worstPair, e.worstPair);
    // The same again.
    const BatchStats again = run();
    EXPECT_EQ(again.Text(), text);
    EXPECT_EQ(again.articleVariants, st.articleVariants);
    EXPECT_DOUBLE_EQ(again.meanArticle, st.meanArticle);
}

TEST_F(Uniqueness, CombinationsFollowAWordFileChangedSinceTheLastCount) {
    WordFile("quick", "fast");
    Split("Title", "the quick brown fox");
    EXPECT_EQ(ArticleCombinations(*engine).ToString(), "2");
    engine->GenerateContents();  // the store now keeps the parsed file
    WordFile("quick", "fast, rapid, swift");
    EXPECT_EQ(ArticleCombinations(*engine).ToString(), "4");
    WordFile("brown", "dark");
    EXPECT_EQ(ArticleCombinations(*engine).ToString(), "8");
}

TEST(Similarity, PastThePairBudgetEveryVariantIsStillComparedWithTheArticleExactly) {
    // 400 short variants: the pairs stop at the first ones, while all the
    // variants, each with a shingle repeated within it, are compared with
    // the article (the records outside the pairs go through another path).
    SyntheticBatch b(300, 400, 0.3, 3, 5);
    for (auto& v : b.variants)
        v += "x y z w x y z w x y z w";
    BatchSimilarity batch(b.article);
    for (const auto& v : b.variants)
        batch.Add(v);
    const BatchStats st = batch.Stats();
    EXPECT_LT(st.pairVariants, 400);
    EXPECT_EQ(st.articleVariants, 400);
    const Expected all = Textbook(b.article, b.variants, 0);
    EXPECT_NEAR(st.meanArticle, all.meanArticle, 1e-12);
    EXPECT_DOUBLE_EQ(st.worstArticle, all.worstArticle);
    const std::vector<std::string> first(b.variants.begin(), b.variants.begin() + st.pairVariants);
    const Expected pairs = Textbook(b.article, first, first.size());
    EXPECT_NEAR(st.meanPair, pairs.meanPair, 1e-12);
    EXPECT_DOUBLE_EQ(st.worstPair, pairs.worstPair);
    EXPECT_NE(st.Text().find("(pairs among the first"), std::string::npos) << st.Text();
    EXPECT_EQ(st.Text().find(" of the 400 variants"), std::string::npos) << st.Text();
}

TEST(Similarity, TheFirstRecordIsComparedWithTheArticleHoweverLong) {
    // Past the text budget at once: the first record still gives figures,
    // the next one is left out and the line says so.
    std::string huge;
    for (int k = 0; k < 300000; ++k)
        huge += "word" + std::to_string(k % 1000) + " ";
    BatchSimilarity batch(huge);
    batch.Add(huge);
    batch.Add(huge + "more");
    const BatchStats st = batch.Stats();
    EXPECT_EQ(st.variants, 2);
    EXPECT_EQ(st.distinct, 2);
    EXPECT_EQ(st.articleVariants, 1);
    EXPECT_DOUBLE_EQ(st.worstArticle, 1.0);
    EXPECT_NE(st.Text().find("(over 1 of the 2 variants, spread over the batch)"),
              std::string::npos)
        << st.Text();
}
