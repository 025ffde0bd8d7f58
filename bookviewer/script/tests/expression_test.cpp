/*
 * Checks the 32-bit integer expression evaluator: a table of texts with their expected result
 * codes and values, the random function driven by a replaced draw source, the bounds on nesting
 * and token length, and the shape of the operator table that Match searches.
 */
#include "bookviewer/script/expression.h"

#include <gtest/gtest.h>

#include <string>

namespace bv::script {
namespace {

// The value is compared only when both the actual and the expected code are kEvalOk.
struct Case {
    const char* text;
    int code;
    std::int32_t value;
};

TEST(Expression, ValuesAndErrorsOfTheLanguage) {
    // Among the rules pinned here: a leading number is read and the rest ignored ("12abc" is 12,
    // "1E-5" is 1), a text without one is 0 unless nothing follows, literals beyond 32 bits clamp
    // while sums wrap, a missing closing parenthesis is tolerated, and division truncates toward
    // zero with the remainder taking the dividend's sign (-7\2 is -1, 7\-2 is 1).
    const Case cases[] = {
        // minus rules
        {"3-2", kEvalOk, 1},
        {"-2", kEvalOk, -2},
        {"0-(2)", kEvalOk, -2},
        {"2*-3", kEvalOk, -6},
        {"-(2)*3", kEvalOk, -6},
        {"2*-(3)", kEvalOk, -6},
        {" 1 - - 1 ", kEvalOk, 2},
        // leading-number rule
        {"1E-5", kEvalOk, 1},
        {"12abc", kEvalOk, 12},
        {"abc", kEvalSyntax, 0},
        {"a0", kEvalOk, 0},
        {"1.9", kEvalOk, 1},
        {"99999999999", kEvalOk, 2147483647},
        {"-99999999999", kEvalOk, -2147483647 - 1},
        // precedence and parentheses
        {"2+3*4", kEvalOk, 14},
        {"(2+3)*4", kEvalOk, 20},
        {"2*(3+4", kEvalOk, 14},
        {"7>3&2<1", kEvalOk, 0},
        {"7>3|2<1", kEvalOk, 1},
        {"1+1=2", kEvalOk, 1},
        {"3<=3", kEvalOk, 1},
        {"3>=4", kEvalOk, 0},
        {"3<>4", kEvalOk, 1},
        {"10-4-3", kEvalOk, 3},
        {"100/10/5", kEvalOk, 2},
        {"3(4)", kEvalSyntax, 0},
        {"3+", kEvalSyntax, 0},
        {"", kEvalSyntax, 0},
        {"()", kEvalSyntax, 0},
        {"2)", kEvalSyntax, 0},
        {"*3", kEvalSyntax, 0},
        // division and remainder
        {"7/2", kEvalOk, 3},
        {"-7/2", kEvalOk, -3},
        {"-7\\2", kEvalOk, -1},
        {"7\\-2", kEvalOk, 1},
        {"1/0", kEvalDivZero, 0},
        {"1\\0", kEvalRemZero, 0},
        {"-2147483647-1", kEvalOk, -2147483647 - 1},
        {"(-2147483647-1)/-1", kEvalOk, -2147483647 - 1},
        {"2147483647+1", kEvalOk, -2147483647 - 1},
        // prefix functions
        {"!5", kEvalOk, 0},
        {"!0", kEvalOk, 1},
        {"!5=0", kEvalOk, 1},
        {"abs-4", kEvalOk, 4},
        {"abs(2-9)*2", kEvalOk, 14},
        {"sgn(0)", kEvalOk, 1},
        {"sgn(-3)", kEvalOk, -1},
        {"rnd(0)", kEvalRandomRange, 0},
        {"rnd(-1)", kEvalRandomRange, 0},
        {"R(0)", kEvalRandomRange, 0},
    };
    // One evaluator serves every case, so state left by one call must not change the next result.
    ExpressionEvaluator ev;
    for (const Case& c : cases) {
        std::int32_t v = 0;
        const int code = ev.Evaluate(c.text, v);
        EXPECT_EQ(code, c.code) << c.text;
        if (code == kEvalOk && c.code == kEvalOk) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Expression, RandomCombinesThreeDrawsAndStaysInRange) {
    ExpressionEvaluator ev;
    int draws[] = {5, 1, 0};
    int next = 0;
    // The draw source cycles through the three values, replacing the evaluator's own generator.
    ev.draw15 = [&] { return draws[next++ % 3]; };
    // 5 + 1 * 32768 = 32773; modulo 101 = 49
    std::int32_t v = 0;
    ASSERT_EQ(ev.Evaluate("rnd(100)", v), kEvalOk);
    EXPECT_EQ(v, 32773 % 101);
    // Each rnd call takes exactly three draws.
    EXPECT_EQ(next, 3);
    // a third draw with bit 1 set gives a negative sum, which is negated
    draws[0] = 0;
    draws[1] = 0;
    draws[2] = 2;  // 2 * 2^30 wraps to the most negative value
    ASSERT_EQ(ev.Evaluate("rnd(2147483647)", v), kEvalOk);
    // Only the sign is checked: the wrapped sum must come out non-negative.
    EXPECT_GE(v, 0);

    // With the real draw source the result stays between 0 and the argument, both included.
    ExpressionEvaluator real;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(real.Evaluate("rnd(6)", v), kEvalOk);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 6);
    }
}

TEST(Expression, StacksAndTokensAreBounded) {
    ExpressionEvaluator ev;
    std::int32_t v = 0;
    // 300 opening parentheses exceed the nesting bound and give a syntax error rather than a
    // crash.
    EXPECT_EQ(ev.Evaluate(std::string(300, '('), v), kEvalSyntax);
    std::string longSum;
    for (int i = 0; i < 300; ++i)
        longSum += "1+(";
    EXPECT_EQ(ev.Evaluate(longSum + "1", v), kEvalSyntax);
    EXPECT_EQ(ev.Evaluate(std::string(300, '7'), v), kEvalSyntax);  // token too long
    // within the limits the same shapes work
    EXPECT_EQ(ev.Evaluate(std::string(100, '(') + "5", v), kEvalOk);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(ev.Evaluate(std::string(200, '7').substr(0, 9), v), kEvalOk);
}

TEST(Expression, TableGivesPrecedenceZeroOnlyToOpeningParenthesis) {
    int zeros = 0;
    bool closing = false;
    // Scans every table entry: the opening parenthesis must be the only entry of precedence zero,
    // and a closing parenthesis must be present.
    for (const auto& e : ExpressionEvaluator::Table()) {
        if (e.precedence == 0) {
            ++zeros;
            EXPECT_EQ(e.code, '(');
        }
        closing |= e.code == ')';
    }
    EXPECT_EQ(zeros, 1);
    EXPECT_TRUE(closing);
    // longer spellings are found before their one-character prefixes
    EXPECT_EQ(ExpressionEvaluator::Match("<=", 0)->code, 'L');
    EXPECT_EQ(ExpressionEvaluator::Match("<>", 0)->code, 'X');
    EXPECT_EQ(ExpressionEvaluator::Match("<1", 0)->code, '<');
}

}  // namespace
}  // namespace bv::script
