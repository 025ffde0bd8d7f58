/*
 * Builds the main window's widgets from the frmMain model and keeps them in step with it. Clicks,
 * list choices and the check box reach the model through Forward, which changes the model and then
 * runs syncAll_ when one was given, or this view's Sync otherwise. Pointer moves call
 * model_.MouseMove with a command or container name and then Sync. Sync only copies model state to
 * the widgets: it shows the front page and panel, copies captions, pictures and enabled states,
 * syncs texts and lists, follows banner requests, and shows or hides the frame and the wait
 * window. Most widget changes in Sync are made only when the widget differs from the model.
 */
#include "shell/views/main_view.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include "shell/frm_main.h"
#include "controls/wx/accessible.h"
#include "controls/wx/command_button.h"
#include "controls/wx/list_view_ctrl.h"
#include "controls/wx/text_sync.h"

namespace vm::shell::views {

using vm::views::CommandButton;
using vm::views::ListViewCtrl;
using vm::views::MainButtonImages;
using vm::views::TextSync;

namespace {

wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}

// A pointSize of zero keeps the default font size.
wxStaticText* Text(wxWindow* parent, const std::string& s, int pointSize = 0, bool bold = false) {
    auto* t = new wxStaticText(parent, wxID_ANY, W(s));
    wxFont f = t->GetFont();
    if (pointSize) f.SetPointSize(pointSize);
    if (bold) f.MakeBold();
    t->SetFont(f);
    return t;
}

// The list is rebuilt only when its item count differs from the model's. After a rebuild, Clear
// leaves no selection, so the index check below then applies the model's listIndex.
void SyncChoice(wxChoice* w, const controls::ComboBox& c) {
    if (w->GetCount() != c.items.size()) {
        w->Clear();
        for (const auto& s : c.items)
            w->Append(W(s));
    }
    if (w->GetSelection() != c.listIndex) w->SetSelection(c.listIndex);
    if (w->IsEnabled() != c.enabled) w->Enable(c.enabled);
}

}  // namespace

MainView::MainView(frmMain& model, std::function<void()> syncAll)
    : wxFrame(nullptr, wxID_ANY, W(model.caption), wxDefaultPosition, wxSize(940, 720)),
      model_(model),
      syncAll_(std::move(syncAll)) {
    Build();
    CentreOnScreen();
    // The event is not skipped, so wx's default close handling does not run here; only the model's
    // Form_Unload is called.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { model_.Form_Unload(); });
    // A window or message box that opens over a command takes the pointer
    // without the command hearing that it left: when this window stops being
    // the active one, every command's highlight goes out.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        if (!e.GetActive()) {
            // Each of the four containers is reported as a pointer move, which the surrounding
            // comment relies on to put out the commands' highlights.
            for (const char* container : {"fraButtons", kArticlePanel, kConfigPanel, kPanelHost})
                model_.MouseMove(container);
            Sync();
        }
        // Skip lets the default activation handling run as well.
        e.Skip();
    });
    // These are moves over the frame itself, outside any child panel.
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        model_.MouseMove("frmMain");
        Sync();
        e.Skip();
    });
}

MainView::~MainView() = default;

// The model change runs first, so the sync that follows sees its result.
void MainView::Forward(const std::function<void()>& f) {
    f();
    if (syncAll_)
        syncAll_();
    else
        Sync();
}

CommandButton* MainView::Button(wxWindow* parent, const char* label, const char* image,
                                const wxSize& size) {
    // If LabelNamed returns null for one of the three ignore-words commands, that command's label
    // is taken from model_.config. Without any label, the command's name itself becomes the
    // caption.
    controls::Label* l = model_.LabelNamed(label);
    if (!l && std::string(label) == "cmdIgnoreWordsAdd") l = &model_.config.cmdIgnoreWordsAdd;
    if (!l && std::string(label) == "cmdIgnoreWordsRemove") l = &model_.config.cmdIgnoreWordsRemove;
    if (!l && std::string(label) == "cmdIgnoreWordsClear") l = &model_.config.cmdIgnoreWordsClear;
    auto* b =
        new CommandButton(parent, l ? l->caption : label, size, MainButtonImages(), kButtonBlue);
    if (l && !l->toolTip.empty()) b->SetToolTip(W(l->toolTip));
    // The label and image pointers are captured and kept for the button's life; every caller
    // passes string literals.
    b->onClick = [this, label, image](bool onLabel) {
        // A click on the caption text reaches the model under the label's name, and a click
        // anywhere else on the picture reaches it under the image's name, for example cmdSave or
        // imgSaveContents.
        Forward([&] { model_.Click(onLabel ? label : image); });
    };
    // A hover calls Sync directly rather than Forward, so syncAll_ is not run for pointer moves.
    b->onHover = [this, label, image](bool onLabel) {
        model_.MouseMove(onLabel ? label : image);
        Sync();
    };
    // The pointer leaving a command (to another window, or past the edge of
    // its container) counts as a move over the container, so the command's
    // highlight does not stay lit after the pointer has gone.
    b->Bind(wxEVT_LEAVE_WINDOW, [this, b](wxMouseEvent& e) {
        // Any parent other than the menu or the two input panels counts as kPanelHost, including
        // the frame itself, which holds cmdNext.
        const wxWindow* holder = b->GetParent();
        model_.MouseMove(holder == menu_       ? "fraButtons"
                         : holder == picture1_ ? kArticlePanel
                         : holder == picture2_ ? kConfigPanel
                                               : kPanelHost);
        Sync();
        e.Skip();
    });
    // The names are kept with each button so that Sync can look up its label and image again.
    buttons_.push_back({b, label, image});
    return b;
}

void MainView::Build() {
    SetBackgroundColour(wxColour(236, 241, 248));
    auto* root = new wxBoxSizer(wxVERTICAL);

    // The banner (Picture3 with WebBrowser1).
    banner_ = wxWebView::New(this, wxID_ANY, "about:blank", wxDefaultPosition, wxSize(-1, 90));
    root->Add(banner_, 0, wxEXPAND | wxALL, 4);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    // The menu frame fraButtons.
    menu_ = new wxPanel(this, wxID_ANY);
    menu_->SetBackgroundColour(wxColour(214, 225, 240));
    auto* menuSizer = new wxBoxSizer(wxVERTICAL);
    // Each menu entry pairs a command's label name with the name of its image.
    const std::pair<const char*, const char*> menu[] = {{"cmdArticle", "imgCmdArticle"},
                                                        {"cmdConfig", "imgCmdConfig"},
                                                        {"cmdVerifyTryAgain", "imgReGenerate"},
                                                        {"cmdSave", "imgSaveContents"},
                                                        {"lblSaveAsSQLfile", "imgSaveAsSql"},
                                                        {"lblSaveAsxml", "imgSaveAsXML"},
                                                        {"lblSaveAsSpintax", "imgSaveAsSpintax"},
                                                        {"cmdGenerateSite", "imgGenerateSite"},
                                                        {"cmdHelp", "imgHelp"}};
    for (const auto& [label, image] : menu)
        menuSizer->Add(Button(menu_, label, image, wxSize(150, 34)), 0, wxALL, 5);
    menu_->SetSizer(menuSizer);
    // Motion over the gaps between the menu's buttons counts as a move over fraButtons.
    menu_->Bind(wxEVT_MOTION, [this](wxMouseEvent&) {
        model_.MouseMove("fraButtons");
        Sync();
    });
    body->Add(menu_, 0, wxEXPAND | wxALL, 4);

    // The stage area: fraF (input panels) or the verify page, one at a time.
    auto* stage = new wxBoxSizer(wxVERTICAL);
    // fraF_ and verify_ share the stage, and Sync shows exactly one of them.
    fraF_ = new wxPanel(this, wxID_ANY);
    auto* fraSizer = new wxBoxSizer(wxVERTICAL);
    lblArticle_ = Text(fraF_, model_.lblArticle.caption, 14, true);
    lblConfiguration_ = Text(fraF_, model_.lblConfiguration.caption, 14, true);
    fraSizer->Add(lblArticle_, 0, wxALL, 6);
    fraSizer->Add(lblConfiguration_, 0, wxALL, 6);

    // panelHost_ holds picture1_ and picture2_, of which Sync shows one.
    panelHost_ = new wxPanel(fraF_, wxID_ANY);
    panelHost_->Bind(wxEVT_MOTION, [this](wxMouseEvent&) {
        model_.MouseMove(kPanelHost);
        Sync();
    });
    auto* hostSizer = new wxBoxSizer(wxVERTICAL);

    // Picture1: the article panel.
    picture1_ = new wxPanel(panelHost_, wxID_ANY);
    picture1_->Bind(wxEVT_MOTION, [this](wxMouseEvent&) {
        model_.MouseMove(kArticlePanel);
        Sync();
    });
    {
        auto* s = new wxBoxSizer(wxVERTICAL);
        s->Add(Text(picture1_, model_.lblTitle.caption, 0, true), 0, wxLEFT | wxTOP, 4);
        auto* title = new wxTextCtrl(picture1_, wxID_ANY);
        vm::views::SetAccessibleName(title, model_.lblTitle.caption);
        s->Add(title, 0, wxEXPAND | wxALL, 4);
        s->Add(Text(picture1_, model_.lblContents.caption, 0, true), 0, wxLEFT, 4);
        auto* article = new wxTextCtrl(picture1_, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 260),
                                       wxTE_MULTILINE);
        vm::views::SetAccessibleName(article, model_.lblContents.caption);
        s->Add(article, 1, wxEXPAND | wxALL, 4);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(Button(picture1_, "cmdBrowseTextFile", "imgBrowseFile", wxSize(140, 32)), 0, wxALL,
                 4);
        row->Add(Button(picture1_, "cmdBrowseURL", "imgFromWebsite", wxSize(140, 32)), 0, wxALL, 4);
        s->Add(row, 0);
        picture1_->SetSizer(s);
        // Each TextSync ties a text widget to its model field, and Sync calls their Sync methods
        // in turn.
        texts_.push_back(std::make_unique<TextSync>(title, model_.txtTitle));
        texts_.push_back(std::make_unique<TextSync>(article, model_.txtArticle));
        // These names are the ones WidgetText accepts.
        textWidgets_ = {{"txtTitle", title}, {"txtArticle", article}};
    }
    hostSizer->Add(picture1_, 1, wxEXPAND);

    // Picture2: the configuration panel.
    picture2_ = new wxPanel(panelHost_, wxID_ANY);
    picture2_->Bind(wxEVT_MOTION, [this](wxMouseEvent&) {
        model_.MouseMove(kConfigPanel);
        Sync();
    });
    {
        engine::ConfigPage& c = model_.config;
        auto* s = new wxBoxSizer(wxVERTICAL);
        // Two columns, with 6 px between rows and 8 px between columns.
        auto* grid = new wxFlexGridSizer(2, 6, 8);
        auto* levelLabel = Text(picture2_, c.lblCustomizationLevel.caption, 0, true);
        grid->Add(levelLabel, 0, wxALIGN_CENTER_VERTICAL);
        cmbCustomizationLevel_ = new wxChoice(picture2_, wxID_ANY);
        cmbCustomizationLevel_->SetToolTip(W(c.cmbCustomizationLevel.toolTip));
        vm::views::SetAccessibleLabel(levelLabel, cmbCustomizationLevel_);
        grid->Add(cmbCustomizationLevel_, 0);
        auto* lettersLabel = Text(picture2_, c.lblIgnoreWordsLess.caption, 0, true);
        grid->Add(lettersLabel, 0, wxALIGN_CENTER_VERTICAL);
        cmbIgnoreWords_ = new wxChoice(picture2_, wxID_ANY);
        cmbIgnoreWords_->SetToolTip(W(c.cmbIgnoreWords.toolTip));
        vm::views::SetAccessibleLabel(lettersLabel, cmbIgnoreWords_);
        grid->Add(cmbIgnoreWords_, 0);
        s->Add(grid, 0, wxALL, 6);
        for (const auto* l : {&c.lblExplain1, &c.lblExplain2, &c.lblExplain3}) {
            auto* t = Text(picture2_, l->caption);
            // The explanation lines wrap at 560 px.
            t->Wrap(560);
            s->Add(t, 0, wxLEFT | wxRIGHT | wxTOP, 6);
        }
        chkTidy_ = new wxCheckBox(picture2_, wxID_ANY, W(c.chkTidy.caption));
        chkTidy_->SetToolTip(W(c.chkTidy.toolTip));
        chkTidy_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            // The check box state is written to the model through Forward, so a sync follows the
            // change.
            Forward([&] { model_.config.chkTidy.value = e.IsChecked(); });
        });
        s->Add(chkTidy_, 0, wxLEFT | wxRIGHT | wxTOP, 6);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* left = new wxBoxSizer(wxVERTICAL);
        left->Add(Text(picture2_, c.lblAddNewWord.caption, 0, true), 0, wxBOTTOM, 2);
        auto* word = new wxTextCtrl(picture2_, wxID_ANY);
        vm::views::SetAccessibleName(word, c.lblAddNewWord.caption);
        left->Add(word, 0, wxEXPAND | wxBOTTOM, 4);
        left->Add(Button(picture2_, "cmdIgnoreWordsAdd", "Image19", wxSize(130, 30)), 0, wxBOTTOM,
                  4);
        left->Add(Button(picture2_, "cmdIgnoreWordsRemove", "Image20", wxSize(130, 30)), 0,
                  wxBOTTOM, 4);
        left->Add(Button(picture2_, "cmdIgnoreWordsClear", "Image21", wxSize(130, 30)), 0);
        row->Add(left, 0, wxALL, 6);
        lstIgnoreWords_ = new ListViewCtrl(picture2_, c.lstIgnoreWords, "Ignored words",
                                           wxSize(230, 170));
        row->Add(lstIgnoreWords_, 0, wxALL, 6);
        s->Add(row, 0);
        picture2_->SetSizer(s);
        texts_.push_back(std::make_unique<TextSync>(word, c.txtIgnoreWord));
        cmbCustomizationLevel_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
            Forward([&] { model_.config.cmbCustomizationLevel.listIndex = e.GetSelection(); });
        });
        cmbIgnoreWords_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
            Forward([&] { model_.config.cmbIgnoreWords.listIndex = e.GetSelection(); });
        });
        // A list selection is written straight into the model, with no Forward and no sync
        // afterwards.
        lstIgnoreWords_->onSelect = [this](int r) { model_.config.lstIgnoreWords.selected = r; };
    }
    hostSizer->Add(picture2_, 1, wxEXPAND);
    panelHost_->SetSizer(hostSizer);
    fraSizer->Add(panelHost_, 1, wxEXPAND | wxALL, 4);
    fraF_->SetSizer(fraSizer);
    stage->Add(fraF_, 1, wxEXPAND);

    // The verify page pctMain(2).
    verify_ = new wxPanel(this, wxID_ANY);
    verify_->Bind(wxEVT_MOTION, [this](wxMouseEvent&) {
        model_.MouseMove(kVerifyPage);
        Sync();
    });
    {
        auto* s = new wxBoxSizer(wxVERTICAL);
        s->Add(Text(verify_, model_.lblVerifyHeading.caption, 14, true), 0, wxALL, 6);
        s->Add(Text(verify_, "Title:", 0, true), 0, wxLEFT, 6);
        auto* title = new wxTextCtrl(verify_, wxID_ANY);
        vm::views::SetAccessibleName(title, "Variant title");
        s->Add(title, 0, wxEXPAND | wxALL, 6);
        s->Add(Text(verify_, "Contents:", 0, true), 0, wxLEFT, 6);
        auto* contents = new wxTextCtrl(verify_, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 300),
                                        wxTE_MULTILINE);
        vm::views::SetAccessibleName(contents, "Variant contents");
        s->Add(contents, 1, wxEXPAND | wxALL, 6);
        lblUniqueness_ = Text(verify_, model_.lblUniqueness.caption);
        // uniquenessShown_ holds the caption as last set, unwrapped, so that Sync can tell when
        // the model's text has changed.
        uniquenessShown_ = model_.lblUniqueness.caption;
        s->Add(lblUniqueness_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
        // A long uniqueness line (after a batch) wraps to the page's width
        // rather than running past its edge.
        verify_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            WrapUniqueness();
            e.Skip();
        });
        verify_->SetSizer(s);
        texts_.push_back(std::make_unique<TextSync>(title, model_.txtVerifyTitle));
        texts_.push_back(std::make_unique<TextSync>(contents, model_.txtVerifyContents));
        textWidgets_.emplace_back("txtVerifyTitle", title);
        textWidgets_.emplace_back("txtVerifyContents", contents);
    }
    stage->Add(verify_, 1, wxEXPAND);
    // The Next / Go Back command stays reachable on the verify page, which
    // covers the input panels, so it sits below both.
    stage->Add(Button(this, "cmdNext", "imgNext", wxSize(170, 36)), 0, wxALIGN_RIGHT | wxALL, 6);
    body->Add(stage, 1, wxEXPAND | wxALL, 4);
    root->Add(body, 1, wxEXPAND);
    SetSizer(root);

    // The wait window frmWait.
    wait_ = new wxFrame(this, wxID_ANY, W(engine::kAppTitle), wxDefaultPosition, wxSize(260, 90),
                        wxCAPTION | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR);
    auto* ws = new wxBoxSizer(wxVERTICAL);
    auto* wp = new wxPanel(wait_);
    auto* wps = new wxBoxSizer(wxVERTICAL);
    wps->Add(Text(wp, model_.wait.lblWait.caption, 12, true), 1, wxALIGN_CENTER | wxALL, 16);
    wp->SetSizer(wps);
    ws->Add(wp, 1, wxEXPAND);
    wait_->SetSizer(ws);
    wait_->Centre();
}

// Returns the widget's current text rather than the model's. Unknown names give empty text.
std::string MainView::WidgetText(const std::string& box) const {
    for (const auto& [name, w] : textWidgets_)
        if (name == box) return std::string(w->GetValue().utf8_str());
    return {};
}

// The verify page counts as shown only while it is visible and the input frame is hidden.
bool MainView::VerifyPageShown() const {
    return verify_->IsShown() && !fraF_->IsShown();
}

// The unwrapped text is set again first, so breaks from an earlier Wrap do not remain. The width
// leaves out the 6 px margins on each side, so a 600 px page wraps at 588 px. Widths of 100 px or
// less are left unwrapped.
void MainView::WrapUniqueness() {
    const int width = verify_->GetClientSize().x - 12;
    lblUniqueness_->SetLabel(W(uniquenessShown_));
    if (width > 100) lblUniqueness_->Wrap(width);
    verify_->Layout();
}

void MainView::Sync() {
    frmMain& m = model_;
    if (GetTitle() != W(m.caption)) SetTitle(W(m.caption));

    // Stacked members.
    bool relayout = false;
    // The show helper records a relayout only when a widget's visibility actually changes.
    auto show = [&](wxWindow* w, bool on) {
        if (w->IsShown() != on) {
            w->Show(on);
            relayout = true;
        }
    };
    const bool verify = m.VerifyPageInFront();
    show(verify_, verify);
    show(fraF_, !verify);
    // Any front panel other than kConfigPanel shows the article panel.
    const bool config = m.FrontPanel() == kConfigPanel;
    show(picture1_, !config);
    show(picture2_, config);
    show(lblArticle_, m.lblArticle.visible);
    show(lblConfiguration_, m.lblConfiguration.visible);

    for (const auto& b : buttons_) {
        // The label is looked up the same way as in Button: the three ignore-words commands are
        // always taken from the configuration page here.
        controls::Label* l = m.LabelNamed(b.label);
        const std::string label = b.label;
        if (label == "cmdIgnoreWordsAdd") l = &m.config.cmdIgnoreWordsAdd;
        if (label == "cmdIgnoreWordsRemove") l = &m.config.cmdIgnoreWordsRemove;
        if (label == "cmdIgnoreWordsClear") l = &m.config.cmdIgnoreWordsClear;
        const controls::Image* img = m.ImageNamed(b.image);
        if (l) b.button->SetCaption(l->caption);
        if (img) b.button->SetPicture(img->picture);
        // A command is enabled only when both its label and its image are enabled; a missing label
        // or image counts as enabled.
        const bool enabled = (!l || l->enabled) && (!img || img->enabled);
        if (b.button->IsEnabled() != enabled) {
            b.button->Enable(enabled);
            // The refresh repaints the picture in colour or greyscale to match the new state.
            b.button->Refresh();
        }
    }
    for (auto& t : texts_)
        t->Sync();

    // Rewrapping happens only when the caption changes, which also keeps uniquenessShown_ equal to
    // what the label shows.
    if (uniquenessShown_ != m.lblUniqueness.caption) {
        uniquenessShown_ = m.lblUniqueness.caption;
        WrapUniqueness();
        relayout = true;
    }
    if (chkTidy_->GetValue() != m.config.chkTidy.value) chkTidy_->SetValue(m.config.chkTidy.value);

    // The configuration panel's lists.
    SyncChoice(cmbCustomizationLevel_, m.config.cmbCustomizationLevel);
    SyncChoice(cmbIgnoreWords_, m.config.cmbIgnoreWords);
    lstIgnoreWords_->Sync();

    // The banner follows the model's navigation requests.
    if (bannerSeen_ != m.WebBrowser1.navigateRequests) {
        bannerSeen_ = m.WebBrowser1.navigateRequests;
        // No banner page (none set, or a blank page): the band's space goes
        // to the window rather than showing an empty white strip.
        const std::string& url = m.WebBrowser1.locationURL;
        // Both an empty URL and about:blank count as blank, so the banner is hidden without
        // loading anything.
        const bool blank = url.empty() || url == "about:blank";
        if (!blank) banner_->LoadURL(W(url));
        show(banner_, !blank && m.WebBrowser1.visible);
    }

    // The layout is redone only when a widget was shown or hidden, or when the uniqueness line was
    // rewrapped.
    if (relayout) Layout();
    if (IsShown() != m.visible) Show(m.visible);
    if (wait_->IsShown() != m.wait.visible) {
        wait_->Show(m.wait.visible);
        // Raising the wait window when it appears keeps it in front of the other windows.
        if (m.wait.visible) wait_->Raise();
    }
}

}  // namespace vm::shell::views
