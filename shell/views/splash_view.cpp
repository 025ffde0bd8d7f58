/*
 * Builds the splash frame once from the model's captions, then on each Sync copies the four
 * changeable lines into their labels, hides the empty ones, and shows, hides or destroys the frame
 * as the model's visible and closed flags say. Sync relies on the four label pointers that the
 * constructor stores. Once the model is closed, destroying_ makes every later Sync return at once,
 * so the destroyed frame is never touched again.
 */
#include "shell/views/splash_view.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "shell/frm_splash.h"

namespace vm::shell::views {

namespace {
wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}
}  // namespace

SplashView::SplashView(frmSplash& model)
    : wxFrame(nullptr, wxID_ANY, W(model.lblProduct.caption), wxDefaultPosition, wxSize(520, 300),
              wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR),
      model_(model) {
    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(wxColour(26, 70, 140));
    panel->SetForegroundColour(*wxWHITE);
    auto* s = new wxBoxSizer(wxVERTICAL);
    // Adds a centred label under the previous one, with 10 pixels above it; a size of 0 keeps the
    // panel's default point size.
    auto text = [&](const std::string& t, int size, bool bold) {
        auto* l = new wxStaticText(panel, wxID_ANY, W(t), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL);
        wxFont f = l->GetFont();
        if (size) f.SetPointSize(size);
        if (bold) f.MakeBold();
        l->SetFont(f);
        l->SetForegroundColour(*wxWHITE);
        s->Add(l, 0, wxALIGN_CENTER | wxTOP, 10);
        return l;
    };
    text(model.lblProduct.caption, 32, true);
    text(model.lblLoading.caption, 11, false);
    internet_ = text(model.lblInternet.caption, 10, false);
    // The support, company and web lines start empty; Sync fills them from the model and hides any
    // that stay empty.
    support_ = text("", 10, false);
    company_ = text("", 10, true);
    web_ = text("", 10, false);
    panel->SetSizer(s);
    Centre();
}

void SplashView::Sync() {
    if (destroying_) return;
    // A line with nothing to say takes no room.
    auto line = [](wxStaticText* t, const std::string& caption) {
        t->SetLabel(W(caption));
        t->Show(!caption.empty());
    };
    line(internet_, model_.lblInternet.caption);
    line(support_, model_.lblSupport.caption);
    line(company_, model_.lblCompanyNM.caption);
    line(web_, model_.lblWebSiteURL.caption);
    Layout();
    if (model_.closed) {
        destroying_ = true;
        Hide();
        Destroy();
        return;
    }
    // Show is called only when the shown state differs from the model's, so repeated Syncs do not
    // show the frame again.
    if (IsShown() != model_.visible) Show(model_.visible);
}

}  // namespace vm::shell::views
