#pragma once
// The wx view of frmOpenURL: a modal dialog with the address box, the "Get
// Contents" button, a visible web view, a progress bar and a status panel.
// The web view's notifications go to the model's handlers; the dialog ends
// when the model has closed.

#include <wx/dialog.h>

#include <memory>

class wxWebView;
class wxWebViewEvent;
class wxGauge;
class wxStaticText;

namespace vm::sources {
class frmOpenURL;
}
namespace vm::views {
class CommandButton;
class TextSync;
}  // namespace vm::views

namespace vm::sources::views {

class OpenUrlView : public wxDialog {
  public:
    // A dialog for model, child of parent.
    OpenUrlView(wxWindow* parent, frmOpenURL& model);
    ~OpenUrlView() override;
    // Runs Form_Load and shows the dialog modally until the model closes.
    int Run();
    // Mirrors the model into the widgets.
    void Sync();

  private:
    void OnLoaded(wxWebViewEvent& e);
    void OnError(wxWebViewEvent& e);

    frmOpenURL& model_;
    wxWebView* browser_ = nullptr;
    wxGauge* progress_ = nullptr;
    wxStaticText* status_ = nullptr;
    vm::views::CommandButton* get_ = nullptr;
    std::unique_ptr<vm::views::TextSync> url_;
    int navigateSeen_ = 0;
    int stopSeen_ = 0;
    bool ending_ = false;
};

}  // namespace vm::sources::views
