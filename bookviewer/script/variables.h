#pragma once
// User variables: the naming rules for storing and the reserved words.

#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"

namespace bv::script {

// The longest value a user variable may hold (16 MiB). A script that doubles
// a text in a loop meets this long before memory runs out.
inline constexpr std::size_t kMaxVariableSize = 16u * 1024 * 1024;
// How much one expansion may add to the text it expands (16 MiB): a text
// naming a large variable many times is refused instead of filling memory.
inline constexpr std::size_t kMaxExpansionGrowth = 16u * 1024 * 1024;

// The 56 reserved words: the built-in and escape variable names and six more.
const std::vector<std::string_view>& ReservedWords();

// True when name is one of the reserved words (exact comparison).
bool IsReservedWord(std::string_view name);

// Why name cannot hold a user variable in this book, or "" when it can.
std::string CheckVariableName(const ProjectContext& context, std::string_view name);

// Stores value under name after the naming rules and the size bound
// (kMaxVariableSize); returns "" or the refusal text (the table is then
// unchanged).
std::string SetVariable(ProjectContext& context, std::string_view name, std::string value);

}  // namespace bv::script
