// The sorted index and the searches, through clsSplitExtra and directly.

#include "tokenizer/string_array_ndx.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/fake/fake_services.h"
#include "tokenizer/split_extra.h"

namespace vm::tokenizer {
namespace {

using platform::fake::FakeServices;
using Tokens = std::vector<std::string>;
using Index = std::vector<std::int32_t>;
namespace ndx = basStringArrayNdx;

// A splitter holding exactly the given tokens (split on a delimiter none of them contains).
struct Holder {
    // Joins the tokens with "\x1F" as a Discard delimiter so each becomes exactly one token;
    // tokens must be non-empty and free of "\x1F", since Discard never yields an empty token and
    // the count check would fail. The method is set before splitting, because afterwards it is
    // refused.
    explicit Holder(const Tokens& tokens, std::int16_t method = 0) : s(&fake.services) {
        s.TokenCompareMethod(method);
        s.AddDelimiter("\x1F", DELIM_Discard);
        std::string text;
        for (const auto& t : tokens)
            text += t + "\x1F";
        s.SplitString(text);
        EXPECT_EQ(s.TokenCount(), static_cast<std::int32_t>(tokens.size()));
    }
    // Declared before s, so it is constructed first and &fake.services is valid when s is built.
    FakeServices fake;
    clsSplitExtra s;
};

// Every position of text in ascending order, by FindFirst then FindNext.
std::vector<std::int32_t> AllPositions(clsSplitExtra& s, const std::string& text) {
    // Collects matches until TokenFindNext returns -1; positions come back ascending because equal
    // tokens sit in position order in the index.
    std::vector<std::int32_t> out;
    for (std::int32_t p = s.TokenFindFirst(text); p >= 0; p = s.TokenFindNext())
        out.push_back(p);
    return out;
}

// Binary order: "B"(2) < "a"(1) = "a"(3) < "b"(0), with the equal "a"s in position order, giving
// 2, 1, 3, 0.
TEST(Index, BinaryOrderAndFinds) {
    Holder h({"b", "a", "B", "a"}, 0);
    h.s.TokenNdxCreate();
    EXPECT_EQ(h.s.SortedIndex(), (Index{2, 1, 3, 0}));
    EXPECT_EQ(h.s.TokenFindFirst("a"), 1);
    EXPECT_EQ(h.s.TokenFindNext(), 3);
    EXPECT_EQ(h.s.TokenFindNext(), -1);
    // After the last match TokenFindNext keeps returning -1.
    EXPECT_EQ(h.s.TokenFindNext(), -1);
    // Under binary, "A" matches nothing, and the failed find leaves TokenFindNext with nothing to
    // continue from.
    EXPECT_EQ(h.s.TokenFindFirst("A"), -1);
    EXPECT_EQ(h.s.TokenFindNext(), -1);
    EXPECT_TRUE(h.fake.messages.shown.empty());
}

// Ignoring case, "a", "a", "b", "B" sort as 1, 3, 0, 2: equal tokens stay in position order.
TEST(Index, TextOrderIsCaseInsensitiveAndStable) {
    Holder h({"b", "a", "B", "a"}, 1);
    h.s.TokenNdxCreate();
    EXPECT_EQ(h.s.SortedIndex(), (Index{1, 3, 0, 2}));
    EXPECT_EQ(AllPositions(h.s, "B"), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(AllPositions(h.s, "A"), (std::vector<std::int32_t>{1, 3}));
}

// A find builds the missing index itself; a later split invalidates it, and the next find rebuilds
// it over all tokens, giving "y" at 1 and 2.
TEST(Index, FindsBuildTheIndexOnDemandAndAfterEverySplit) {
    Holder h({"x", "y"});
    EXPECT_FALSE(h.s.IndexValid());
    EXPECT_EQ(h.s.TokenFindFirst("y"), 1);
    EXPECT_TRUE(h.s.IndexValid());
    h.s.SplitString("y\x1F");
    EXPECT_FALSE(h.s.IndexValid());
    EXPECT_EQ(AllPositions(h.s, "y"), (std::vector<std::int32_t>{1, 2})) << "both splits searched";
}

// TokenFindNext with no previous TokenFindFirst gives -1, whether or not tokens exist.
TEST(Index, FindNextWithoutFindFirstGivesNothing) {
    {
        FakeServices fake;
        clsSplitExtra s(&fake.services);
        EXPECT_EQ(s.TokenFindNext(), -1);
    }
    Holder h({"a", "a"});
    EXPECT_EQ(h.s.TokenFindNext(), -1);
    h.s.TokenFindFirst("a");
    h.s.ClearTokens();
    h.s.SplitString(
        "a\x1F"
        "a\x1F");
    // ClearTokens also resets the last match, so FindNext does not continue from the earlier
    // FindFirst.
    EXPECT_EQ(h.s.TokenFindNext(), -1) << "ClearTokens forgets the last match";
}

// Each find tries to build the index, so each of the three calls reports "No tokens to index"
// under TokenNdxCreate and returns its empty result.
TEST(Index, WithoutTokensEveryFindReportsAndFindsNothing) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    EXPECT_EQ(s.TokenFindFirst("a"), -1);
    EXPECT_EQ(s.TokenSequenceCount({"a"}, 0), 0);
    EXPECT_EQ(s.TokenFindNthSequence(1, {"a"}, 0), -1);
    ASSERT_EQ(fake.messages.shown.size(), 3u);
    for (const auto& m : fake.messages.shown)
        EXPECT_EQ(m.text,
                  "Accessing Routine: 'TokenNdxCreate'\r\nNo tokens to index.\r\n\r\n"
                  "Break to Examine Call Stack?");
    EXPECT_FALSE(s.IndexValid());
}

// upper is the last index of seq that is compared, so upper = 1 matches two tokens, and upper
// below 0 compares only seq[0]. Matches may overlap: "a","a" over a, a, a matches at 0 and 1. A
// match that would run past the last token does not count.
TEST(Sequences, CountAndNthOccurrence) {
    struct Case {
        Tokens tokens;
        Tokens seq;
        std::int32_t upper;
        std::int32_t count;
        std::vector<std::int32_t> nth;  // results for N = 1, 2, ...
    };
    const Tokens story = {"the", " ", "cat", " ", "the", " ", "dog"};
    const std::vector<Case> cases = {
        {{"a", "a", "a"}, {"a", "a"}, 1, 2, {0, 1, -1}},  // overlapping
        {{"x", "y"}, {"y", "z"}, 1, 0, {-1}},             // would run past the end
        {story, {"the"}, 0, 2, {0, 4, -1}},
        {story, {"the", " ", "dog"}, 2, 1, {4, -1}},
        {story, {"the", " "}, -1, 2, {0, 4, -1}},  // upper below 0: the first text alone
        {story, {"cow"}, 0, 0, {-1}},
    };
    for (const auto& c : cases) {
        Holder h(c.tokens);
        EXPECT_EQ(h.s.TokenSequenceCount(c.seq, c.upper), c.count) << c.seq[0];
        for (std::size_t n = 0; n < c.nth.size(); ++n)
            EXPECT_EQ(h.s.TokenFindNthSequence(static_cast<std::int32_t>(n + 1), c.seq, c.upper),
                      c.nth[n])
                << c.seq[0] << " N=" << n + 1;
        // N of 0 or below finds nothing and never returns the count.
        EXPECT_EQ(h.s.TokenFindNthSequence(0, c.seq, c.upper), -1);
        EXPECT_EQ(h.s.TokenFindNthSequence(-1, c.seq, c.upper), -1) << "never the count";
    }
}

// Under method 1 every compared element ignores case, not only the first.
TEST(Sequences, TextMethodComparesEveryElementWithoutCase) {
    Holder h({"The", " ", "DOG", " ", "the", " ", "dog"}, 1);
    EXPECT_EQ(h.s.TokenSequenceCount({"THE", " ", "Dog"}, 2), 2);
    EXPECT_EQ(h.s.TokenFindNthSequence(2, {"the", " ", "dog"}, 2), 4);
}

// TokenFindNthSequence sets the last match: after a hit at 2, TokenFindNext continues from there
// and finds "a" at 4. TokenSequenceCount instead leaves the last match at -1.
TEST(Sequences, MoveTheLastMatchThatFindNextContinuesFrom) {
    Holder h({"a", "b", "a", "c", "a"});
    EXPECT_EQ(h.s.TokenFindFirst("a"), 0);
    EXPECT_EQ(h.s.TokenFindNthSequence(2, {"a", "c"}, 1), -1);
    EXPECT_EQ(h.s.TokenFindNthSequence(1, {"a", "c"}, 1), 2);
    EXPECT_EQ(h.s.TokenFindNext(), 4) << "continues after the sequence's match";
    h.s.TokenFindFirst("a");
    EXPECT_EQ(h.s.TokenSequenceCount({"a"}, 0), 3);
    EXPECT_EQ(h.s.TokenFindNext(), -1) << "after a count the last match is -1";
}

// seq must hold at least upper + 1 elements: {"a"} with upper 1 and {} with upper 0 both throw
// std::invalid_argument.
TEST(Sequences, TooShortSequenceArrayIsRefused) {
    Holder h({"a", "b"});
    EXPECT_THROW(h.s.TokenSequenceCount({"a"}, 1), std::invalid_argument);
    EXPECT_THROW(h.s.TokenFindNthSequence(1, {}, 0), std::invalid_argument);
}

// Method 0 orders by code point, so "B" < "a" and "z" < "é"; U+FFFD < U+1F600 shows that UTF-16
// order, where the surrogate would come first, is not used. Method 1 folds case fully, including
// both sigma forms and the Kelvin sign. An invalid byte sorts after every valid character, even
// U+10FFFF.
TEST(Compare, MethodsOrderAsDocumented) {
    struct Case {
        std::string a, b;
        int method;
        int expected;
    };
    const std::vector<Case> cases = {
        {"B", "a", 0, -1},                // upper case before lower case
        {"ab", "abc", 0, -1},             // a prefix is smaller
        {"z", "\u00E9", 0, -1},           // code point order
        {"\uFFFD", "\U0001F600", 0, -1},  // UTF-8 bytes follow code points, not UTF-16
        {"a", "a", 0, 0},
        {"B", "a", 1, 1},
        {"ABC", "abc", 1, 0},
        {"\u00C9COLE", "\u00E9cole", 1, 0},
        {"\u03A3", "\u03C2", 1, 0},  // capital sigma and final sigma
        {"\u212A", "k", 1, 0},       // the Kelvin sign folds to k
        {"ab", "ABC", 1, -1},
        {"\xE9", "\u00E9", 1, 1},  // an invalid byte is no character
        {"\xE9", "\U0010FFFF", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ndx::Compare(c.a, c.b, c.method), c.expected) << c.a << " ? " << c.b;
        // Swapping the arguments must negate the result.
        EXPECT_EQ(ndx::Compare(c.b, c.a, c.method), -c.expected) << c.b << " ? " << c.a;
    }
}

// The stable sort gives exactly the index the binary insertion gives, and both
// keep the invariants: every position once, never decreasing, equal tokens in
// ascending position.
TEST(Create, StableSortEqualsInsertion) {
    // Fixed seed; up to 59 strings of 0 to 2 parts each, so empty strings and the invalid byte
    // "\xE9" also occur.
    std::mt19937 rng(7);
    const Tokens alphabet = {"a", "A", "b", "B", "\u00E9", "\u00C9", " ", "ab", "Ab", "\xE9", ""};
    for (int round = 0; round < 300; ++round) {
        Tokens strings(rng() % 60);
        for (auto& s : strings) {
            const int parts = static_cast<int>(rng() % 3);
            for (int k = 0; k < parts; ++k)
                s += alphabet[rng() % alphabet.size()];
        }
        for (const int method : {0, 1}) {
            Index sorted, inserted;
            ndx::NdxCreate(strings, sorted, method);
            ndx::NdxCreateByInsertion(strings, inserted, method);
            ASSERT_EQ(sorted, inserted) << "round " << round << " method " << method;
            // seen proves the index is a permutation: every position appears exactly once.
            std::vector<bool> seen(strings.size());
            for (std::size_t e = 0; e < sorted.size(); ++e) {
                ASSERT_FALSE(seen[static_cast<std::size_t>(sorted[e])]);
                seen[static_cast<std::size_t>(sorted[e])] = true;
                if (e == 0) continue;
                const int c = ndx::Compare(strings[static_cast<std::size_t>(sorted[e - 1])],
                                           strings[static_cast<std::size_t>(sorted[e])], method);
                // Neighbours never decrease, and equal neighbours keep ascending positions, which
                // is stability.
                ASSERT_LE(c, 0);
                if (c == 0) {
                    ASSERT_LT(sorted[e - 1], sorted[e]);
                }
            }
        }
    }
}

// Descending input, all-equal input, alternating runs, a single string and an empty array are the
// shapes insertion handles differently.
TEST(Create, InsertionHandlesDescendingAndEqualRuns) {
    const std::vector<Tokens> inputs = {
        {"e", "d", "c", "b", "a"}, {"a", "a", "a", "a"}, {"b", "a", "b", "a", "b"}, {"x"}, {}};
    for (const auto& strings : inputs) {
        Index sorted, inserted;
        ndx::NdxCreate(strings, sorted, 0);
        ndx::NdxCreateByInsertion(strings, inserted, 0);
        EXPECT_EQ(sorted, inserted);
    }
}

// Finding every text of random token arrays gives exactly its positions, in order.
TEST(Find, AllPositionsOfEveryText) {
    // The expected positions come from a linear scan with Compare, so the index search is checked
    // against a method that does not use the index.
    std::mt19937 rng(99);
    const Tokens alphabet = {"a", "A", "b", "\u00E9", "\u00C9", "c"};
    for (int round = 0; round < 200; ++round) {
        Tokens tokens(1 + rng() % 40);
        for (auto& t : tokens)
            t = alphabet[rng() % alphabet.size()];
        for (const std::int16_t method : {std::int16_t{0}, std::int16_t{1}}) {
            Holder h(tokens, method);
            for (const auto& text : alphabet) {
                std::vector<std::int32_t> expected;
                for (std::size_t p = 0; p < tokens.size(); ++p)
                    if (ndx::Compare(tokens[p], text, method) == 0)
                        expected.push_back(static_cast<std::int32_t>(p));
                ASSERT_EQ(AllPositions(h.s, text), expected) << text << " method " << method;
                // A repeated search starts from the last match and gives the same.
                ASSERT_EQ(h.s.TokenFindFirst(text), expected.empty() ? -1 : expected[0]);
                // A one-element sequence with upper 0 counts exactly the single-token matches.
                ASSERT_EQ(h.s.TokenSequenceCount({text}, 0),
                          static_cast<std::int32_t>(expected.size()));
            }
        }
    }
}

// Five strings whose sorted order equals their text order, so each found index equals the string's
// position.
TEST(BinarySearch, EmptyRangeAndOddProbes) {
    const Tokens strings = {"a", "b", "c", "d", "e"};
    Index index;
    ndx::NdxCreate(strings, index, 0);
    std::int32_t lower = 0;
    // With -1 as the range's upper bound the range is empty and -1 comes back.
    EXPECT_EQ(ndx::NdxBinarySearch(strings, index, 0, 0, -1, "a", 0, lower), -1);
    // Starting probes from -3 to 7, inside and outside 0..4, must still find each string.
    for (std::int32_t probe = -3; probe <= 7; ++probe)
        for (std::int32_t k = 0; k < 5; ++k)
            EXPECT_EQ(ndx::NdxBinarySearch(strings, index, 0, probe, 4,
                                           strings[static_cast<std::size_t>(k)], 0, lower),
                      k)
                << "probe " << probe;
    // "bb" lies between "b" and "c" and is not found; lower, the out parameter, ends no higher
    // than 1, the position of "b".
    EXPECT_EQ(ndx::NdxBinarySearch(strings, index, 0, 2, 4, "bb", 0, lower), -1);
    EXPECT_LE(lower, 1);
}

}  // namespace
}  // namespace vm::tokenizer
