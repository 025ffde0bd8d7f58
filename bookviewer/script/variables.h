#pragma once
// User variables: the naming rules for storing and the reserved words.

#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/runtime/project_context.h"

namespace bv::script {

// The 56 reserved words: the built-in and escape variable names and six more.
const std::vector<std::string_view>& ReservedWords();

// True when name is one of the reserved words (exact comparison).
bool IsReservedWord(std::string_view name);

// Why name cannot hold a user variable in this book, or "" when it can.
std::string CheckVariableName(const ProjectContext& context, std::string_view name);

// Stores value under name after the naming rules; returns "" or the refusal
// text (the table is then unchanged).
std::string SetVariable(ProjectContext& context, std::string_view name, std::string value);

}  // namespace bv::script
