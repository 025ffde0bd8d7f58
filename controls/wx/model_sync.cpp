/*
 * Each binding pairs a widget event handler, which writes user edits into the model control, with
 * a refresher closure that pushes the model's state back into the widget. Refresh runs the
 * refreshers in binding order. The closures keep the widget pointer and a reference to the model
 * control, so both must outlive any later Refresh.
 */
#include "controls/wx/model_sync.h"

namespace vm::views {

void ModelSync::Text(wxTextCtrl* w, controls::TextBox& box) {
    w->Bind(wxEVT_TEXT, [w, &box](wxCommandEvent&) {
        const std::string v = Utf8(w->GetValue());
        box.text = box.multiLine ? ToCrLf(v) : v;
    });
    refreshers_.push_back([w, &box] {
        const std::string shown = box.multiLine ? ToLf(box.text) : box.text;
        // ChangeValue sends no wxEVT_TEXT, so a refresh does not write the text back into the
        // model; unchanged text is left alone.
        if (Utf8(w->GetValue()) != shown) w->ChangeValue(Wx(shown));
        w->Enable(box.enabled);
        w->Show(box.visible);
    });
}

void ModelSync::Check(wxCheckBox* w, controls::CheckBox& box) {
    w->Bind(wxEVT_CHECKBOX, [w, &box](wxCommandEvent&) { box.value = w->GetValue(); });
    refreshers_.push_back([w, &box] {
        w->SetLabel(Wx(box.caption));
        w->SetValue(box.value);
        w->Enable(box.enabled);
    });
}

void ModelSync::Choice(wxChoice* w, controls::ComboBox& box) {
    w->Bind(wxEVT_CHOICE, [w, &box](wxCommandEvent&) { box.listIndex = w->GetSelection(); });
    refreshers_.push_back([w, &box] {
        wxArrayString items;
        for (const auto& s : box.items)
            items.Add(Wx(s));
        if (w->GetStrings() != items) w->Set(items);
        w->SetSelection(box.listIndex < 0 ? wxNOT_FOUND : box.listIndex);
        w->Enable(box.enabled);
    });
}

void ModelSync::Gauge(wxGauge* w, controls::ProgressBar& bar) {
    refreshers_.push_back([w, &bar] {
        // The range is kept at 1 or more and the value at 0 or more: min 10, max 10 and value 5
        // give range 1 and value 0.
        w->SetRange(std::max(1, bar.max - bar.min));
        w->SetValue(std::max(0, bar.value - bar.min));
        w->Show(bar.visible);
    });
}

void ModelSync::Refresh() {
    for (auto& r : refreshers_)
        r();
}

}  // namespace vm::views
