/*
 * Tests permissive number recognition, half-to-even rounding, and count parsing, which rounds a
 * number and then checks it against an inclusive range.
 */
#include "common/numeric.h"

#include <gtest/gtest.h>

using namespace vm::numeric;

TEST(Numeric, PermissiveTest) {
    struct Case {
        const char* text;
        bool numeric;
    };
    // Accepted: a sign, a missing integer or fraction part, an exponent marked e, E or d, and
    // blanks around the text. Rejected: an exponent without digits, a second dot or sign, a blank
    // or % inside the number.
    const Case cases[] = {
        {"1999", true}, {"-5", true},   {"+3.", true},  {"-.5", true},    {"1e5", true},
        {"1E-5", true}, {"2d3", true},  {" 42 ", true}, {"3.14", true},   {"", false},
        {".", false},   {"e5", false},  {"1e", false},  {"1.2.3", false}, {"abc1d", false},
        {"50%", false}, {"--1", false}, {"1 2", false}, {"+", false},     {"1e+", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumeric(c.text), c.numeric) << c.text;
}

TEST(Numeric, RoundsHalvesToEven) {
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    // Only an exact tie goes to the even neighbour. Anything above the half rounds up.
    EXPECT_EQ(RoundHalfEven(2.5000001), 3);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
    EXPECT_EQ(RoundHalfEven(-1.5), -2);
    EXPECT_EQ(RoundHalfEven(99.4), 99);
}

TEST(Numeric, CountsAreRoundedAndRangeChecked) {
    EXPECT_EQ(ParseCount("2.5", 1, 32767), 2);
    EXPECT_EQ(ParseCount("3.5", 1, 32767), 4);
    EXPECT_EQ(ParseCount("32767", 1, 32767), 32767);
    EXPECT_FALSE(ParseCount("32768", 1, 32767));
    // 0.4 rounds to 0, which is below the minimum of 1, so it is rejected like 32768 above the
    // maximum.
    EXPECT_FALSE(ParseCount("0.4", 1, 32767));
    EXPECT_FALSE(ParseCount("ten", 1, 32767));
    EXPECT_FALSE(ParseCount("1e400", 1, 32767));
}
