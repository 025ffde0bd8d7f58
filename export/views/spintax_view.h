#pragma once
// The wx view of the spintax export window: runs it modally over parent, on
// a model the caller made (and loads it first).

class wxWindow;

namespace vm::exporter {
class frmSpintax;
}

namespace vm::exporter::views {

// Shows frmSpintax modally until the model closes or the user closes the window.
void ShowSpintaxWindow(wxWindow* parent, frmSpintax& model);

}  // namespace vm::exporter::views
