/*
 * The model of the confirm window. Form_Load sets its captions and columns, AddEntry adds unticked
 * rows, and the user's ticks plus the custom text are joined into one alternatives string. "Save
 * Selected" delivers that string to the target suggestions window at the list and row held in the
 * hidden labels lblList and lblItem, then closes. The other commands close without delivering.
 */
#include "synonyms/frm_confirm_options.h"

#include "common/numeric.h"
#include "common/text.h"
#include "synonyms/frm_suggestions.h"

namespace vm::synonyms {

frmConfirmOptions::frmConfirmOptions(frmSuggestions* target) : target_(target) {
    Form_Load();
}

void frmConfirmOptions::Form_Load() {
    lstSuggestionsFromWeb.columns = {{"Word", 2500}, {"Suggestions", 15000}};
    lstSuggestionsFromWeb.checkBoxes = true;
    lblSuggestLabel.caption = "Which word is closest in meaning to xxxxx in the sentence:";
    lblCustom.caption = "Add a custom meaning";
    chkSuggestionDoNotPrompt.caption = "Do not prompt again.";
    chkSuggestionDoNotPrompt.value = false;
    lblSuggestionOk.caption = "Save Selected";
    lblIgnore.caption = "Ignore Word";
    lblList.visible = false;
    lblItem.visible = false;
}

void frmConfirmOptions::AddEntry(const std::string& headword, const std::string& synonyms) {
    controls::ListItem& row = lstSuggestionsFromWeb.Add(headword);
    row.SetSubItem(1, synonyms);
    row.checked = false;
}

void frmConfirmOptions::lstSuggestionsFromWeb_ItemCheck(int row, bool checked) {
    // Rows are 1-based; a row outside 1..Count() is ignored.
    if (row < 1 || row > lstSuggestionsFromWeb.Count()) return;
    lstSuggestionsFromWeb.Item(row).checked = checked;
}

void frmConfirmOptions::chkSuggestionDoNotPrompt_Click() {
    // Only ticking is passed on; unticking leaves the target's "Manual" as it is.
    if (chkSuggestionDoNotPrompt.value && target_ != nullptr) {
        target_->chkDontPrompt.value = true;
        target_->Refresh();
    }
}

// Custom text comes first, then ticked rows in list order. Custom "fast" with ticked row "quick" |
// " rapid, swift " gives "fast, quick, rapid, swift"; with nothing at all the result is "".
std::string frmConfirmOptions::ComposeSelection() const {
    std::string s = text::TrimSpaces(txtCustom.text);
    for (const auto& row : lstSuggestionsFromWeb.items) {
        if (!row.checked) continue;
        const std::string pair = row.text + ", " + text::TrimSpaces(row.SubItem(1));
        s = s.empty() ? pair : s + ", " + pair;
    }
    return s;
}

void frmConfirmOptions::cmdSuggestionOk_Click() {
    const std::string s = ComposeSelection();
    if (target_ != nullptr) {
        // The list number must be 0 or 1. Unparsable or out-of-range captions are passed on as -1.
        const auto list = numeric::ParseCount(lblList.caption, 0, 1);
        const auto item = numeric::ParseCount(lblItem.caption, -32768, 32767);
        target_->DeliverAlternatives(list.value_or(-1), item.value_or(-1), s);
    }
    // Set even when there is no target.
    delivered = true;
    Close();
}

void frmConfirmOptions::lblSuggestionOk_Click() {
    cmdSuggestionOk_Click();
}

void frmConfirmOptions::cmdIgnore_Click() {
    Close();
}

void frmConfirmOptions::lblIgnore_Click() {
    cmdIgnore_Click();
}

void frmConfirmOptions::Form_QueryUnload() {
    Close();
}

void frmConfirmOptions::cmdSuggestionOk_MouseMove() {
    cmdSuggestionOk.picture = kPicHover;
    Changed();
}

void frmConfirmOptions::cmdIgnore_MouseMove() {
    cmdIgnore.picture = kPicHover;
    Changed();
}

void frmConfirmOptions::pctOptions_MouseMove() {
    cmdSuggestionOk.picture = kPicNormal;
    cmdIgnore.picture = kPicNormal;
    Changed();
}

// The window is only marked closed and hidden; the view learns of it through onChanged.
void frmConfirmOptions::Close() {
    closed = true;
    visible = false;
    Changed();
}

}  // namespace vm::synonyms
