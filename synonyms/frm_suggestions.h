#pragma once
// frmSuggestions: the window in which the user attaches alternatives to the
// words of the article. The token pass hands it every token through
// AddItems; each spinnable word gets its alternatives from its word file
// (blue row), from an earlier row of the same word (bold row) or from the
// thesaurus. The user selects rows, edits alternatives, asks the thesaurus
// again, and sees a sample variant. Closing it in any way hides it (it is
// never destroyed) and brings the main window back on its verify page.

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/controls.h"
#include "engine/engine.h"
#include "platform/services.h"
#include "synonyms/main_window_link.h"
#include "synonyms/thesaurus.h"
#include "synonyms/ui_parts.h"

namespace vm::synonyms {

// Pure blue, the colour of rows whose alternatives came from their word file.
inline constexpr std::uint32_t kWordFileColour = 0x0000FF;

// The suggestions window's own caption, shown when no token is arriving.
inline constexpr const char* kSuggestionsCaption = "Confirm Suggestions";

class frmSuggestions {
  public:
    // A window on engine (tokens, word filter, store, generator, bCancelled),
    // reaching message boxes, event pumping and page loads through services
    // and the main window through main.
    frmSuggestions(engine::Engine& engine, const platform::Services& services, MainWindowLink& main,
                   ThesaurusSettings settings = {});

    // Loading: columns of both lists, tabs, captions; run once by the constructor.
    void Form_Load();

    // Adds the row of one token to list iList (0 title, 1 contents) and finds
    // the alternatives of a spinnable word; does nothing while bCancelled is set.
    void AddItems(const std::string& sWord, int iList);
    // Empties both token lists and the selection (the token pass's start).
    void ClearLists();

    // A click on row (1-based) of lstSuggestions(index).
    void lstSuggestions_ItemClick(int index, int row);
    // A tick change reported for row (1-based) of lstSuggestions(index): inverts its tick.
    void lstSuggestions_ItemCheck(int index, int row);
    // The text of txtSuggestions changed: row lblItem of list lblList takes it.
    void txtSuggestions_Change();
    // Sets txtSuggestions' text as a program change; the change rule runs when the text differs.
    void SetSuggestionsText(const std::string& s);
    // Hands alternatives to row (1-based) of list: the selection labels take
    // list and row, the box takes s, and the row takes s even when the box
    // already held it.
    void DeliverAlternatives(int list, int row, const std::string& s);
    // A click on a tab of SSTab1 (SSTab1.tab already holds the tab now shown).
    void SSTab1_Click();

    // Saves, then puts a sample variant of the shown tab into txtSample.
    void PopulateContent();
    // Writes the alternatives of every spinnable, unticked, non-bold row into
    // its word file. A file that cannot be written is reported in one message
    // naming the words and reasons; the rows keep their text. True when all were written.
    bool SaveData();

    // "Get Suggenstion": asks the thesaurus again for the selected word.
    void lblOpenSite_Click();
    // Shows in lblMessage why the last lookup of word failed (the thesaurus
    // could not be reached, ...); false, and nothing shown, when it did not fail.
    bool ShowLookupProblem(const std::string& word);
    // The image beside "Get Suggenstion" forwards to lblOpenSite_Click.
    void imglblOpenSite_Click();
    // Ok: saves, then closes (stays open when a word file could not be written).
    void cmdOk_Click();
    // The image beside "Ok" forwards to cmdOk_Click.
    void imgCmdOk_Click();
    // Cancel: sets bCancelled, closes, shows the wait window and hides the main window.
    void cmdcancel_Click();
    // The image beside "Cancel" forwards to cmdcancel_Click.
    void imgCmdCancel_Click();

    // Every attempt to close (Ok, Cancel, close box, the token pass): hides the
    // window, shows the main window on its verify page with a new variant, and
    // returns true, meaning the close is refused (the window stays in memory).
    bool Form_QueryUnload();
    // Closes the window the way the close box does (runs Form_QueryUnload).
    void Close() { Form_QueryUnload(); }
    // Shows the window (not modal).
    void Show();
    // Hides the window.
    void Hide();

    // Pointer over cmdOk or imgCmdOk.
    void cmdOk_MouseMove();
    // Pointer over cmdcancel or imgCmdCancel.
    void cmdcancel_MouseMove();
    // Pointer over lblOpenSite or imglblOpenSite.
    void lblOpenSite_MouseMove();
    // Pointer over the panel Picture1: all three images normal.
    void Picture1_MouseMove();

    // Tells the view to re-read the model (after a direct change of controls).
    void Refresh() { Changed(); }
    // The thesaurus lookup this window uses.
    ThesaurusLookup& Lookup() { return lookup_; }
    // Who shows the confirm windows of this window's lookups.
    void SetConfirmPresenter(ConfirmWindowPresenter* p) { lookup_.SetConfirmPresenter(p); }
    // The engine this window works on.
    engine::Engine& Engine() { return engine_; }

    std::string caption = kSuggestionsCaption;  // window title
    bool visible = false;                         // shown
    bool enabled = true;  // accepts input (off while "Get Suggenstion" runs)

    controls::TabControl SSTab1;                       // "Title", "Contents"
    std::array<controls::ListView, 2> lstSuggestions;  // token lists of title (0) and contents (1)
    controls::TextBox txtSuggestions;                  // alternatives of the selected row
    controls::Label lblMessage;                        // what the box is for
    controls::Label lblActiveWord;                     // the selected word
    controls::TextBox txtSample;                       // a sample variant
    controls::Label lblSampleHint;                     // hint beside the sample
    controls::CheckBox chkDontPrompt;                  // "Manual"
    controls::Label lblOpenSite;                       // "Get Suggenstion"
    ImageBox imglblOpenSite;                           // its image button
    // "Import Spintax": reads a spintax file, shows what its groups of single
    // words would add to the word files, and on Yes stores it; rows of those
    // words take the added alternatives too, so Ok keeps them.
    void cmdImportSpintax_Click();
    controls::Label cmdImportSpintax;                  // "Import Spintax"
    controls::Label cmdOk;                             // "Ok"
    ImageBox imgCmdOk;                                 // its image button
    controls::Label cmdcancel;                         // "Cancel"
    ImageBox imgCmdCancel;                             // its image button
    controls::Control pctStatus;                       // status panel of the token pass
    controls::ProgressBar pBar;                        // progress of the token pass
    controls::Label lblWord;                           // the token being added
    controls::Label lblPleaseWait;                     // "Please wait. Getting alternatives for:"
    controls::Label lblTotal;                          // "Working with n Words"
    controls::Label lblList;                           // hidden: selected list number
    controls::Label lblItem;                           // hidden: selected 1-based row, "-1" none
    controls::Label lblHeading;                        // "Suggest Some Alternate Words"
    controls::Label lblSelectHint;                     // "Select a word here"
    controls::Control Picture1;                        // the panel under the commands

    std::function<void()> onChanged;  // the view re-reads the model when called

  private:
    int failedLookups_ = 0;  // lookups of the current token pass that failed
    void Changed() {
        if (onChanged) onChanged();
    }
    // The last earlier row of word (lower case) in list 1, else list 0; false when none.
    bool FindEarlierRow(const std::string& lowerWord, int& list, int& row);
    void IndexRow(int list, int row);
    void EnsureIndex(int list);

    engine::Engine& engine_;
    const platform::Services& services_;
    MainWindowLink& main_;
    ThesaurusLookup lookup_;
    // Last row (1-based) of each lower-cased token per list, kept as rows are added.
    std::array<std::unordered_map<std::string, int>, 2> rowIndex_;
    std::array<int, 2> indexedRows_{0, 0};
};

}  // namespace vm::synonyms
