/*
 * Binds one text widget to a TextBox. User edits are stored in the model and in shown_ at once, so
 * Sync rewrites the widget only when the model's text changed elsewhere, or on the first call.
 */
#include "controls/wx/text_sync.h"

namespace vm::views {

namespace {
wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}
}  // namespace

TextSync::TextSync(wxTextCtrl* widget, controls::TextBox& box) : widget_(widget), box_(box) {
    widget_->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        std::string v(widget_->GetValue().utf8_str());
        box_.text = box_.multiLine ? ToCrLf(v) : v;
        shown_ = box_.text;
        // Skip lets other handlers of the same text event run as well.
        e.Skip();
    });
}

void TextSync::Sync() {
    if (first_ || box_.text != shown_) {
        widget_->ChangeValue(W(box_.multiLine ? ToLf(box_.text) : box_.text));
        shown_ = box_.text;
    }
    if (widget_->IsEnabled() != box_.enabled) widget_->Enable(box_.enabled);
    if (widget_->IsShown() != box_.visible) widget_->Show(box_.visible);
    if (widget_->IsEditable() == box_.locked) widget_->SetEditable(!box_.locked);
    if (first_ && !box_.toolTip.empty()) widget_->SetToolTip(W(box_.toolTip));
    // focusRequests acts as a counter: any change since the last Sync moves focus to the widget,
    // except on the first call, which only records the count.
    if (box_.focusRequests != focus_) {
        focus_ = box_.focusRequests;
        if (!first_) widget_->SetFocus();
    }
    first_ = false;
}

}  // namespace vm::views
