/*
 * Tests ParseCommand and EvaluateArgument. ParseCommand splits a command text into a name and at
 * most ten evaluated arguments; EvaluateArgument turns one argument text into a text, number,
 * empty or error value. Both take a variable expander, FakeExpand or nullptr, and an
 * ExpressionEvaluator for unquoted arguments. Failures come back as ok false with an error text
 * rather than a thrown exception.
 */
#include "bookviewer/script/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bv::script {
namespace {

// Expands "[x]" to "5" and "[t]" to "tee", nothing else (the real expander
// has its own tests).
std::string FakeExpand(const std::string& s) {
    // Each pair is replaced until none is left. The loop ends because neither replacement contains
    // a bracket that could recreate its own pattern.
    std::string r = s;
    for (auto [from, to] : {std::pair{"[x]", "5"}, std::pair{"[t]", "tee"}})
        for (std::size_t p; (p = r.find(from)) != std::string::npos;)
            r.replace(p, std::string(from).size(), to);
    return r;
}

struct ParseCase {
    const char* text;
    const char* name;
    // Compared through AsText, so a number argument is checked by its printed form, for example 1
    // + 2 as "3".
    std::vector<std::string> texts;  // AsText of each argument
};

TEST(ParseCommand, CutsNameAndArguments) {
    // These cases show several rules. Parentheses are optional, and a trailing comma adds no empty
    // argument. Commas inside quotes stay in the text, and blanks around arguments are dropped.
    // Quoted text is expanded, while @-quoted text is not. A doubled quote stays two quotes, a
    // leading "!!" stays part of the name, and ten arguments are accepted.
    const ParseCase cases[] = {
        {"Beep", "Beep", {}},
        {"Beep()", "Beep", {}},
        {"Set('a',)", "Set", {"a"}},  // trailing comma leaves one argument
        {"Set('a', 'x, y')", "Set", {"a", "x, y"}},
        {"Set( 'a' , 1 + 2 )", "Set", {"a", "3"}},
        {"Set('a','[t] and [x]')", "Set", {"a", "tee and 5"}},
        {"Set('a',@'[t] stays')", "Set", {"a", "[t] stays"}},
        {"Set('a',[x]*2)", "Set", {"a", "10"}},
        {"Set('a','')", "Set", {"a", ""}},
        {"  !!Go('p.htm')  ", "!!Go", {"p.htm"}},
        {"Set('a','it''s')", "Set", {"a", "it''s"}},
        {"If(1,2,3,4,5,6,7,8,9,10)", "If", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    ExpressionEvaluator ev;
    for (const auto& c : cases) {
        const ParseResult r = ParseCommand(c.text, FakeExpand, ev);
        ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
        EXPECT_EQ(r.call.name, c.name) << c.text;
        ASSERT_EQ(r.call.values.size(), c.texts.size()) << c.text;
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(r.call.values[i].AsText(), c.texts[i]) << c.text << " #" << i;
    }
}

TEST(ParseCommand, ArgumentKinds) {
    ExpressionEvaluator ev;
    // A null expander is accepted when no argument needs expansion.
    const ParseResult r = ParseCommand("F('q', @'lit', -7, a0)", nullptr, ev);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.call.values.size(), 4u);
    EXPECT_EQ(r.call.values[0].kind, ScriptValue::kText);
    EXPECT_EQ(r.call.values[1].kind, ScriptValue::kText);
    EXPECT_EQ(r.call.values[2].kind, ScriptValue::kNumber);
    EXPECT_EQ(r.call.values[2].number, -7);
    EXPECT_EQ(r.call.values[3].number, 0);
    // AsFlag is true for a nonzero number and false for zero and for text; a text argument reads
    // as the number 0.
    EXPECT_TRUE(r.call.values[2].AsFlag());
    EXPECT_FALSE(r.call.values[3].AsFlag());
    EXPECT_FALSE(r.call.values[0].AsFlag());
    EXPECT_EQ(r.call.values[0].AsNumber(), 0);
}

TEST(ParseCommand, Failures) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"Set('a',1", "Syntax error: missing closing parenthesis in Set('a',1"},
        {"Set('a','b)", "Syntax error: a quote is not closed in Set('a','b"},
        {"If(1,2,3,4,5,6,7,8,9,10,11)",
         "Syntax error: more than 10 arguments in If(1,2,3,4,5,6,7,8,9,10,11"},
        {"Set(,a)", "An argument is empty."},
        {"Set('a',a b)", "Syntax error in expression."},  // blanks dropped: "ab"
        {"Set('a',1/0)", "Division by zero."},
        {"Set('a',1\\0)", "Remainder of a division by zero."},
        {"Set('a',rnd(0))", "The range of a random number must be positive."},
    };
    ExpressionEvaluator ev;
    for (const auto& c : cases) {
        const ParseResult r = ParseCommand(c.text, nullptr, ev);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.message) << c.text;
    }
}

TEST(ParseCommand, RefusesTextsLongerThanTheBuffer) {
    ExpressionEvaluator ev;
    // "Set('a','" is 9 bytes and "')" is 2, so 4085 x's make exactly 4096; the extra blank makes
    // 4097, which is refused.
    const std::string fits = "Set('a','" + std::string(4096 - 11, 'x') + "')";
    ASSERT_EQ(fits.size(), 4096u);
    EXPECT_TRUE(ParseCommand(fits, nullptr, ev).ok);
    const ParseResult r = ParseCommand(fits + " ", nullptr, ev);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("longer than 4096 bytes"), std::string::npos);
}

TEST(EvaluateArgument, QuotedLiteralAndExpression) {
    ExpressionEvaluator ev;
    // Blanks alone give kEmpty, but @'' gives an empty kText. An unclosed quote, with or without
    // @, gives kError.
    EXPECT_EQ(EvaluateArgument("   ", FakeExpand, ev).kind, ScriptValue::kEmpty);
    EXPECT_EQ(EvaluateArgument("'[x]'", FakeExpand, ev).text, "5");
    EXPECT_EQ(EvaluateArgument("@'[x]'", FakeExpand, ev).text, "[x]");
    EXPECT_EQ(EvaluateArgument("@''", FakeExpand, ev).kind, ScriptValue::kText);
    EXPECT_EQ(EvaluateArgument("@'", FakeExpand, ev).kind, ScriptValue::kError);
    EXPECT_EQ(EvaluateArgument("'", FakeExpand, ev).kind, ScriptValue::kError);
    // The unquoted text is expanded first ([x] becomes 5), then evaluated as the number 6, which
    // AsText prints as "6".
    const ScriptValue n = EvaluateArgument(" [x] + 1 ", FakeExpand, ev);
    EXPECT_EQ(n.kind, ScriptValue::kNumber);
    EXPECT_EQ(n.number, 6);
    EXPECT_EQ(n.AsText(), "6");
}

}  // namespace
}  // namespace bv::script
