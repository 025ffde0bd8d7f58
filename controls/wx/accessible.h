#pragma once
// Names widgets in the accessibility tree where the toolkit gives them no
// name of their own (an image-only button, a list, a drawn panel).

#include <string>

class wxWindow;

namespace vm::views {

// Sets the accessible name (and, when not empty, the description) of a
// widget and of the native control inside it (a list inside its scrolled window).
void SetAccessibleName(wxWindow* w, const std::string& name, const std::string& description = {});

// Ties a label to the control it names (a drop-down list, whose own name is
// its selected entry), so a screen reader reads the label with the control.
void SetAccessibleLabel(wxWindow* label, wxWindow* control);

}  // namespace vm::views
