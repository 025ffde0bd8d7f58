#pragma once
// Names widgets in the accessibility tree where the toolkit gives them no
// name of their own (an image-only button, a list, a drawn panel).

#include <string>

class wxWindow;

namespace vm::views {

// Sets the accessible name (and, when not empty, the description) of a
// widget and of the native control inside it (a list inside its scrolled window).
void SetAccessibleName(wxWindow* w, const std::string& name, const std::string& description = {});

}  // namespace vm::views
