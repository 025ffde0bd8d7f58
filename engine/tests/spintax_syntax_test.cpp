// Spintax as other tools write it: the lenient reading, weights,
// permutations, and the distinct texts of each case.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/spintax.h"

using vm::engine::Random;
using vm::engine::Spintax;
using vm::engine::SpintaxEnumerator;
using vm::engine::SpintaxError;
using vm::engine::SpintaxEscape;
using vm::engine::SpintaxNote;
using vm::engine::SpintaxReading;

namespace {

// Spins n times from a fixed seed, so the set seen is the same on every run; 3000 spins are enough
// to meet each text of the small cases.
std::set<std::string> Sample(const Spintax& s, int n) {
    Random rng(3);
    std::set<std::string> out;
    for (int k = 0; k < n; ++k)
        out.insert(s.Spin(rng));
    return out;
}

// Lists texts with the enumerator's default limits until Next returns false; a repeated text shows
// up as an extra entry.
std::vector<std::string> Enumerate(const Spintax& s) {
    SpintaxEnumerator e(s);
    std::vector<std::string> out;
    std::string t;
    while (e.Next(t))
        out.push_back(t);
    return out;
}

// One note per line, so failures print readably and a whole list of notes can be compared exactly.
std::string Join(const std::vector<SpintaxNote>& notes) {
    std::string out;
    for (const auto& n : notes)
        out += n.Text() + "\n";
    return out;
}

}  // namespace

// Each case: how it reads, the texts it gives (spun, listed and counted),
// and the faults the strict reading finds in text other tools accept.
TEST(SpintaxSyntax, CasesOfOtherToolsAndTheirUsers) {
    struct Case {
        const char* text;
        SpintaxReading reading;
        std::set<std::string> texts;
    };
    // S cases must parse strictly and leave no notes; L cases must also fail the strict reading,
    // which the loop checks.
    const auto S = SpintaxReading::Strict;
    const auto L = SpintaxReading::Lenient;
    // Sets hold distinct texts rather than choices: "{a|{a|b}}" has three choices but two texts,
    // and "{a|ab}{b|}" spells "ab" in two ways. A backslash before a character that is not special
    // stays in the text, as the weight case "\3::x" shows, and "x::y" is not a weight, so it stays
    // text.
    const Case cases[] = {
        // Simple and nested choices, escapes.
        {"{a|b|c}", S, {"a", "b", "c"}},
        {"{a|{b|c}}", S, {"a", "b", "c"}},
        {"\\{a|b\\}", S, {"{a|b}"}},
        {"\\\\{a|b}", S, {"\\a", "\\b"}},
        {"{a\\|b|c}", S, {"a|b", "c"}},
        {"\\{test}", L, {"{test}"}},
        // Distinct texts, not choices.
        {"{a|{a|b}}", S, {"a", "b"}},
        {"{quick|fast} {1{a|b}|2}",
         S,
         {"quick 1a", "quick 1b", "quick 2", "fast 1a", "fast 1b", "fast 2"}},
        {"{a|a}", S, {"a"}},
        {"no groups at all", S, {"no groups at all"}},
        {"{|x}", S, {"", "x"}},
        {"{a|ab}{b|}", S, {"ab", "a", "abb"}},
        // Lenient: what closes nothing, or is never closed, is text.
        {"a}b|c", L, {"a}b|c"}},
        {"{a|b} {open|", L, {"a {open|", "b {open|"}},
        {"{x|{a|b}", L, {"{x|a", "{x|b"}},
        {"[a|b}", L, {"[a|b}"}},
        {"{a]|b}", L, {"a]", "b"}},
        // Weights and literal colons.
        {"{3::often|rare}", S, {"often", "rare"}},
        {"{0.5::half|1::one|x::y}", S, {"half", "one", "x::y"}},
        {"{a\\:\\:b|c} 10::30", S, {"a::b 10::30", "c 10::30"}},
        {"{\\3::x|y}", S, {"\\3::x", "y"}},
        {"{0::never|x}", L, {"0::never", "x"}},
        // Permutations, with a separator, nested both ways, and plain brackets.
        {"[a|b|c]", S, {"abc", "acb", "bac", "bca", "cab", "cba"}},
        {"[+, +a|b|c]", S, {"a, b, c", "a, c, b", "b, a, c", "b, c, a", "c, a, b", "c, b, a"}},
        {"[a|a|b]", S, {"aab", "aba", "baa"}},
        {"[{x|y}|z]", S, {"xz", "yz", "zx", "zy"}},
        {"{[a|b]|c}", S, {"ab", "ba", "c"}},
        {"[+\\+ +1|2]", S, {"1+ 2", "2+ 1"}},
        {"[+1|-1]", S, {"+1-1", "-1+1"}},
        {"see [1] and [{a|b}]", S, {"see [1] and [a]", "see [1] and [b]"}},
        {"[+ and +x]", S, {"x"}},
        {"[|a||{|}|b]", S, {"ab", "ba"}},
        {"[+,+|a]", S, {",a", "a,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SpintaxError error;
        std::vector<SpintaxNote> notes;
        const auto s = Spintax::Parse(c.text, c.reading, &error, &notes);
        ASSERT_TRUE(s) << error.Text();
        // 3000 spins must meet every expected text and nothing else.
        EXPECT_EQ(Sample(*s, 3000), c.texts);
        const auto listed = Enumerate(*s);
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), c.texts);
        // The set comparison alone would hide a text listed twice; the size comparison catches it.
        EXPECT_EQ(listed.size(), c.texts.size()) << "a text was listed twice";
        const auto count = s->CountDistinct();
        EXPECT_TRUE(count.exact);
        // Every case is small enough for the count to be exact and to equal the number of distinct
        // texts.
        EXPECT_EQ(count.Text(), std::to_string(c.texts.size()));
        if (c.reading == S) {
            EXPECT_TRUE(notes.empty()) << Join(notes);
        } else {
            // A lenient case is only useful if it holds text the strict reading refuses.
            EXPECT_FALSE(Spintax::Parse(c.text)) << "strict reading accepts it";
        }
    }
}

TEST(SpintaxSyntax, StrictFaultsNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Lines and columns count from one: in the first case the escaped brace is text, so the lone
    // "}" at column 7 is the fault.
    const Case cases[] = {
        {"\\{test}", "line 1, column 7: '}' without an opening '{'"},
        {"a\nb]", "line 2, column 2: ']' without an opening '['"},
        {"x [a|b", "line 1, column 3: '[' is never closed"},
        {"{a|[b}", "line 1, column 6: '}' where the '[' at line 1, column 4 is still open"},
        {"[a|{b]", "line 1, column 6: ']' where the '{' at line 1, column 4 is still open"},
        {"{0::a|b}", "line 1, column 2: the weight 0 is not above 0"},
        {"{a|2000000000::b}", "line 1, column 4: the weight 2000000000 is not above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SpintaxError error;
        EXPECT_FALSE(Spintax::Parse(c.text, &error));
        // Only the start of the message is fixed; rfind at 0 allows more text after it.
        EXPECT_EQ(error.Text().rfind(c.error, 0), 0u) << error.Text();
    }
}

TEST(SpintaxSyntax, LenientReadingNotesWhatItTookAsText) {
    std::vector<SpintaxNote> notes;
    SpintaxError error;
    // The lenient reading turns each fault into a note in order of position and reads that
    // character as text, while the group on the first line still parses.
    const auto s =
        Spintax::Parse("ok {a|b}}\n{x|0::y] [z\r\n{end", SpintaxReading::Lenient, &error, &notes);
    ASSERT_TRUE(s);
    EXPECT_EQ(Join(notes),
              "line 1, column 9: '}' closes nothing: read as text\n"
              "line 2, column 1: '{' is never closed: read as text\n"
              "line 2, column 4: the weight 0 is out of range: read as text\n"
              "line 2, column 8: ']' closes nothing: read as text\n"
              "line 2, column 10: '[' is never closed: read as text\n"
              "line 3, column 1: '{' is never closed: read as text\n");
    // FirstText takes the first option of the one real group and keeps everything after it, the CR
    // LF included, as written.
    EXPECT_EQ(s->FirstText(), "ok a}\n{x|0::y] [z\r\n{end");
    // One group with two options gives two texts.
    EXPECT_EQ(s->CountDistinct().Text(), "2");
    // Only nesting beyond the bound fails a lenient reading.
    std::string deep(Spintax::kMaxDepth + 1, '{');
    EXPECT_FALSE(Spintax::Parse(deep, SpintaxReading::Lenient, &error, &notes));
    EXPECT_NE(error.message.find("nested more than"), std::string::npos);
}

TEST(SpintaxSyntax, WeightsSetHowOftenAnOptionComes) {
    const auto s = Spintax::Parse("{3::often|rare|0.5::seldom}");
    ASSERT_TRUE(s);
    Random rng(11);
    std::map<std::string, int> seen;
    const int n = 45000;
    for (int k = 0; k < n; ++k)
        ++seen[s->Spin(rng)];
    // Shares 3 : 1 : 0.5 of 4.5, within a few standard deviations.
    EXPECT_NEAR(seen["often"] / double(n), 3 / 4.5, 0.01);
    EXPECT_NEAR(seen["rare"] / double(n), 1 / 4.5, 0.01);
    EXPECT_NEAR(seen["seldom"] / double(n), 0.5 / 4.5, 0.01);
    // A weighted group still takes exactly one draw per spin.
    EXPECT_EQ(rng.Draws(), static_cast<std::uint64_t>(n));
    // Without weights the pick is the one it always was: the first text of a seed stays.
    const auto plain = Spintax::Parse("{a|b|c|d}{e|f}");
    const auto ones = Spintax::Parse("{1::a|b|1::c|d}{e|1::f}");
    // Weights of 1 equal the default, so both parses must spin the same texts from the same seed;
    // weights written as 1 do not change how a pick uses its draw.
    Random x(5), y(5);
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(plain->Spin(x), ones->Spin(y));
}

TEST(SpintaxSyntax, PermutationsGiveEveryOrderEvenly) {
    const auto s = Spintax::Parse("[+, +a|b|c]");
    ASSERT_TRUE(s);
    Random rng(2);
    std::map<std::string, int> seen;
    const int n = 30000;
    for (int k = 0; k < n; ++k)
        ++seen[s->Spin(rng)];
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [text, times] : seen)
        EXPECT_NEAR(times / double(n), 1 / 6.0, 0.015) << text;
    // n - 1 draws per permutation of n options.
    EXPECT_EQ(rng.Draws(), static_cast<std::uint64_t>(2 * n));
    // FirstText keeps the written order and puts the separator between options.
    EXPECT_EQ(s->FirstText(), "a, b, c");
    // n! orders, fewer when options are alike.
    EXPECT_EQ(Spintax::Parse("[a|b|c|d|e|f|g|h|i|j|k|l]")->Combinations().ToString(), "479001600");
    // Alike options cut the orders to 5! / (2! · 2!) = 120 / 4 = 30, and the distinct count
    // agrees.
    EXPECT_EQ(Spintax::Parse("[a|a|b|b|c]")->Combinations().ToString(), "30");
    EXPECT_EQ(Spintax::Parse("[a|a|b|b|c]")->CountDistinct().Text(), "30");
}

TEST(SpintaxSyntax, ListingIsStableAndInWrittenOrder) {
    const auto s = Spintax::Parse("{a|b} {c|d}[x|y]");
    // The listing works like an odometer: the last group, here the permutation, varies fastest,
    // and orders come in the sequence of their written options.
    EXPECT_EQ(Enumerate(*s), (std::vector<std::string>{"a cxy", "a cyx", "a dxy", "a dyx", "b cxy",
                                                       "b cyx", "b dxy", "b dyx"}));
    const auto twice = Spintax::Parse("{b|a|b}");
    // A repeated option is listed once, at its first place.
    EXPECT_EQ(Enumerate(*twice), (std::vector<std::string>{"b", "a"}));
}

TEST(SpintaxSyntax, EscapedTextReadsBackInBothReadings) {
    // Every special character appears, alone and in runs, so the escaping must cover each one.
    const std::string text = "[x] a::b ::: {odd} | text \\ with \\{ all }{| ] [+,+";
    for (auto reading : {SpintaxReading::Strict, SpintaxReading::Lenient}) {
        std::vector<SpintaxNote> notes;
        // No error object is passed, since the parse must succeed in both readings.
        const auto s = Spintax::Parse(SpintaxEscape(text), reading, nullptr, &notes);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->FirstText(), text);
        // No groups means every bracket and bar was read as text.
        EXPECT_EQ(s->GroupCount(), 0u);
        EXPECT_TRUE(notes.empty());
    }
    // An option that looks like a weight stays text once escaped.
    const auto s = Spintax::Parse("{" + SpintaxEscape("10::30") + "|x}");
    EXPECT_EQ(Sample(*s, 200), (std::set<std::string>{"10::30", "x"}));
}
