#pragma once
// The wx view of frmMain: banner, menu, input stage with the article and
// configuration panels, the verify page, and the wait window. It mirrors the
// model in Sync() and forwards clicks, pointer moves and edits to it.

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxWebView;
class wxStaticText;
class wxPanel;
class wxChoice;
class wxTextCtrl;
class wxCheckBox;

namespace vm::shell {
class frmMain;
}

namespace vm::views {
class CommandButton;
class ListViewCtrl;
class TextSync;
}  // namespace vm::views

namespace vm::shell::views {

class MainView : public wxFrame {
  public:
    // A frame for model; syncAll refreshes every view after an event (it must include this one).
    MainView(frmMain& model, std::function<void()> syncAll);
    ~MainView() override;

    // Mirrors the model into the widgets.
    void Sync();
    // What a text widget shows: "txtTitle", "txtArticle", "txtVerifyTitle", "txtVerifyContents".
    std::string WidgetText(const std::string& box) const;
    // Whether the verify page (rather than the input panels) is shown.
    bool VerifyPageShown() const;

  private:
    void Build();
    vm::views::CommandButton* Button(wxWindow* parent, const char* label, const char* image,
                          const wxSize& size);
    void Forward(const std::function<void()>& f);

    frmMain& model_;
    std::function<void()> syncAll_;
    wxWebView* banner_ = nullptr;
    int bannerSeen_ = -1;
    wxPanel* menu_ = nullptr;
    wxPanel* fraF_ = nullptr;
    wxPanel* verify_ = nullptr;
    wxPanel* panelHost_ = nullptr;
    wxPanel* picture1_ = nullptr;
    wxPanel* picture2_ = nullptr;
    wxStaticText* lblArticle_ = nullptr;
    wxStaticText* lblConfiguration_ = nullptr;
    wxChoice* cmbCustomizationLevel_ = nullptr;
    wxChoice* cmbIgnoreWords_ = nullptr;
    vm::views::ListViewCtrl* lstIgnoreWords_ = nullptr;
    wxCheckBox* chkTidy_ = nullptr;          // the tidy step's check box
    wxStaticText* lblUniqueness_ = nullptr;  // the verify page's uniqueness line
    std::string uniquenessShown_;            // its caption, as the model last gave it
    // Sets the uniqueness line to uniquenessShown_, wrapped to the verify page's width.
    void WrapUniqueness();
    wxFrame* wait_ = nullptr;
    struct Bound {
        vm::views::CommandButton* button;
        const char* label;
        const char* image;
    };
    std::vector<Bound> buttons_;
    std::vector<std::unique_ptr<vm::views::TextSync>> texts_;
    std::vector<std::pair<std::string, wxTextCtrl*>> textWidgets_;
};

}  // namespace vm::shell::views
