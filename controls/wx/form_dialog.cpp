/*
 * Builds a resizable modal dialog around one vertical sizer that holds a bold banner, a two-column
 * label and field grid, and a right-aligned button row. Text rows are bound through sync. Each
 * command button runs its handler and then AfterEvent. AfterEvent refreshes every binding, calls
 * onRefresh and ends the dialog with wxID_OK once isClosed reports true. ShowWrapped remembers the
 * caption each label shows, so repeating a caption costs nothing.
 */
#include "controls/wx/form_dialog.h"

#include <wx/font.h>

#include <algorithm>

#include "controls/wx/accessible.h"

namespace vm::views {

FormDialog::FormDialog(wxWindow* parent, const std::string& caption, const std::string& banner)
    : wxDialog(parent, wxID_ANY, Wx(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    main = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, Wx(banner));
    wxFont f = title->GetFont();
    f.SetPointSize(f.GetPointSize() + 5);
    f.SetWeight(wxFONTWEIGHT_BOLD);
    title->SetFont(f);
    main->Add(title, 0, wxALL, 12);
    // Two columns with 8 px between rows and 10 px between columns; column 1, the fields, takes
    // all spare width.
    fields = new wxFlexGridSizer(2, 8, 10);
    fields->AddGrowableCol(1, 1);
    main->Add(fields, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);
    buttons = new wxBoxSizer(wxHORIZONTAL);
    main->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 12);
    SetSizer(main);
    // Closing from the title bar ends the modal loop as a cancel instead of going through the
    // default close handling.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
}

wxTextCtrl* FormDialog::AddTextRow(const std::string& label, controls::TextBox& box,
                                   wxWindow* parent, wxFlexGridSizer* grid) {
    if (!parent) parent = this;
    if (!grid) grid = fields;
    grid->Add(new wxStaticText(parent, wxID_ANY, Wx(label)), 0, wxALIGN_CENTER_VERTICAL);
    auto* t = new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition,
                             box.multiLine ? wxSize(420, 90) : wxSize(320, -1),
                             box.multiLine ? wxTE_MULTILINE : 0);
    grid->Add(t, 1, wxEXPAND);
    // The box is named with its label, so a screen reader says what it is for.
    SetAccessibleName(t, label.substr(0, label.find_last_not_of(' ') + 1));
    sync.Text(t, box);
    return t;
}

wxButton* FormDialog::AddCommand(const std::string& caption, std::function<void()> handler,
                                 wxWindow* parent, wxSizer* sizer) {
    if (!parent) parent = this;
    if (!sizer) sizer = buttons;
    auto* b = new wxButton(parent, wxID_ANY, Wx(caption));
    // The handler runs before AfterEvent, so whatever it changes in the model is shown after the
    // same click.
    b->Bind(wxEVT_BUTTON, [this, handler = std::move(handler)](wxCommandEvent&) {
        handler();
        AfterEvent();
    });
    sizer->Add(b, 0, wxLEFT, 8);
    return b;
}

void FormDialog::AfterEvent() {
    sync.Refresh();
    if (onRefresh) onRefresh();
    // Both checks guard the call: isClosed may be unset, and EndModal is called only while the
    // dialog runs modally.
    if (isClosed && isClosed() && IsModal()) EndModal(wxID_OK);
}

void FormDialog::ShowWrapped(wxStaticText* text, const std::string& caption) {
    const auto it = wrapped_.find(text);
    // Returning early skips Wrap and relayout when a refresh passes the caption already shown.
    if (it != wrapped_.end() && it->second == caption) return;
    wrapped_[text] = caption;
    text->SetLabel(Wx(caption));
    text->Wrap(460);
    Layout();
    const wxSize need = main->ComputeFittingWindowSize(this);
    const wxSize now = GetSize();
    // The dialog only grows: each side becomes the larger of the fitting size and the current
    // size, so a shorter caption never shrinks it.
    if (need.y > now.y || need.x > now.x)
        SetSize(std::max(need.x, now.x), std::max(need.y, now.y));
    // A second Layout places the rows within the new size.
    Layout();
}

}  // namespace vm::views
