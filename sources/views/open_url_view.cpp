/*
 * Shows frmOpenURL as a modal wx dialog and keeps it in step with the model. Every user or browser
 * event calls a model handler and then Sync. Sync copies the model's address text, button picture,
 * progress and status into the widgets, and carries out the browser requests the model has
 * recorded. Stops and navigations are requested through counters in the model that Sync compares
 * with the last values it saw. Run calls Form_Load before showing the dialog, and the dialog ends
 * in Sync once the model reports closed.
 */
#include "sources/views/open_url_view.h"

#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include "controls/wx/accessible.h"
#include "controls/wx/command_button.h"
#include "controls/wx/text_sync.h"
#include "sources/frm_open_url.h"

namespace vm::sources::views {

namespace {
// Model strings are UTF-8 in std::string; W converts them to wxString and U converts back.
wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}
std::string U(const wxString& s) {
    return std::string(s.utf8_str());
}
}  // namespace

OpenUrlView::OpenUrlView(wxWindow* parent, frmOpenURL& model)
    : wxDialog(parent, wxID_ANY, W(model.caption), wxDefaultPosition, wxSize(900, 640),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(model) {
    auto* root = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxPanel(this);  // Picture1
    auto* ts = new wxBoxSizer(wxVERTICAL);
    ts->Add(new wxStaticText(top, wxID_ANY, W(model.lblPrompt.caption)), 0, wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* url =
        new wxTextCtrl(top, wxID_ANY, "", wxDefaultPosition, wxSize(520, -1), wxTE_PROCESS_ENTER);
    row->Add(url, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    // Named with the prompt above it, so a screen reader says what to type.
    vm::views::SetAccessibleName(url, model.lblPrompt.caption);
    get_ = new vm::views::CommandButton(top, model.lblGet.caption, wxSize(130, 30),
                                           vm::views::SmallButtonImages(), model.cmdGet.picture);
    row->Add(get_, 0, wxALL, 4);
    ts->Add(row, 0, wxEXPAND);
    ts->Add(new wxStaticText(top, wxID_ANY, W(model.lblNote.caption)), 0, wxALL, 4);
    top->SetSizer(ts);
    root->Add(top, 0, wxEXPAND);

    // The view starts on about:blank, which the navigation and load handlers below ignore by URL.
    browser_ = wxWebView::New(this, wxID_ANY, "about:blank");
    root->Add(browser_, 1, wxEXPAND | wxALL, 4);
    progress_ = new wxGauge(this, wxID_ANY, 100);
    root->Add(progress_, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    status_ = new wxStaticText(this, wxID_ANY, "");  // the status bar's panel "msg"
    root->Add(status_, 0, wxEXPAND | wxALL, 4);
    SetSizer(root);
    url_ = std::make_unique<vm::views::TextSync>(url, model_.txturl);

    // Wraps each model handler so that Sync runs right after it and the widgets show whatever the
    // handler changed.
    auto act = [this](auto&& f) {
        f();
        Sync();
    };
    // onLabel selects lblGet_Click and otherwise cmdGet_Click. Pressing Enter in the address box
    // also goes to cmdGet_Click.
    get_->onClick = [this, act](bool onLabel) {
        act([&] { onLabel ? model_.lblGet_Click() : model_.cmdGet_Click(); });
    };
    get_->onHover = [this, act](bool) { act([&] { model_.cmdGet_MouseMove(); }); };
    url->Bind(wxEVT_TEXT_ENTER,
              [this, act](wxCommandEvent&) { act([&] { model_.cmdGet_Click(); }); });
    top->Bind(wxEVT_MOTION,
              [this, act](wxMouseEvent&) { act([&] { model_.Picture1_MouseMove(); }); });

    // The browser's notifications. wx reports no byte progress, so the bar
    // moves at the start, at the first response and at the end of a load.
    // The empty page the browser starts on is not a load the user asked for:
    // it moves neither the status text nor the bar.
    browser_->Bind(wxEVT_WEBVIEW_NAVIGATING, [this, act](wxWebViewEvent& e) {
        if (U(e.GetURL()) == "about:blank") return;
        act([&] {
            model_.WebBrowser1_StatusTextChange("Opening " + U(e.GetURL()));
            model_.WebBrowser1_ProgressChange(5, 100);
        });
    });
    browser_->Bind(wxEVT_WEBVIEW_NAVIGATED, [this, act](wxWebViewEvent& e) {
        if (U(e.GetURL()) == "about:blank") return;
        act([&] {
            model_.WebBrowser1_StatusTextChange("Loading " + U(e.GetURL()));
            model_.WebBrowser1_ProgressChange(60, 100);
        });
    });
    browser_->Bind(wxEVT_WEBVIEW_LOADED, &OpenUrlView::OnLoaded, this);
    browser_->Bind(wxEVT_WEBVIEW_ERROR, &OpenUrlView::OnError, this);
    // The close request is neither vetoed nor skipped, so the dialog ends only when Sync sees
    // model_.closed set.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        model_.Form_Unload();
        Sync();
    });
    Centre();
}

OpenUrlView::~OpenUrlView() = default;

void OpenUrlView::OnLoaded(wxWebViewEvent& e) {
    if (U(e.GetURL()) == "about:blank") return;
    wxString title = browser_->GetCurrentTitle();
    wxString text;
    // Falls back to the page's document.title through script when the browser reports no title.
    if (title.empty()) browser_->RunScript("document.title", &title);
    browser_->RunScript("document.body ? document.body.innerText : ''", &text);
    model_.WebBrowser1_StatusTextChange("Done");
    model_.WebBrowser1_DocumentComplete(U(title), U(text));
    Sync();
}

void OpenUrlView::OnError(wxWebViewEvent& e) {
    // A cancelled navigation is not passed to the model. Any other error becomes the status text
    // and goes to WebBrowser1_NavigateError.
    if (e.GetInt() == wxWEBVIEW_NAV_ERR_USER_CANCELLED) return;
    model_.WebBrowser1_StatusTextChange(U(e.GetString()));
    model_.WebBrowser1_NavigateError(U(e.GetURL()), U(e.GetString()));
    Sync();
}

int OpenUrlView::Run() {
    model_.Form_Load();
    Sync();
    return ShowModal();
}

void OpenUrlView::Sync() {
    // Once the dialog has started ending, later events no longer touch the widgets or call
    // EndModal again.
    if (ending_) return;
    url_->Sync();
    get_->SetPicture(model_.cmdGet.picture);
    // A model max of zero or less leaves the gauge's range as it was.
    if (progress_->GetRange() != model_.ProgressBar1.max && model_.ProgressBar1.max > 0)
        progress_->SetRange(model_.ProgressBar1.max);
    if (progress_->GetValue() != model_.ProgressBar1.value)
        progress_->SetValue(std::min(model_.ProgressBar1.value, progress_->GetRange()));
    if (U(status_->GetLabel()) != model_.statusMsg) status_->SetLabel(W(model_.statusMsg));
    // Any change in a counter since the last Sync causes one Stop, however many requests were
    // counted in between; navigations work the same way.
    if (stopSeen_ != model_.WebBrowser1.stopRequests) {
        stopSeen_ = model_.WebBrowser1.stopRequests;
        browser_->Stop();
    }
    if (navigateSeen_ != model_.WebBrowser1.navigateRequests) {
        navigateSeen_ = model_.WebBrowser1.navigateRequests;
        browser_->LoadURL(W(model_.WebBrowser1.locationURL));
    }
    if (model_.closed) {
        ending_ = true;
        // wxID_OK when the model captured a page, wxID_CANCEL otherwise. EndModal is not called
        // when the dialog is not showing modally.
        if (IsModal()) EndModal(model_.captured ? wxID_OK : wxID_CANCEL);
    }
}

}  // namespace vm::sources::views
