/*
 * Decides which names may hold a user variable and stores values under them. ReservedWords builds
 * its list once from the built-in variable names, the two escape names and six literal words, and
 * IsReservedWord searches that list. CheckVariableName applies its rules in a fixed order: empty
 * name, allowed characters, leading digit, reserved word, then constant of the book. SetVariable
 * adds the size bound and writes into the context's variable table only when every check passes.
 */
#include "bookviewer/script/variables.h"

#include <algorithm>

#include "bookviewer/script/expander.h"

namespace bv::script {

const std::vector<std::string_view>& ReservedWords() {
    // The lambda runs only on the first call, because the vector is a function-local static; later
    // calls return the same vector.
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> w = BuiltinVariableNames();
        w.push_back(kEscapeOpenName);
        w.push_back(kEscapeCloseName);
        for (std::string_view extra : {"True", "False", "Yes", "No", "Null", "Empty"})
            w.push_back(extra);
        return w;
    }();
    return words;
}

bool IsReservedWord(std::string_view name) {
    const auto& w = ReservedWords();
    // The comparison is exact and case-sensitive, so "True" is reserved but "true" is not.
    return std::find(w.begin(), w.end(), name) != w.end();
}

std::string CheckVariableName(const ProjectContext& context, std::string_view name) {
    const std::string n(name);
    if (name.empty()) return "A variable name must not be empty.";
    for (char c : name) {
        // Only ASCII letters and digits pass; an underscore, a space or any byte of a UTF-8
        // character is refused.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok)
            return "The variable name '" + n +
                   "' may hold only the letters A to Z and a to z and the digits 0 to 9.";
    }
    // This runs after the character loop, so "9x" gets the digit message while "9-x" gets the
    // character message.
    if (name.front() >= '0' && name.front() <= '9')
        return "The variable name '" + n + "' must not start with a digit.";
    if (IsReservedWord(name)) return "'" + n + "' is a reserved word and cannot be a variable.";
    for (const auto& c : context.Constants)
        if (c.Name == name) return n + " is a constant of the book and cannot be changed.";
    return {};
}

std::string SetVariable(ProjectContext& context, std::string_view name, std::string value) {
    std::string refusal = CheckVariableName(context, name);
    if (!refusal.empty()) return refusal;
    // The bound is inclusive: a value of exactly kMaxVariableSize bytes is still stored.
    if (value.size() > kMaxVariableSize)
        return "the value for " + std::string(name) + " is " + std::to_string(value.size()) +
               " bytes long; a variable holds at most " + std::to_string(kMaxVariableSize) +
               " bytes.";
    // Any earlier value under the same name is replaced.
    context.Variables[std::string(name)] = std::move(value);
    return {};
}

}  // namespace bv::script
