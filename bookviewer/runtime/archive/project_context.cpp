/*
 * Implements the few lookups the loaded book needs. The thirteen toolbar flags are reached by
 * index through one table of member pointers. Pages and constants are found by a linear,
 * exact-match search over the vectors in file order. The process-wide context is a function-local
 * static, so it is built on the first call.
 */
#include "bookviewer/runtime/archive/project_context.h"

namespace bv {

namespace {

// Pointer to each toolbar flag by index, so both accessors share one table.
int32_t BookSettings::*const kToolbarButtons[13] = {
    &BookSettings::ToolbarButton0,  &BookSettings::ToolbarButton1,  &BookSettings::ToolbarButton2,
    &BookSettings::ToolbarButton3,  &BookSettings::ToolbarButton4,  &BookSettings::ToolbarButton5,
    &BookSettings::ToolbarButton6,  &BookSettings::ToolbarButton7,  &BookSettings::ToolbarButton8,
    &BookSettings::ToolbarButton9,  &BookSettings::ToolbarButton10, &BookSettings::ToolbarButton11,
    &BookSettings::ToolbarButton12,
};

}  // namespace

// The range check comes first because the table has exactly 13 entries; index 13, for example,
// returns 0 instead of reading past the table.
int32_t BookSettings::ToolbarButton(int index) const {
    if (index < 0 || index >= 13) return 0;
    return this->*kToolbarButtons[index];
}

void BookSettings::SetToolbarButton(int index, int32_t value) {
    if (index < 0 || index >= 13) return;
    this->*kToolbarButtons[index] = value;
}

// The first match wins, so if two records share a name the lower index is returned.
int ProjectContext::FindPage(const std::string& name) const {
    for (std::size_t i = 0; i < Pages.size(); ++i) {
        if (Pages[i].FileName == name) return static_cast<int>(i);
    }
    return -1;
}

// The pointer refers into Constants and becomes invalid if that vector later reallocates.
const BookConstant* ProjectContext::FindConstant(const std::string& name) const {
    for (const BookConstant& c : Constants) {
        if (c.Name == name) return &c;
    }
    return nullptr;
}

ProjectContext& TheProjectContext() {
    static ProjectContext context;
    return context;
}

}  // namespace bv
