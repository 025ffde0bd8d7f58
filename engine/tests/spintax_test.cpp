// Spintax reading, spinning and counting, and the big count behind it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/random.h"
#include "engine/spintax.h"
#include "engine/uniqueness_count.h"

using vm::engine::BigCount;
using vm::engine::Random;
using vm::engine::Spintax;
using vm::engine::SpintaxError;
using vm::engine::SpintaxEscape;

namespace {

// Every text a spintax can give, by a reader of its own: plain recursive
// descent that expands every choice.
std::set<std::string> BruteForce(const std::string& s) {
    // i is shared by every recursive call of seq. Each call reads from the current position and
    // stops on the '|' or '}' that ended it, or at the end of the text. The group loop below then
    // steps past that character.
    std::size_t i = 0;
    // seq reads one sequence of text. With inGroup true, a '|' or '}' ends the sequence. At top
    // level both are plain characters, so "a|b outside" stays whole and this reader never reports
    // an error.
    std::function<std::set<std::string>(bool)> seq = [&](bool inGroup) {
        // acc starts as the set holding one empty string, so the first append gives the tails
        // themselves. An empty sequence yields {""}, which is what "{}" expects.
        std::set<std::string> acc{""};
        // append forms a cross product: every text so far, followed by every tail. For example,
        // acc {"a","b"} with tails {"x","y"} gives four texts. Because acc is a set, equal texts
        // collapse, so the result counts distinct texts only.
        auto append = [&](const std::set<std::string>& tails) {
            std::set<std::string> next;
            for (const auto& a : acc)
                for (const auto& t : tails)
                    next.insert(a + t);
            acc = std::move(next);
        };
        while (i < s.size()) {
            const char c = s[i];
            // A backslash escapes only the four special characters. Before any other character, or
            // as the last character, it falls through to the final branch and stays literal, which
            // is why "C:\dir\file" and "ends in \" keep it.
            if (c == '\\' && i + 1 < s.size() &&
                std::string("{}|\\").find(s[i + 1]) != std::string::npos) {
                append({std::string(1, s[i + 1])});
                i += 2;
            } else if (c == '{') {
                ++i;
                std::set<std::string> options;
                // Each pass reads one option. All options merge into one set, since only the texts
                // they give matter, not which option gave them.
                for (;;) {
                    auto o = seq(true);
                    options.insert(o.begin(), o.end());
                    if (i < s.size() && s[i] == '|') {
                        ++i;
                        continue;
                    }
                    // Steps over the '}' that ended the last option. If the text ran out instead,
                    // i passes its end and the outer while loop stops.
                    ++i;  // the closing brace
                    break;
                }
                append(options);
            } else if (inGroup && (c == '|' || c == '}')) {
                break;
            } else {
                append({std::string(1, c)});
                ++i;
            }
        }
        return acc;
    };
    return seq(false);
}

// Returns the distinct texts that n spins give. The seed is fixed, so a run always draws the same
// sequence and a comparison with every possible text gives the same result each time.
std::set<std::string> Sample(const Spintax& s, int n, std::uint64_t seed = 1) {
    Random rng(seed);
    std::set<std::string> out;
    for (int k = 0; k < n; ++k)
        out.insert(s.Spin(rng));
    return out;
}

}  // namespace

TEST(BigCount, ArithmeticAndDecimal) {
    struct Case {
        BigCount value;
        const char* decimal;
    };
    // Builds 2^64, one past UINT64_MAX, in two ways: here by a product and below by a carry out of
    // UINT64_MAX + 1. Both must print the same digits and compare equal.
    BigCount pow2_64 = BigCount(1ULL << 32) * BigCount(1ULL << 32);
    BigCount ten30 = 1;
    for (int k = 0; k < 30; ++k)
        ten30 *= 10;
    BigCount carry = BigCount(UINT64_MAX) + BigCount(1);
    const Case cases[] = {
        {BigCount(), "0"},
        {BigCount(7) * BigCount(0), "0"},
        {BigCount(999999999) + BigCount(1), "1000000000"},
        {pow2_64, "18446744073709551616"},
        {carry, "18446744073709551616"},
        {ten30, "1000000000000000000000000000000"},
        {BigCount(0xFFFFFFFFULL) * BigCount(0xFFFFFFFFULL), "18446744065119617025"},
        {pow2_64 * pow2_64 + BigCount(5), "340282366920938463463374607431768211461"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.ToString(), c.decimal);
    // ToUint64Saturated clamps to UINT64_MAX once the value no longer fits in 64 bits.
    EXPECT_TRUE(pow2_64 == carry);
    EXPECT_TRUE(BigCount(UINT64_MAX) < pow2_64);
    EXPECT_FALSE(pow2_64.FitsUint64());
    EXPECT_EQ(BigCount(12345).ToUint64Saturated(), 12345u);
    EXPECT_EQ(pow2_64.ToUint64Saturated(), UINT64_MAX);
}

TEST(Spintax, ReadsGroupsNestingAndEscapes) {
    struct Case {
        const char* text;
        std::set<std::string> texts;
    };
    const Case cases[] = {
        {"plain text", {"plain text"}},
        {"{fast|quick|rapid} fox", {"fast fox", "quick fox", "rapid fox"}},
        {"a {very {big|large}|huge} dog", {"a very big dog", "a very large dog", "a huge dog"}},
        {"{a|}b", {"ab", "b"}},
        {"{}", {""}},
        {"\\{not a group\\}", {"{not a group}"}},
        {"x\\|y {p\\|q|r}", {"x|y p|q", "x|y r"}},
        {"back\\\\slash", {"back\\slash"}},
        {"a|b outside", {"a|b outside"}},
        {"C:\\dir\\file", {"C:\\dir\\file"}},
        {"ends in \\", {"ends in \\"}},
        {"{\u00E9t\u00E9|hiver}", {"\u00E9t\u00E9", "hiver"}},
    };
    // Each case is checked twice. 400 seeded spins must give exactly the listed texts, and the
    // independent BruteForce reader must give them too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SpintaxError error;
        const auto s = Spintax::Parse(c.text, &error);
        ASSERT_TRUE(s) << error.Text();
        EXPECT_EQ(Sample(*s, 400), c.texts);
        EXPECT_EQ(BruteForce(c.text), c.texts);
    }
}

TEST(Spintax, SyntaxErrorsGiveLineAndColumn) {
    struct Case {
        const char* text;
        int line, column;
        const char* message;
    };
    // Columns count characters, not bytes: in "ée}" the '}' is byte 5 but column 3. "\r\n" and a
    // lone '\r' each start one new line. In "{a|{b}" the inner group closes, so the outer brace at
    // column 1 is reported. An escaped "\}" is skipped, so the stray brace in "{a}\}}" is at
    // column 6.
    const Case cases[] = {
        {"{a|b", 1, 1, "'{' is never closed"},     {"{a|{b", 1, 4, "'{' is never closed"},
        {"{a|{b}", 1, 1, "'{' is never closed"},   {"ab}", 1, 3, "'}' without an opening '{'"},
        {"one\ntwo {x", 2, 5, "never closed"},     {"one\r\ntwo}", 2, 4, "without an opening"},
        {"one\rtwo}", 2, 4, "without an opening"}, {"\u00E9\u00E9}", 1, 3, "without an opening"},
        {"{a}\\}}", 1, 6, "without an opening"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SpintaxError error;
        EXPECT_FALSE(Spintax::Parse(c.text, &error));
        EXPECT_EQ(error.at.line, c.line);
        EXPECT_EQ(error.at.column, c.column);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        // Text() must begin with "line L, column C: " and then give the message.
        EXPECT_EQ(error.Text().rfind("line " + std::to_string(c.line) + ", column " +
                                         std::to_string(c.column) + ": ",
                                     0),
                  0u);
    }
}

TEST(Spintax, NestingDepthIsBounded) {
    std::string ok, deep;
    // ok opens kMaxDepth groups of the form "{a|" and then closes them all, so it sits exactly at
    // the limit.
    for (int k = 0; k < Spintax::kMaxDepth; ++k)
        ok += "{a|";
    ok += std::string(Spintax::kMaxDepth, '}');
    EXPECT_TRUE(Spintax::Parse(ok));
    // Wrapping ok in one more pair of braces gives kMaxDepth + 1 levels, which Parse must refuse.
    deep = "{" + ok + "}";
    SpintaxError error;
    EXPECT_FALSE(Spintax::Parse(deep, &error));
    EXPECT_NE(error.message.find("nested more than"), std::string::npos);
}

TEST(Spintax, CombinationsMatchBruteForce) {
    const char* cases[] = {
        "no group",
        "{a|b|c}",
        "{a|b} {c|d|e}",
        "{a|b|a}",
        "{x {1|2}|y} and {p|q}",
        "{{a|b}|{b|a}|c}",
        "{a|}{b|}",
        "{the {big|small} {dog|cat}|a bird} {sat|slept}.",
        "{a\\|b|a|b}",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        const auto s = Spintax::Parse(c);
        ASSERT_TRUE(s);
        // In these cases the count equals the number of distinct texts. This includes a repeated
        // option, as in {a|b|a}, which gives 2, not 3.
        EXPECT_EQ(s->Combinations().ToString(), std::to_string(BruteForce(c).size()));
    }
    // Different options that spell the same text are counted as choices: the
    // count is an upper bound there, never below the distinct texts.
    const auto overlap = Spintax::Parse("{a|{a|b}}");
    // "{a|{a|b}}" counts 3: the plain "a" plus the nested group's two options, although only 2
    // texts differ.
    EXPECT_EQ(overlap->Combinations().ToString(), "3");
    EXPECT_EQ(BruteForce("{a|{a|b}}").size(), 2u);
}

TEST(Spintax, LargeCountsAreExact) {
    std::string text;
    for (int k = 0; k < 100; ++k)
        text += "{a|b} ";
    // 100 two-way groups give 2^100, far past 64 bits, so the count must come from BigCount's
    // exact arithmetic.
    EXPECT_EQ(Spintax::Parse(text)->Combinations().ToString(), "1267650600228229401496703205376");
    std::string three;
    for (int k = 0; k < 50; ++k)
        three += "{a|b|c}{x|y}";
    // 6^50
    BigCount expect = 1;
    for (int k = 0; k < 50; ++k)
        expect *= 6;
    EXPECT_EQ(Spintax::Parse(three)->Combinations(), expect);
}

TEST(Spintax, SpinIsSeededAndCoversEveryOption) {
    const auto s = Spintax::Parse("{a|b|c|d} {e|f}");
    // Two generators with the same seed must give the same text. The third, with another seed,
    // must differ from that text within 20 spins.
    Random one(42), two(42), other(43);
    std::string x = s->Spin(one), y = s->Spin(two);
    EXPECT_EQ(x, y);
    // One draw per group passed.
    EXPECT_EQ(one.Draws(), 2u);
    std::string differs;
    for (int k = 0; k < 20 && differs.empty(); ++k)
        if (s->Spin(other) != x) differs = "yes";
    EXPECT_EQ(differs, "yes");
    // 4 × 2 = 8 texts, and 500 spins must reach all of them.
    EXPECT_EQ(Sample(*s, 500).size(), 8u);
}

TEST(Spintax, EscapeRoundTrips) {
    // The text holds every special character, including a lone backslash, an unmatched brace and a
    // bare bar. Once escaped, it must parse with no groups and read back unchanged.
    const std::string text = "{odd} | text \\ with \\{ all }{|";
    const auto s = Spintax::Parse(SpintaxEscape(text));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GroupCount(), 0u);
    EXPECT_EQ(s->FirstText(), text);
}

TEST(Spintax, GroupsListPlainOptions) {
    const auto s = Spintax::Parse("{fast|quick} and {very {big|large}|huge}");
    // Groups lists the nested group too, in order of opening brace: {fast|quick}, {very…|huge},
    // {big|large}. allPlain is false when an option holds a group. Columns are 1-based at the
    // opening brace, so {big|large} is at column 24.
    const auto groups = s->Groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_TRUE(groups[0].allPlain);
    EXPECT_EQ(groups[0].options, (std::vector<std::string>{"fast", "quick"}));
    EXPECT_FALSE(groups[1].allPlain);
    EXPECT_EQ(groups[2].options, (std::vector<std::string>{"big", "large"}));
    EXPECT_EQ(groups[2].at.column, 24);
}
