#pragma once
// frmConfirmOptions: the confirm-suggestions window. The thesaurus lookup
// creates one for each word with entries, fills it and shows it modally;
// "Save Selected" hands the chosen alternatives straight to the target row
// of the suggestions window.

#include <functional>
#include <string>

#include "controls/controls.h"
#include "synonyms/ui_parts.h"

namespace vm::synonyms {

class frmSuggestions;
class frmConfirmOptions;

// Shows a confirm window modally and returns once it is closed. The wx view
// implements it; tests script the user's choice.
class ConfirmWindowPresenter {
  public:
    virtual ~ConfirmWindowPresenter() = default;
    // Shows form modally; returns after the form has been closed.
    virtual void ShowModal(frmConfirmOptions& form) = 0;
};

class frmConfirmOptions {
  public:
    // A window delivering into target (may be null: nothing is delivered).
    explicit frmConfirmOptions(frmSuggestions* target);

    // Loading: the two columns of lstSuggestionsFromWeb, report style.
    void Form_Load();
    // Appends one entry row (text headword, sub-item synonyms), unticked.
    void AddEntry(const std::string& headword, const std::string& synonyms);
    // The user ticked or unticked row (1-based) of lstSuggestionsFromWeb.
    void lstSuggestionsFromWeb_ItemCheck(int row, bool checked);
    // "Do not prompt again." clicked: ticks "Manual" of the suggestions window when now ticked.
    void chkSuggestionDoNotPrompt_Click();
    // "Save Selected": composes the alternatives and delivers them, then closes.
    void cmdSuggestionOk_Click();
    // The caption label "Save Selected" forwards to cmdSuggestionOk_Click.
    void lblSuggestionOk_Click();
    // "Ignore Word": closes without delivering.
    void cmdIgnore_Click();
    // The caption label "Ignore Word" forwards to cmdIgnore_Click.
    void lblIgnore_Click();
    // The close box: closes without delivering.
    void Form_QueryUnload();
    // The alternatives "Save Selected" would deliver now.
    std::string ComposeSelection() const;

    // Pointer over cmdSuggestionOk or its caption label: highlight it.
    void cmdSuggestionOk_MouseMove();
    // Pointer over cmdIgnore or its caption label: highlight it.
    void cmdIgnore_MouseMove();
    // Pointer over the panel pctOptions: both images normal.
    void pctOptions_MouseMove();

    std::string caption = "Select appropriate meaning of word :";  // window title
    bool visible = false;                                          // shown (modal) right now
    bool closed = false;     // closed by one of its commands or the close box
    bool delivered = false;  // "Save Selected" handed alternatives over

    controls::Label lblSuggestLabel;              // the question naming the word
    controls::Label lblSuggestSentence;           // the article text around the word
    controls::ListView lstSuggestionsFromWeb;     // entries: headword | synonyms, with tick boxes
    controls::Label lblCustom;                    // "Add a custom meaning"
    controls::TextBox txtCustom;                  // an own alternative
    controls::CheckBox chkSuggestionDoNotPrompt;  // "Do not prompt again."
    ImageBox cmdSuggestionOk;                     // image button of "Save Selected"
    controls::Label lblSuggestionOk;              // caption label "Save Selected"
    ImageBox cmdIgnore;                           // image button of "Ignore Word"
    controls::Label lblIgnore;                    // caption label "Ignore Word"
    controls::Control pctOptions;                 // the panel holding the commands
    controls::Label lblList;                      // hidden: target list number
    controls::Label lblItem;                      // hidden: target 1-based row number

    std::function<void()> onChanged;  // the view re-reads the model when called

  private:
    void Close();
    void Changed() {
        if (onChanged) onChanged();
    }

    frmSuggestions* target_;
};

}  // namespace vm::synonyms
