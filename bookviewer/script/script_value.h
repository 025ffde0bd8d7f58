#pragma once
// One evaluated command argument and one parsed command.

#include <cstdint>
#include <string>
#include <vector>

namespace bv::script {

// An evaluated argument: nothing, a 32-bit number, a text, or an error.
struct ScriptValue {
    static constexpr std::int32_t kEmpty = 0;      // kind of an empty argument
    static constexpr std::int32_t kNumber = 1000;  // kind of a number
    static constexpr std::int32_t kText = 2000;    // kind of a text
    static constexpr std::int32_t kError = -1;     // kind of a failed evaluation

    std::int32_t kind = kEmpty;  // one of the kinds above
    std::int32_t number = 0;     // the value when kind is kNumber
    std::string text;            // the value when kind is kText
    std::string error;           // the message when kind is kError

    // A number value.
    static ScriptValue Number(std::int32_t n);
    // A text value.
    static ScriptValue Text(std::string s);
    // An error value with its message.
    static ScriptValue Error(std::string message);

    // The text of a text, the decimal form of a number, otherwise "".
    std::string AsText() const;
    // The value of a number, otherwise 0.
    std::int32_t AsNumber() const { return kind == kNumber ? number : 0; }
    // True only for a number that is not 0.
    bool AsFlag() const { return kind == kNumber && number != 0; }
};

// The text of a yes/no result: "1" or "0".
inline std::string YesNo(bool b) {
    return b ? "1" : "0";
}

// A command parsed from its text: name, evaluated arguments and the text itself.
struct CommandCall {
    std::string name;                 // text before the opening parenthesis, as written
    std::vector<ScriptValue> values;  // at most ten evaluated arguments, in order
    std::string text;                 // the command text (trimmed), for messages
};

}  // namespace bv::script
