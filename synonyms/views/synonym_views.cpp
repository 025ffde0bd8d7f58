#include "synonyms/views/synonym_views.h"

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include "synonyms/frm_confirm_options.h"
#include "synonyms/frm_suggestions.h"

namespace vm::synonyms::views {

namespace {

wxString W(const std::string& s) {
    return wxString::FromUTF8(s);
}
std::string U(const wxString& s) {
    return std::string(s.utf8_str());
}

// Twips (1440 per inch) to pixels at the screen's 96 per inch.
int Px(int twips) {
    return twips / 15;
}

// The two pictures of the windows' image lists, drawn here: a blue button
// face ("pic1") and its lighter highlighted form ("pic2").
wxBitmap ButtonPicture(bool hover, const wxSize& size) {
    wxBitmap bmp(size);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxColour top = hover ? wxColour(120, 170, 255) : wxColour(40, 90, 200);
    const wxColour bottom = hover ? wxColour(60, 120, 230) : wxColour(20, 50, 140);
    dc.GradientFillLinear(wxRect(size), top, bottom, wxSOUTH);
    dc.SetPen(wxPen(wxColour(10, 30, 90)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRoundedRectangle(0, 0, size.x, size.y, 4);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

// A command label drawn over its button image. Clicks and pointer moves
// are forwarded; the picture shown follows the model's key.
class ImageCommand : public wxWindow {
  public:
    ImageCommand(wxWindow* parent, const wxString& caption, std::function<void()> click,
                 std::function<void()> hover)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(150, 30)),
          caption_(caption),
          click_(std::move(click)),
          hover_(std::move(hover)) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &ImageCommand::OnPaint, this);
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
            if (IsEnabled() && click_) click_();
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent&) {
            if (hover_) hover_();
        });
        SetCursor(wxCursor(wxCURSOR_HAND));
    }
    // Shows the picture of key ("pic1" or "pic2") and caption.
    void Set(const std::string& picture, const wxString& caption) {
        const bool hover = picture == kPicHover;
        if (hover == hover_on_ && caption == caption_) return;
        hover_on_ = hover;
        caption_ = caption;
        Refresh();
    }
    bool Highlighted() const { return hover_on_; }
    const wxString& Caption() const { return caption_; }

  private:
    void OnPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        dc.DrawBitmap(ButtonPicture(hover_on_, size), 0, 0);
        dc.SetTextForeground(IsEnabled() ? *wxWHITE : wxColour(180, 180, 180));
        dc.SetFont(GetFont().Bold());
        const wxSize t = dc.GetTextExtent(caption_);
        dc.DrawText(caption_, (size.x - t.x) / 2, (size.y - t.y) / 2);
    }

    wxString caption_;
    std::function<void()> click_;
    std::function<void()> hover_;
    bool hover_on_ = false;
};

// A token list: a virtual report list reading its rows from the model.
class TokenList : public wxListCtrl {
  public:
    TokenList(wxWindow* parent, controls::ListView& model)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          model_(model) {
        for (std::size_t c = 0; c < model.columns.size(); ++c)
            AppendColumn(W(model.columns[c].text), wxLIST_FORMAT_LEFT,
                         Px(model.columns[c].widthTwips));
        bold_.SetFont(GetFont().Bold());
    }
    // Follows the model's row count and repaints.
    void SyncRows() {
        if (GetItemCount() != model_.Count()) SetItemCount(model_.Count());
        Refresh();
    }

  private:
    wxString OnGetItemText(long item, long column) const override {
        if (item < 0 || item >= model_.Count()) return {};
        const auto& row = model_.items[static_cast<std::size_t>(item)];
        const std::string text = column == 0 ? row.text : row.SubItem(static_cast<int>(column));
        // Line feeds and blanks are tokens too; show them so the row can be read.
        if (column == 0 && text == "\n") return W("\u21B5");
        if (column == 0 && text == " ") return W("\u2423");
        return W(text);
    }
    wxItemAttr* OnGetItemAttr(long item) const override {
        if (item < 0 || item >= model_.Count()) return nullptr;
        const auto& row = model_.items[static_cast<std::size_t>(item)];
        if (!row.bold && row.foreColor == 0) return nullptr;
        wxItemAttr& a = row.bold ? bold_ : plain_;
        const std::uint32_t c = row.foreColor;
        a.SetTextColour(wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        return &a;
    }

    controls::ListView& model_;
    mutable wxItemAttr bold_;
    mutable wxItemAttr plain_;
};

class SuggestionsFrame : public wxFrame {
  public:
    SuggestionsFrame(wxWindow* parent, frmSuggestions& m)
        : wxFrame(parent, wxID_ANY, W(m.caption), wxDefaultPosition, wxSize(900, 620)), m_(m) {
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
            lists_[i] = new TokenList(tabs_, m.lstSuggestions[i]);
            tabs_->AddPage(lists_[i], W(m.SSTab1.captions[i]));
            lists_[i]->Bind(wxEVT_LIST_ITEM_SELECTED, [this, i](wxListEvent& e) {
                if (syncing_) return;
                m_.lstSuggestions_ItemClick(i, static_cast<int>(e.GetIndex()) + 1);
            });
        }
        tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
            if (syncing_ || e.GetEventObject() != tabs_) return;
            m_.SSTab1.tab = e.GetSelection();
            m_.SSTab1_Click();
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
        alternatives_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            if (syncing_) return;
            m_.txtSuggestions.text = U(alternatives_->GetValue());
            m_.txtSuggestions_Change();
        });
        right->Add(alternatives_, 0, wxEXPAND | wxBOTTOM, 6);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        manual_ = new wxCheckBox(picture1_, wxID_ANY, W(m.chkDontPrompt.caption));
        manual_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            if (!syncing_) m_.chkDontPrompt.value = manual_->GetValue();
        });
        row->Add(manual_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        getSuggestion_ = new ImageCommand(
            picture1_, W(m.lblOpenSite.caption), [this] { m_.lblOpenSite_Click(); },
            [this] { m_.lblOpenSite_MouseMove(); });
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
        importSpintax_ = new ImageCommand(picture1_, W(m.cmdImportSpintax.caption),
                                          [this] {
                                              m_.cmdImportSpintax_Click();
                                              Sync();
                                          },
                                          {});
        importSpintax_->SetToolTip(W(m.cmdImportSpintax.toolTip));
        buttons->Add(importSpintax_, 0, wxRIGHT, 8);
        ok_ = new ImageCommand(
            picture1_, W(m.cmdOk.caption), [this] { m_.cmdOk_Click(); },
            [this] { m_.cmdOk_MouseMove(); });
        cancel_ = new ImageCommand(
            picture1_, W(m.cmdcancel.caption), [this] { m_.cmdcancel_Click(); },
            [this] { m_.cmdcancel_MouseMove(); });
        buttons->Add(ok_, 0, wxRIGHT, 8);
        buttons->Add(cancel_, 0);
        right->Add(buttons, 0, wxALIGN_RIGHT);
        picture1_->SetSizer(right);
        picture1_->Bind(wxEVT_MOTION, [this](wxMouseEvent&) { m_.Picture1_MouseMove(); });
        body->Add(picture1_, 1, wxEXPAND | wxRIGHT, 8);
        outer->Add(body, 1, wxEXPAND | wxBOTTOM, 8);
        root->SetSizer(outer);

        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            if (e.CanVeto()) {
                // The window is never destroyed by a close: the model hides it.
                e.Veto();
                m_.Form_QueryUnload();
            } else {
                e.Skip();
            }
        });
        Sync();
    }

    // Mirrors the model into the widgets.
    void Sync() {
        syncing_ = true;
        if (GetTitle() != W(m_.caption)) SetTitle(W(m_.caption));
        Enable(m_.enabled);
        if (tabs_->GetSelection() != m_.SSTab1.tab && m_.SSTab1.tab >= 0 && m_.SSTab1.tab < 2)
            tabs_->ChangeSelection(static_cast<std::size_t>(m_.SSTab1.tab));
        for (int i = 0; i < 2; ++i) {
            lists_[i]->SyncRows();
            const int sel = m_.lstSuggestions[i].selected;
            if (sel >= 0 && sel < lists_[i]->GetItemCount() &&
                !(lists_[i]->GetItemState(sel, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
                lists_[i]->SetItemState(sel, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
        SetLabel(total_, m_.lblTotal.caption);
        SetLabel(message_, m_.lblMessage.caption);
        SetLabel(activeWord_, m_.lblActiveWord.caption);
        activeWord_->Show(m_.lblActiveWord.visible);
        if (U(alternatives_->GetValue()) != m_.txtSuggestions.text)
            alternatives_->ChangeValue(W(m_.txtSuggestions.text));
        alternatives_->Enable(m_.txtSuggestions.enabled);
        if (U(sample_->GetValue()) != m_.txtSample.text) sample_->ChangeValue(W(m_.txtSample.text));
        manual_->SetValue(m_.chkDontPrompt.value);
        getSuggestion_->Set(m_.imglblOpenSite.picture, W(m_.lblOpenSite.caption));
        ok_->Set(m_.imgCmdOk.picture, W(m_.cmdOk.caption));
        if (importSpintax_->IsEnabled() != m_.cmdImportSpintax.enabled)
            importSpintax_->Enable(m_.cmdImportSpintax.enabled);
        cancel_->Set(m_.imgCmdCancel.picture, W(m_.cmdcancel.caption));
        SetLabel(word_, m_.lblWord.caption);
        const int range = std::max(1, m_.pBar.max - m_.pBar.min);
        if (bar_->GetRange() != range) bar_->SetRange(range);
        bar_->SetValue(std::clamp(m_.pBar.value - m_.pBar.min, 0, range));
        if (status_->IsShown() != m_.pctStatus.visible) {
            status_->Show(m_.pctStatus.visible);
            picture1_->Layout();
        }
        if (IsShown() != m_.visible) Show(m_.visible);
        syncing_ = false;
    }

    wxNotebook* tabs_ = nullptr;
    TokenList* lists_[2] = {nullptr, nullptr};
    wxTextCtrl* alternatives_ = nullptr;
    wxTextCtrl* sample_ = nullptr;
    wxCheckBox* manual_ = nullptr;
    ImageCommand* getSuggestion_ = nullptr;
    ImageCommand* ok_ = nullptr;
    ImageCommand* importSpintax_ = nullptr;  // "Import Spintax"
    ImageCommand* cancel_ = nullptr;
    wxPanel* status_ = nullptr;

  private:
    static void SetLabel(wxStaticText* t, const std::string& s) {
        if (t->GetLabel() != W(s)) t->SetLabel(W(s));
    }

    frmSuggestions& m_;
    bool syncing_ = false;
    wxStaticText* heading_ = nullptr;
    wxStaticText* selectHint_ = nullptr;
    wxStaticText* total_ = nullptr;
    wxStaticText* message_ = nullptr;
    wxStaticText* activeWord_ = nullptr;
    wxStaticText* sampleHint_ = nullptr;
    wxStaticText* word_ = nullptr;
    wxGauge* bar_ = nullptr;
    wxPanel* picture1_ = nullptr;
};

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
        list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_SINGLE_SEL);
        list_->EnableCheckBoxes(true);
        for (const auto& c : m.lstSuggestionsFromWeb.columns)
            list_->AppendColumn(W(c.text), wxLIST_FORMAT_LEFT, Px(c.widthTwips));
        for (int r = 1; r <= m.lstSuggestionsFromWeb.Count(); ++r) {
            const auto& row = m.lstSuggestionsFromWeb.Item(r);
            const long i = list_->InsertItem(r - 1, W(row.text));
            list_->SetItem(i, 1, W(row.SubItem(1)));
            list_->CheckItem(i, row.checked);
        }
        auto onCheck = [this](wxListEvent& e, bool on) {
            m_.lstSuggestionsFromWeb_ItemCheck(static_cast<int>(e.GetIndex()) + 1, on);
        };
        list_->Bind(wxEVT_LIST_ITEM_CHECKED, [onCheck](wxListEvent& e) { onCheck(e, true); });
        list_->Bind(wxEVT_LIST_ITEM_UNCHECKED, [onCheck](wxListEvent& e) { onCheck(e, false); });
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
        save_ = new ImageCommand(
            pctOptions_, W(m.lblSuggestionOk.caption), [this] { m_.lblSuggestionOk_Click(); },
            [this] { m_.cmdSuggestionOk_MouseMove(); });
        ignore_ = new ImageCommand(
            pctOptions_, W(m.lblIgnore.caption), [this] { m_.lblIgnore_Click(); },
            [this] { m_.cmdIgnore_MouseMove(); });
        b->AddStretchSpacer();
        b->Add(save_, 0, wxRIGHT, 8);
        b->Add(ignore_, 0);
        pctOptions_->SetSizer(b);
        pctOptions_->Bind(wxEVT_MOTION, [this](wxMouseEvent&) { m_.pctOptions_MouseMove(); });
        s->Add(pctOptions_, 0, wxEXPAND | wxALL, 8);
        SetSizer(s);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_.Form_QueryUnload(); });
        m_.onChanged = [this] { Sync(); };
    }
    ~ConfirmDialog() override { m_.onChanged = nullptr; }

    // Mirrors the model; ends the modal loop once the model is closed.
    void Sync() {
        save_->Set(m_.cmdSuggestionOk.picture, W(m_.lblSuggestionOk.caption));
        ignore_->Set(m_.cmdIgnore.picture, W(m_.lblIgnore.caption));
        doNotPrompt_->SetValue(m_.chkSuggestionDoNotPrompt.value);
        if (m_.closed && IsModal()) EndModal(wxID_CANCEL);
    }

    wxListCtrl* list_ = nullptr;
    wxTextCtrl* custom_ = nullptr;
    wxCheckBox* doNotPrompt_ = nullptr;
    ImageCommand* save_ = nullptr;
    ImageCommand* ignore_ = nullptr;

  private:
    frmConfirmOptions& m_;
    wxPanel* pctOptions_ = nullptr;
};

class DialogPresenter : public ConfirmWindowPresenter {
  public:
    explicit DialogPresenter(std::function<wxWindow*()> parent) : parent_(std::move(parent)) {}
    void ShowModal(frmConfirmOptions& form) override {
        ConfirmDialog dlg(parent_(), form);
        form.visible = true;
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
    SynonymViewsImpl(frmSuggestions& model, wxWindow* parent)
        : model_(model), presenter_([this]() -> wxWindow* { return frame_.get(); }) {
        frame_ = new views::SuggestionsFrame(parent, model);
        model_.onChanged = [this] { Sync(); };
        model_.SetConfirmPresenter(&presenter_);
    }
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
    wxWeakRef<views::SuggestionsFrame> frame_;
};

}  // namespace

std::unique_ptr<SynonymViews> CreateSynonymViews(frmSuggestions& model, wxWindow* parent) {
    return std::make_unique<SynonymViewsImpl>(model, parent);
}

}  // namespace vm::synonyms::views
