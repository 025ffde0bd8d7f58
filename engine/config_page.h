#pragma once
// The configuration panel of the input stage: customization level, minimum
// word length and the ignored-words list, with the three commands that edit
// the list. The word filter and the generator read these controls at every
// use; nothing here is saved between runs.

#include <string>

#include "controls/controls.h"
#include "platform/services.h"

namespace vm::engine {

// The application's title, the caption of Verbamill's message boxes.
inline constexpr const char* kAppTitle = "Verbamill";

class ConfigPage {
  public:
    // A page whose messages go through the message service of `services`.
    explicit ConfigPage(const platform::Services& services);

    // Fills both lists, selects "Level 2" and "3 Letters", sets up the ignored-words column.
    void Load();

    // Adds the word of txtIgnoreWord to the list, or shows why not.
    void cmdIgnoreWordsAdd_Click();
    // Removes the selected entry after a Yes/No confirmation.
    void cmdIgnoreWordsRemove_Click();
    // Removes all entries after a Yes/No confirmation.
    void cmdIgnoreWordsClear_Click();

    // Customization divisor D: 1 for "Maximum" to 5 for "Minimum" (3 when nothing is selected).
    int CustomizationDivisor() const;
    // Minimum letters N: the number of the selected "n Letters" entry (3 when nothing is selected).
    int MinimumLetters() const;

    controls::ComboBox cmbCustomizationLevel;  // "Maximum" ... "Minimum"
    controls::ComboBox cmbIgnoreWords;         // "2 Letters" ... "5 Letters"
    controls::TextBox txtIgnoreWord;           // the word to add
    controls::ListView lstIgnoreWords;         // the ignored words, one column
    controls::Label cmdIgnoreWordsAdd;         // "Add to list"
    controls::Label cmdIgnoreWordsRemove;      // "Remove"
    controls::Label cmdIgnoreWordsClear;       // "Clear list"
    controls::Label lblCustomizationLevel;     // "Customization Level:"
    controls::Label lblIgnoreWordsLess;        // "Ignore words less than:"
    controls::Label lblAddNewWord;             // "Add new word:"
    controls::Label lblExplain1;               // explanatory texts
    controls::Label lblExplain2;
    controls::Label lblExplain3;
    // Off by default: after spinning, fix "a"/"an" before replaced words and
    // reduce words doubled by a replacement.
    controls::CheckBox chkTidy;

  private:
    // An OK-only notice captioned with the application title.
    void Notice(const std::string& text);
    // A Yes/No question with the information icon; true on Yes.
    bool Confirm(const std::string& text);

    const platform::Services& services_;
};

}  // namespace vm::engine
