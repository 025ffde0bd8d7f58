/*
 * Builds tagged argument values: each factory sets the kind and its one matching field, leaving
 * the rest at defaults; AsText gives decimal for numbers and "" otherwise.
 */
#include "bookviewer/script/script_value.h"

namespace bv::script {

ScriptValue ScriptValue::Number(std::int32_t n) {
    ScriptValue v;
    v.kind = kNumber;
    v.number = n;
    return v;
}

ScriptValue ScriptValue::Text(std::string s) {
    ScriptValue v;
    v.kind = kText;
    v.text = std::move(s);
    return v;
}

ScriptValue ScriptValue::Error(std::string message) {
    ScriptValue v;
    v.kind = kError;
    v.error = std::move(message);
    return v;
}

std::string ScriptValue::AsText() const {
    if (kind == kText) return text;
    if (kind == kNumber) return std::to_string(number);
    return {};
}

}  // namespace bv::script
