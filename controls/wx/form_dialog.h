#pragma once
// The common frame of the output windows' views: a modal dialog with a
// banner, rows of labelled fields and a row of command buttons. After every
// forwarded event the model's state is shown again and a closed model ends
// the dialog.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <functional>
#include <map>
#include <string>

#include "controls/wx/model_sync.h"

namespace vm::views {

class FormDialog : public wxDialog {
  public:
    // A dialog with the given caption and banner text.
    FormDialog(wxWindow* parent, const std::string& caption, const std::string& banner);

    // Adds a row "label  [text box]" to grid (the fields area when null) and
    // binds it; the box is named with the label in the accessibility tree.
    wxTextCtrl* AddTextRow(const std::string& label, controls::TextBox& box,
                           wxWindow* parent = nullptr, wxFlexGridSizer* grid = nullptr);
    // Adds a command button that runs handler and then AfterEvent.
    wxButton* AddCommand(const std::string& caption, std::function<void()> handler,
                         wxWindow* parent = nullptr, wxSizer* sizer = nullptr);
    // Shows the model's state; ends the dialog when isClosed says so.
    void AfterEvent();
    // Shows caption in text, wrapped to the dialog's text width, and makes the
    // dialog taller when the wrapped lines need more room than it has (its
    // rows would overlap otherwise). Nothing happens when caption is already shown.
    void ShowWrapped(wxStaticText* text, const std::string& caption);

    ModelSync sync;                     // the bindings of this dialog
    std::function<bool()> isClosed;     // whether the model has closed the window
    std::function<void()> onRefresh;    // extra state to show after each event
    wxBoxSizer* main = nullptr;         // the dialog's vertical sizer
    wxFlexGridSizer* fields = nullptr;  // label / field grid
    wxBoxSizer* buttons = nullptr;      // the command row

  private:
    std::map<wxStaticText*, std::string> wrapped_;  // caption shown by each wrapped text
};

}  // namespace vm::views
