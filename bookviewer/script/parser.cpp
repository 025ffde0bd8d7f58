/*
 * Splits one command text into a name and argument texts, then turns each argument into a value: a
 * quoted text after variable expansion, a literal text as written, or a 32-bit integer from the
 * expression evaluator. ParseCommand does the splitting and then calls EvaluateArgument for each
 * piece in order, stopping at the first failure.
 */
#include "bookviewer/script/parser.h"

#include <cctype>

#include "bookviewer/script/language.h"

namespace bv::script {

namespace {

bool IsWhite(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && IsWhite(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string Expanded(const ExpandFunction& expand, std::string s) {
    return expand ? expand(s) : s;
}

std::string SyntaxMessage(std::string_view what, std::string_view commandText) {
    std::string m = "Syntax error: ";
    m += what;
    m += " in ";
    m += commandText;
    return m;
}

}  // namespace

ScriptValue EvaluateArgument(std::string_view text, const ExpandFunction& expand,
                             ExpressionEvaluator& evaluator) {
    const std::string_view t = TrimView(text);
    if (t.empty()) return {};
    // The quotes are removed before expansion, so 'Hi [Name]' becomes the expansion of Hi [Name].
    // A lone quote is too short to match and goes to the expression path.
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'')
        return ScriptValue::Text(Expanded(expand, std::string(t.substr(1, t.size() - 2))));
    // The literal form drops the marker and both quotes and is never expanded, so @'[x]' stays
    // [x].
    if (t.size() >= 3 && t[0] == lang::kLiteralMarker && t[1] == '\'' && t.back() == '\'')
        return ScriptValue::Text(std::string(t.substr(2, t.size() - 3)));
    // Anything else is expanded first, so a variable may supply all or part of the expression.
    const std::string expr = Expanded(expand, std::string(t));
    std::int32_t v = 0;
    const int rc = evaluator.Evaluate(expr, v);
    if (rc != kEvalOk) return ScriptValue::Error(EvalMessage(rc));
    return ScriptValue::Number(v);
}

ParseResult ParseCommand(std::string_view input, const ExpandFunction& expand,
                         ExpressionEvaluator& evaluator) {
    ParseResult r;
    // The limit applies to the raw input before trimming, so surrounding blanks count against it.
    if (input.size() > lang::kMaxCommandBytes) {
        r.error = "The command is longer than " + std::to_string(lang::kMaxCommandBytes) +
                  " bytes: " + std::string(input.substr(0, 60)) + "...";
        return r;
    }
    const std::string_view text = TrimView(input);
    r.call.text = std::string(text);

    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) {
        r.call.name = std::string(text);
        r.ok = true;
        return r;
    }
    if (text.back() != ')') {
        r.error = SyntaxMessage("missing closing parenthesis", text);
        return r;
    }
    // Everything between the first '(' and the final ')': for Message('Hi', 2), open is 7 and the
    // size 16, giving the 7 bytes 'Hi', 2.
    const std::string_view body = text.substr(open + 1, text.size() - open - 2);
    const std::string_view shown = text.substr(0, text.size() - 1);

    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    for (char c : body) {
        if (c == '\'') {
            inQuotes = !inQuotes;
            current.push_back(c);
        } else if (c == ',' && !inQuotes) {
            args.push_back(std::move(current));
            current.clear();
            // The check runs at each comma, so the tenth comma ends the parse: ten arguments pass,
            // an eleventh fails.
            if (args.size() >= lang::kMaxArguments) {
                r.error = SyntaxMessage("more than 10 arguments", shown);
                return r;
            }
        } else if (c == ' ' && !inQuotes) {
            // blanks outside quotes are dropped
        } else {
            current.push_back(c);
        }
    }
    if (inQuotes) {
        r.error = SyntaxMessage("a quote is not closed", shown);
        return r;
    }
    // A trailing empty piece is not kept, so f() has no arguments and f(1,) has one. An empty
    // piece before a comma, as in f(,1), is kept and later rejected as empty.
    if (!current.empty()) args.push_back(std::move(current));

    r.call.name = std::string(text.substr(0, open));
    // Arguments are evaluated only after the whole text has been split, so a syntax error is
    // reported before any expansion runs.
    for (const auto& a : args) {
        ScriptValue v = EvaluateArgument(a, expand, evaluator);
        if (v.kind == ScriptValue::kError) {
            r.error = v.error;
            return r;
        }
        if (v.kind == ScriptValue::kEmpty) {
            r.error = std::string(kEmptyArgumentMessage);
            return r;
        }
        r.call.values.push_back(std::move(v));
    }
    r.ok = true;
    return r;
}

}  // namespace bv::script
