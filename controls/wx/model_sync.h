#pragma once
// Mirrors window-model controls into wx widgets and user edits back into the
// model. Multi-line model texts keep CR LF line ends; widgets show LF.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/wx/text_sync.h"

namespace vm::views {

// A set of widget-to-control bindings refreshed together.
class ModelSync {
  public:
    // Binds a text widget to a text box (edits go into the model at once).
    void Text(wxTextCtrl* w, controls::TextBox& box);
    // Binds a check box widget to a check box.
    void Check(wxCheckBox* w, controls::CheckBox& box);
    // Binds a choice widget to a drop-down list (entries and selection).
    void Choice(wxChoice* w, controls::ComboBox& box);
    // Binds a gauge to a progress bar.
    void Gauge(wxGauge* w, controls::ProgressBar& bar);
    // Shows the model's current state in every bound widget.
    void Refresh();

  private:
    std::vector<std::function<void()>> refreshers_;
};

// A wx string from UTF-8.
inline wxString Wx(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}
// UTF-8 from a wx string.
inline std::string Utf8(const wxString& s) {
    return std::string(s.utf8_str());
}

}  // namespace vm::views
