#pragma once
// Cutting one command text into its name and arguments, and evaluating each
// argument as a quoted text, a literal text or an integer expression.

#include <functional>
#include <string>
#include <string_view>

#include "bookviewer/script/expression.h"
#include "bookviewer/script/script_value.h"

namespace bv::script {

// Replaces variable references (normal delimiters) in a text; identity when empty.
using ExpandFunction = std::function<std::string(const std::string&)>;

// The outcome of ParseCommand: the call, or the message of the first failure.
struct ParseResult {
    bool ok = false;    // true when call is valid
    CommandCall call;   // the parsed command
    std::string error;  // the message when ok is false
};

// Evaluates one argument text: '' quoted (expanded), @'' literal, or an expression.
ScriptValue EvaluateArgument(std::string_view text, const ExpandFunction& expand,
                             ExpressionEvaluator& evaluator);

// Parses a command text "Name(arg, ...)" of at most 4096 bytes into a CommandCall.
ParseResult ParseCommand(std::string_view text, const ExpandFunction& expand,
                         ExpressionEvaluator& evaluator);

// The message of an argument that is empty.
inline constexpr std::string_view kEmptyArgumentMessage = "An argument is empty.";

}  // namespace bv::script
