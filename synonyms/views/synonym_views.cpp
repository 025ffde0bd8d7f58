/*
 * Builds the wxWidgets windows for the suggestions model and its confirm model, and keeps them in
 * step with those models. SuggestionsFrame creates its widgets once and passes each user event to
 * a model handler through Do. Do then runs afterEvent, or the frame's own Sync, which copies model
 * state back into the widgets under the syncing_ flag so those writes are not taken as user input.
 * ConfirmDialog is created afresh by DialogPresenter for each modal request; it syncs through the
 * model's onChanged and ends its modal loop once the model reports closed. SynonymViewsImpl wires
 * the frame and presenter into the model and unhooks both in its destructor.
 */
#include "synonyms/views/synonym_views.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include "controls/wx/command_button.h"
#include "controls/wx/list_view_ctrl.h"
#include "synonyms/frm_confirm_options.h"
#include "synonyms/frm_suggestions.h"

namespace vm::synonyms::views {

namespace {

// Model strings are UTF-8; W and U convert them to and from wxString.
wxString W(const std::string& s) {
    return wxString::FromUTF8(s);
}
std::string U(const wxString& s) {
    return std::string(s.utf8_str());
}

using vm::views::CommandButton;
using vm::views::FaceButtonImages;
using vm::views::ListViewCtrl;

// A command of these windows: a button over the "pic1"/"pic2" faces whose
// click and pointer moves go to the model.
CommandButton* Command(wxWindow* parent, const std::string& caption, std::function<void()> click,
                       std::function<void()> hover) {
    // The bool passed by the button is ignored. An empty click or hover function is allowed, e.g.
    // Import Spintax has no hover, and the checks below keep an empty std::function from being
    // called.
    auto* b = new CommandButton(parent, caption, wxSize(150, 30), FaceButtonImages(), kPicNormal);
    b->onClick = [click = std::move(click)](bool) {
        if (click) click();
    };
    b->onHover = [hover = std::move(hover)](bool) {
        if (hover) hover();
    };
    return b;
}

// Line feeds and blanks are tokens too; show them so the row can be read.
std::string TokenCell(int column, const std::string& text) {
    // Only the first column is replaced by a visible symbol; other columns and other tokens are
    // shown as they are.
    if (column == 0 && text == "\n") return "\u21B5";
    if (column == 0 && text == " ") return "\u2423";
    return text;
}

// A top-level frame over frmSuggestions: two tabbed token lists on the left, and on the right the
// message, the active word, the alternatives box, the sample, a progress panel and the commands.
class SuggestionsFrame : public wxFrame {
  public:
    SuggestionsFrame(wxWindow* parent, frmSuggestions& m, std::function<void()> afterEvent)
        : wxFrame(parent, wxID_ANY, W(m.caption), wxDefaultPosition, wxSize(900, 620)),
          m_(m),
          afterEvent_(std::move(afterEvent)) {
        auto* root = new wxPanel(this);
        auto* outer = new wxBoxSizer(wxVERTICAL);
        heading_ = new wxStaticText(root, wxID_ANY, W(m.lblHeading.caption));
        heading_->SetFont(heading_->GetFont().Bold().Larger());
        outer->Add(heading_, 0, wxALL, 8);

        auto* body = new wxBoxSizer(wxHORIZONTAL);
        auto* left = new wxBoxSizer(wxVERTICAL);
        selectHint_ = new wxStaticText(root, wxID_ANY, W(m.lblSelectHint.caption));
        left->Add(selectHint_, 0, wxBOTTOM, 4);
        tabs_ = new wxNotebook(root, wxID_ANY);
        for (int i = 0; i < 2; ++i) {
            // Each list control is bound to the model's list for that tab and reads rows from it
            // in Sync.
            lists_[i] = new ListViewCtrl(tabs_, m.lstSuggestions[i],
                                         m.SSTab1.captions[i] + " words");
            lists_[i]->display = TokenCell;
            tabs_->AddPage(lists_[i], W(m.SSTab1.captions[i]));
            lists_[i]->onSelect = [this, i](int row) {
                // Selection events raised while Sync writes the lists are dropped, so they never
                // reach the model as clicks.
                if (syncing_) return;
                Do([&] {
                    // A row of a list can only be chosen on its own tab; the
                    // native list may report it while its tab is coming to
                    // the front, before the tab change itself.
                    if (m_.SSTab1.tab != i) {
                        m_.SSTab1.tab = i;
                        m_.SSTab1_Click();
                    }
                    // The control's rows are 0-based and the model's are 1-based, so the first row
                    // is reported as 1.
                    m_.lstSuggestions_ItemClick(i, row + 1);
                });
            };
        }
        tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
            // Events from any other notebook are ignored. A change the model already holds is also
            // ignored, such as one just made by the list handler above, so SSTab1_Click does not
            // run twice.
            if (syncing_ || e.GetEventObject() != tabs_ || m_.SSTab1.tab == e.GetSelection())
                return;
            Do([&] {
                m_.SSTab1.tab = e.GetSelection();
                m_.SSTab1_Click();
            });
        });
        left->Add(tabs_, 1, wxEXPAND);
        total_ = new wxStaticText(root, wxID_ANY, "");
        left->Add(total_, 0, wxTOP, 4);
        body->Add(left, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

        picture1_ = new wxPanel(root);
        auto* right = new wxBoxSizer(wxVERTICAL);
        message_ = new wxStaticText(picture1_, wxID_ANY, "");
        right->Add(message_, 0, wxBOTTOM, 2);
        activeWord_ = new wxStaticText(picture1_, wxID_ANY, "");
        activeWord_->SetFont(activeWord_->GetFont().Bold());
        right->Add(activeWord_, 0, wxBOTTOM, 4);
        alternatives_ = new wxTextCtrl(picture1_, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 90),
                                       wxTE_MULTILINE);
        // Not wrapped in Do, so typing updates the model and runs its change handler without a
        // sync afterwards. Sync writes this box with ChangeValue, which raises no wxEVT_TEXT.
        alternatives_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            if (syncing_) return;
            m_.txtSuggestions.text = U(alternatives_->GetValue());
            m_.txtSuggestions_Change();
        });
        right->Add(alternatives_, 0, wxEXPAND | wxBOTTOM, 6);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        manual_ = new wxCheckBox(picture1_, wxID_ANY, W(m.chkDontPrompt.caption));
        manual_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            if (!syncing_) Do([&] { m_.chkDontPrompt.value = manual_->GetValue(); });
        });
        row->Add(manual_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        getSuggestion_ = Command(
            picture1_, m.lblOpenSite.caption, [this] { Do([&] { m_.lblOpenSite_Click(); }); },
            [this] { Do([&] { m_.lblOpenSite_MouseMove(); }); });
        row->Add(getSuggestion_, 0);
        right->Add(row, 0, wxBOTTOM, 8);
        sampleHint_ = new wxStaticText(picture1_, wxID_ANY, W(m.lblSampleHint.caption));
        right->Add(sampleHint_, 0, wxBOTTOM, 2);
        sample_ = new wxTextCtrl(picture1_, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 150),
                                 wxTE_MULTILINE | wxTE_READONLY);
        right->Add(sample_, 1, wxEXPAND | wxBOTTOM, 8);

        status_ = new wxPanel(picture1_);
        auto* st = new wxBoxSizer(wxVERTICAL);
        st->Add(new wxStaticText(status_, wxID_ANY, W(m.lblPleaseWait.caption)), 0);
        word_ = new wxStaticText(status_, wxID_ANY, "");
        st->Add(word_, 0, wxTOP | wxBOTTOM, 2);
        bar_ = new wxGauge(status_, wxID_ANY, 100);
        st->Add(bar_, 0, wxEXPAND);
        status_->SetSizer(st);
        right->Add(status_, 0, wxEXPAND | wxBOTTOM, 8);

        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        importSpintax_ = Command(picture1_, m.cmdImportSpintax.caption,
                                 [this] { Do([&] { m_.cmdImportSpintax_Click(); }); }, {});
        importSpintax_->SetToolTip(W(m.cmdImportSpintax.toolTip));
        buttons->Add(importSpintax_, 0, wxRIGHT, 8);
        ok_ = Command(
            picture1_, m.cmdOk.caption, [this] { Do([&] { m_.cmdOk_Click(); }); },
            [this] { Do([&] { m_.cmdOk_MouseMove(); }); });
        cancel_ = Command(
            picture1_, m.cmdcancel.caption, [this] { Do([&] { m_.cmdcancel_Click(); }); },
            [this] { Do([&] { m_.cmdcancel_MouseMove(); }); });
        buttons->Add(ok_, 0, wxRIGHT, 8);
        buttons->Add(cancel_, 0);
        right->Add(buttons, 0, wxALIGN_RIGHT);
        picture1_->SetSizer(right);
        // Pointer moves over the empty parts of the right panel go to the model as well as those
        // over the buttons.
        picture1_->Bind(wxEVT_MOTION,
                        [this](wxMouseEvent&) { Do([&] { m_.Picture1_MouseMove(); }); });
        body->Add(picture1_, 1, wxEXPAND | wxRIGHT, 8);
        outer->Add(body, 1, wxEXPAND | wxBOTTOM, 8);
        root->SetSizer(outer);
        CentreOnScreen();

        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            if (e.CanVeto()) {
                // The window is never destroyed by a close: the model hides it.
                e.Veto();
                Do([&] { m_.Form_QueryUnload(); });
            } else {
                // A close that cannot be vetoed goes on to the default handling, which destroys
                // the frame.
                e.Skip();
            }
        });
        // Fills every widget from the model before the frame is first shown.
        Sync();
    }

    // Mirrors the model into the widgets.
    void Sync() {
        syncing_ = true;
        if (GetTitle() != W(m_.caption)) SetTitle(W(m_.caption));
        Enable(m_.enabled);
        // A tab index outside 0 and 1 is left unapplied. ChangeSelection raises no page-changed
        // event, so this does not loop back into SSTab1_Click.
        if (tabs_->GetSelection() != m_.SSTab1.tab && m_.SSTab1.tab >= 0 && m_.SSTab1.tab < 2)
            tabs_->ChangeSelection(static_cast<std::size_t>(m_.SSTab1.tab));
        for (int i = 0; i < 2; ++i)
            lists_[i]->Sync();
        SetLabel(total_, m_.lblTotal.caption);
        if (m_.lblMessage.caption != messageText_) {
            // A long message (why a lookup failed) wraps to the width of the box below it.
            messageText_ = m_.lblMessage.caption;
            message_->SetLabel(W(messageText_));
            // Wraps at the alternatives box width, but never below 240 pixels; a box 180 wide
            // still wraps at 240.
            message_->Wrap(std::max(240, alternatives_->GetSize().x));
            picture1_->Layout();
        }
        SetLabel(activeWord_, m_.lblActiveWord.caption);
        activeWord_->Show(m_.lblActiveWord.visible);
        // Only rewrites the box when the texts differ, so the control is left alone while it
        // already shows the model's text.
        if (U(alternatives_->GetValue()) != m_.txtSuggestions.text)
            alternatives_->ChangeValue(W(m_.txtSuggestions.text));
        alternatives_->Enable(m_.txtSuggestions.enabled);
        if (U(sample_->GetValue()) != m_.txtSample.text) sample_->ChangeValue(W(m_.txtSample.text));
        manual_->SetValue(m_.chkDontPrompt.value);
        Set(getSuggestion_, m_.imglblOpenSite.picture, m_.lblOpenSite.caption);
        Set(ok_, m_.imgCmdOk.picture, m_.cmdOk.caption);
        if (importSpintax_->IsEnabled() != m_.cmdImportSpintax.enabled)
            importSpintax_->Enable(m_.cmdImportSpintax.enabled);
        Set(cancel_, m_.imgCmdCancel.picture, m_.cmdcancel.caption);
        SetLabel(word_, m_.lblWord.caption);
        // The gauge runs from 0, so the model's range is shifted by min; e.g. min 2, max 10, value
        // 5 gives range 8 and value 3. A zero or negative span still gives range 1, and the value
        // is clamped into 0..range.
        const int range = std::max(1, m_.pBar.max - m_.pBar.min);
        if (bar_->GetRange() != range) bar_->SetRange(range);
        bar_->SetValue(std::clamp(m_.pBar.value - m_.pBar.min, 0, range));
        // Layout after showing or hiding lets the sizer give the progress panel's space back to
        // the other widgets.
        if (status_->IsShown() != m_.pctStatus.visible) {
            status_->Show(m_.pctStatus.visible);
            picture1_->Layout();
        }
        // Shown last, so the frame appears already filled with the model's state.
        if (IsShown() != m_.visible) Show(m_.visible);
        syncing_ = false;
    }

    wxNotebook* tabs_ = nullptr;
    ListViewCtrl* lists_[2] = {nullptr, nullptr};
    wxTextCtrl* alternatives_ = nullptr;
    wxTextCtrl* sample_ = nullptr;
    wxCheckBox* manual_ = nullptr;
    CommandButton* getSuggestion_ = nullptr;
    CommandButton* ok_ = nullptr;
    CommandButton* importSpintax_ = nullptr;  // "Import Spintax"
    CommandButton* cancel_ = nullptr;
    wxPanel* status_ = nullptr;

  private:
    // Skips SetLabel when the text is unchanged.
    static void SetLabel(wxStaticText* t, const std::string& s) {
        if (t->GetLabel() != W(s)) t->SetLabel(W(s));
    }
    static void Set(CommandButton* b, const std::string& picture, const std::string& caption) {
        b->SetPicture(picture);
        b->SetCaption(caption);
    }
    // Runs a user event's handler, then shows every window's new state: a
    // handler here also shows or hides the main window.
    void Do(const std::function<void()>& handler) {
        handler();
        if (afterEvent_)
            afterEvent_();
        else
            Sync();
    }

    // The model outlives the frame's use of it only while the SynonymViews object lives, since
    // that object destroys the frame.
    frmSuggestions& m_;
    std::function<void()> afterEvent_;
    // True only during Sync; event handlers check it to ignore the events that Sync's own writes
    // raise.
    bool syncing_ = false;
    wxStaticText* heading_ = nullptr;
    wxStaticText* selectHint_ = nullptr;
    wxStaticText* total_ = nullptr;
    wxStaticText* message_ = nullptr;
    // Wrap inserts line breaks into the label, so the label cannot be compared with the model's
    // text; this copy is compared instead.
    std::string messageText_;  // the model's text shown in message_ (wrapped there)
    wxStaticText* activeWord_ = nullptr;
    wxStaticText* sampleHint_ = nullptr;
    wxStaticText* word_ = nullptr;
    wxGauge* bar_ = nullptr;
    wxPanel* picture1_ = nullptr;
};

// A modal dialog over frmConfirmOptions. Its events call the model directly, and the dialog is
// redrawn when the model calls onChanged; only a check change also syncs at once.
class ConfirmDialog : public wxDialog {
  public:
    ConfirmDialog(wxWindow* parent, frmConfirmOptions& m)
        : wxDialog(parent, wxID_ANY, W(m.caption), wxDefaultPosition, wxSize(760, 480),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_(m) {
        auto* s = new wxBoxSizer(wxVERTICAL);
        auto* question = new wxStaticText(this, wxID_ANY, W(m.lblSuggestLabel.caption));
        question->SetFont(question->GetFont().Bold());
        s->Add(question, 0, wxALL, 8);
        auto* sentence = new wxStaticText(this, wxID_ANY, W(m.lblSuggestSentence.caption));
        sentence->Wrap(720);
        s->Add(sentence, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
        list_ = new ListViewCtrl(this, m.lstSuggestionsFromWeb, "Meanings", wxSize(-1, 220));
        list_->onCheck = [this](int row, bool on) {
            // Rows are passed 1-based, as the model counts them.
            m_.lstSuggestionsFromWeb_ItemCheck(row + 1, on);
            Sync();
        };
        s->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
        s->Add(new wxStaticText(this, wxID_ANY, W(m.lblCustom.caption)), 0, wxLEFT | wxTOP, 8);
        custom_ = new wxTextCtrl(this, wxID_ANY, W(m.txtCustom.text));
        custom_->Bind(wxEVT_TEXT,
                      [this](wxCommandEvent&) { m_.txtCustom.text = U(custom_->GetValue()); });
        s->Add(custom_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        doNotPrompt_ = new wxCheckBox(this, wxID_ANY, W(m.chkSuggestionDoNotPrompt.caption));
        doNotPrompt_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            m_.chkSuggestionDoNotPrompt.value = doNotPrompt_->GetValue();
            m_.chkSuggestionDoNotPrompt_Click();
        });
        s->Add(doNotPrompt_, 0, wxALL, 8);
        pctOptions_ = new wxPanel(this);
        auto* b = new wxBoxSizer(wxHORIZONTAL);
        save_ = Command(
            pctOptions_, m.lblSuggestionOk.caption, [this] { m_.lblSuggestionOk_Click(); },
            [this] { m_.cmdSuggestionOk_MouseMove(); });
        ignore_ = Command(
            pctOptions_, m.lblIgnore.caption, [this] { m_.lblIgnore_Click(); },
            [this] { m_.cmdIgnore_MouseMove(); });
        b->AddStretchSpacer();
        b->Add(save_, 0, wxRIGHT, 8);
        b->Add(ignore_, 0);
        pctOptions_->SetSizer(b);
        pctOptions_->Bind(wxEVT_MOTION, [this](wxMouseEvent&) { m_.pctOptions_MouseMove(); });
        s->Add(pctOptions_, 0, wxEXPAND | wxALL, 8);
        SetSizer(s);
        // The close event is neither vetoed nor skipped, so the dialog does not close itself. It
        // ends when the model reports closed and Sync calls EndModal.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_.Form_QueryUnload(); });
        // Cleared in the destructor, so the model never calls Sync on a dialog that is gone.
        m_.onChanged = [this] { Sync(); };
    }
    ~ConfirmDialog() override { m_.onChanged = nullptr; }

    // Mirrors the model; ends the modal loop once the model is closed.
    void Sync() {
        save_->SetPicture(m_.cmdSuggestionOk.picture);
        save_->SetCaption(m_.lblSuggestionOk.caption);
        ignore_->SetPicture(m_.cmdIgnore.picture);
        ignore_->SetCaption(m_.lblIgnore.caption);
        list_->Sync();
        doNotPrompt_->SetValue(m_.chkSuggestionDoNotPrompt.value);
        // EndModal is only valid inside the modal loop, hence the IsModal check.
        if (m_.closed && IsModal()) EndModal(wxID_CANCEL);
    }

    ListViewCtrl* list_ = nullptr;
    wxTextCtrl* custom_ = nullptr;
    wxCheckBox* doNotPrompt_ = nullptr;
    CommandButton* save_ = nullptr;
    CommandButton* ignore_ = nullptr;

  private:
    frmConfirmOptions& m_;
    wxPanel* pctOptions_ = nullptr;
};

class DialogPresenter : public ConfirmWindowPresenter {
  public:
    explicit DialogPresenter(std::function<wxWindow*()> parent) : parent_(std::move(parent)) {}
    void ShowModal(frmConfirmOptions& form) override {
        // The dialog lives on the stack for exactly one modal run, parented to the suggestions
        // frame, or to no window once that frame is gone.
        ConfirmDialog dlg(parent_(), form);
        form.visible = true;
        // Queued to run once the modal loop is processing events, handing the hook the live dialog
        // and form. The captured references stay valid because ShowModal blocks until the dialog
        // ends.
        if (onShown) dlg.CallAfter([this, &dlg, &form] { onShown(dlg, form); });
        dlg.ShowModal();
        form.visible = false;
    }
    std::function<void(wxDialog&, frmConfirmOptions&)> onShown;

  private:
    std::function<wxWindow*()> parent_;
};

class SynonymViewsImpl : public SynonymViews {
  public:
    SynonymViewsImpl(frmSuggestions& model, wxWindow* parent, std::function<void()> afterEvent)
        : model_(model), presenter_([this]() -> wxWindow* { return frame_.get(); }) {
        // The frame is owned by wx, not by this object.
        frame_ = new views::SuggestionsFrame(parent, model, std::move(afterEvent));
        model_.onChanged = [this] { Sync(); };
        model_.SetConfirmPresenter(&presenter_);
    }
    // Hooks are removed before the frame goes, so the model cannot call into a destroyed view. wx
    // may delete the frame later than this call.
    ~SynonymViewsImpl() override {
        model_.onChanged = nullptr;
        model_.SetConfirmPresenter(nullptr);
        if (frame_) frame_->Destroy();
    }
    void Sync() override {
        if (frame_) frame_->Sync();
    }
    wxFrame* SuggestionsFrame() override { return frame_.get(); }
    DialogPresenter& Presenter() { return presenter_; }

  private:
    frmSuggestions& model_;
    DialogPresenter presenter_;
    // A weak reference, because wx may delete the frame on its own (with its parent or at exit);
    // it then reads as null and Sync does nothing.
    wxWeakRef<views::SuggestionsFrame> frame_;
};

}  // namespace

// The returned object must be kept alive as long as the model, since the model's onChanged and
// presenter point into it.
std::unique_ptr<SynonymViews> CreateSynonymViews(frmSuggestions& model, wxWindow* parent,
                                                 std::function<void()> afterEvent) {
    return std::make_unique<SynonymViewsImpl>(model, parent, std::move(afterEvent));
}

}  // namespace vm::synonyms::views
