#pragma once
// The wx view of frmSplash: a borderless window with the product name and
// the texts of the settings file. It closes itself when the model is closed.

#include <wx/frame.h>

class wxStaticText;

namespace vm::shell {
class frmSplash;
}

namespace vm::shell::views {

class SplashView : public wxFrame {
  public:
    // A splash frame showing model.
    explicit SplashView(frmSplash& model);
    // Mirrors the model; destroys the frame once the model is closed.
    void Sync();

  private:
    frmSplash& model_;
    wxStaticText* internet_ = nullptr;
    wxStaticText* support_ = nullptr;
    wxStaticText* company_ = nullptr;
    wxStaticText* web_ = nullptr;
    bool destroying_ = false;
};

}  // namespace vm::shell::views
