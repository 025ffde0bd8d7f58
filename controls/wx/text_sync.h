#pragma once
// Keeps a wxTextCtrl and a model text box in step. The model holds
// multi-line text with CR LF line ends; the widget holds LF. A model change
// is shown when the model's text differs from what was last shown; a user
// edit goes back into the model with CR LF restored.

#include <wx/textctrl.h>

#include <string>

#include "common/text.h"
#include "controls/controls.h"

namespace vm::views {

class TextSync {
  public:
    // Binds the widget's edits to box; multi-line boxes keep CR LF line ends in the model.
    TextSync(wxTextCtrl* widget, controls::TextBox& box);
    // Shows the model's text, enabled state and tool tip when they changed.
    void Sync();

  private:
    wxTextCtrl* widget_;
    controls::TextBox& box_;
    std::string shown_;
    int focus_ = 0;
    bool first_ = true;
};

using text::ToCrLf;
using text::ToLf;

}  // namespace vm::views
