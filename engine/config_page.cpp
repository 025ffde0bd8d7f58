/*
 * Builds the input stage's configuration controls and turns their selections into the two numbers
 * the engine reads. It also handles the clicks that edit the ignored-words list, showing OK
 * notices and Yes/No questions through the message service. The constructor sets captions and
 * tooltips, and Load fills the two combo boxes with their entries and defaults. Until an entry is
 * selected, both getters fall back to 3.
 */
#include "engine/config_page.h"

#include "common/text.h"
#include "platform/message_service.h"

namespace vm::engine {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using platform::Message;
using platform::MessageService;

ConfigPage::ConfigPage(const platform::Services& services) : services_(services) {
    cmbCustomizationLevel.toolTip =
        "Select how much customization do you want. More level means more unique content";
    cmbIgnoreWords.toolTip = "You can ignore words that are smaller than this number of alphabets.";
    cmdIgnoreWordsAdd.caption = "Add to list";
    cmdIgnoreWordsRemove.caption = "Remove";
    cmdIgnoreWordsClear.caption = "Clear list";
    lblCustomizationLevel.caption = "Customization Level:";
    lblIgnoreWordsLess.caption = "Ignore words less than:";
    lblAddNewWord.caption = "Add new word:";
    lblExplain1.caption =
        "The words that you add here will not be altered in the customized text. These words "
        "will be ignored for all processing.";
    lblExplain2.caption =
        "Also make sure that the words DO NOT contain spaces or punctuation marks (,.:; etc)";
    lblExplain3.caption =
        "You can use this to ensure that the keyword density of the articles that you are "
        "customizing is not changed.";
    // The list's column is part of its design, so a view made before the
    // page loads shows it too.
    lstIgnoreWords.columns = {{"Ignored Words", 3000}};
    chkTidy.caption = "Tidy after spinning: fix \"a\"/\"an\" and doubled words";
    chkTidy.toolTip =
        "After a word is replaced, make \"a\" or \"an\" before it fit its first sound and "
        "reduce a word the replacement doubled (\"the the\") to one";
}

void ConfigPage::Load() {
    cmbCustomizationLevel.Clear();
    for (const char* s : {"Maximum", "Level 3", "Level 2", "Level 1", "Minimum"})
        cmbCustomizationLevel.AddItem(s);
    cmbCustomizationLevel.Select("Level 2");
    cmbIgnoreWords.Clear();
    for (const char* s : {"2 Letters", "3 Letters", "4 Letters", "5 Letters"})
        cmbIgnoreWords.AddItem(s);
    cmbIgnoreWords.Select("3 Letters");
    lstIgnoreWords.columns = {{"Ignored Words", 3000}};
}

int ConfigPage::CustomizationDivisor() const {
    const int i = cmbCustomizationLevel.listIndex;
    // The list index maps to the divisor by adding one: "Maximum" at index 0 gives 1 and "Minimum"
    // at index 4 gives 5. Any other index, such as no selection, gives 3, the divisor of the
    // "Level 2" default.
    return (i >= 0 && i < 5) ? i + 1 : 3;
}

int ConfigPage::MinimumLetters() const {
    const std::string t = cmbIgnoreWords.Text();
    // Only the first character of the selected text is read, so "4 Letters" gives 4. An empty
    // text, or a first character outside '2' to '5', gives 3.
    if (!t.empty() && t[0] >= '2' && t[0] <= '5') return t[0] - '0';
    return 3;
}

void ConfigPage::Notice(const std::string& text) {
    services_.Get<MessageService>().Show(Message{kAppTitle, text, Buttons::Ok, Icon::None, 1});
}

bool ConfigPage::Confirm(const std::string& text) {
    return services_.Get<MessageService>().Show(
               Message{kAppTitle, text, Buttons::YesNo, Icon::Information, 1}) == Answer::Yes;
}

void ConfigPage::cmdIgnoreWordsAdd_Click() {
    const std::string w = txtIgnoreWord.text;
    if (w.empty()) {
        Notice("Please make sure that the ignore word is not empty");
        return;
    }
    const int n = MinimumLetters();
    // The word must be longer than N, not equal to it, which matches the engine's word filter.
    // With N = 3, "cats" is accepted and "cat" is refused.
    if (static_cast<int>(text::Length(w)) <= n) {
        Notice("Please make sure that the number of letters in ignore word is more than " +
               std::to_string(n));
        return;
    }
    std::string found;
    // All four characters are checked, and the last one found is the one named: "it's done"
    // reports "'" rather than the space.
    for (const char* c : {" ", ".", ",", "'"})
        if (w.find(c) != std::string::npos) found = c;
    if (!found.empty()) {
        Notice("Please make sure that the letter \"" + found + "\" is NOT there in your word");
        return;
    }
    lstIgnoreWords.Add(w);
    txtIgnoreWord.text.clear();
}

void ConfigPage::cmdIgnoreWordsRemove_Click() {
    const int sel = lstIgnoreWords.selected;
    // The selection is zero-based, so the check runs against Count before the index is used.
    if (sel < 0 || sel >= lstIgnoreWords.Count()) {
        Notice("Please select a word from the list on the left");
        return;
    }
    // Item and Remove count from one, so the zero-based selection is shifted by one for both.
    const std::string entry = lstIgnoreWords.Item(sel + 1).text;
    if (Confirm("Are you sure you want to remove the word \"" + entry +
                "\" from the Ignored Words List"))
        lstIgnoreWords.Remove(sel + 1);
}

void ConfigPage::cmdIgnoreWordsClear_Click() {
    if (Confirm("Are you sure you want to remove ALL THE WORDS from the list"))
        lstIgnoreWords.Clear();
}

}  // namespace vm::engine
