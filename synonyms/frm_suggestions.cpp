#include "synonyms/frm_suggestions.h"

#include "common/numeric.h"
#include "common/text.h"
#include "engine/config_page.h"
#include "engine/text_file.h"
#include "platform/message_service.h"
#include "platform/program_service.h"

namespace vm::synonyms {

namespace {

// Marks a row whose word file exists but could not be read: it is never
// written back, so its file is not overwritten by the empty text shown.
constexpr const char* kUnreadableTag = "unreadable";

// The number shown in a selection label, or fallback when it holds none.
int LabelNumber(const controls::Label& l, int fallback) {
    return numeric::ParseCount(l.caption, -32768, 32767).value_or(fallback);
}

}  // namespace

frmSuggestions::frmSuggestions(engine::Engine& engine, const platform::Services& services,
                               MainWindowLink& main, ThesaurusSettings settings)
    : engine_(engine),
      services_(services),
      main_(main),
      lookup_(engine, services, std::move(settings)) {
    lookup_.AttachSuggestions(this);
    cmdImportSpintax.caption = "Import Spintax";
    cmdImportSpintax.toolTip = "Add the groups of single words of a spintax file as alternatives";
    Form_Load();
}

void frmSuggestions::Form_Load() {
    for (auto& list : lstSuggestions) {
        list.columns = {{"Alternate Word", 3000}, {"Suggestions", 0}, {"Similar Items", 1000}};
        list.checkBoxes = false;
    }
    SSTab1.captions = {"Title", "Contents"};
    SSTab1.tab = 0;
    lblMessage.caption = "Enter some alternatives for the word:";
    lblSampleHint.caption =
        "This is a sample content. Click on the list on the left to generate again.";
    chkDontPrompt.caption = "Manual";
    lblOpenSite.caption = "Get Suggenstion";
    cmdOk.caption = "Ok";
    cmdcancel.caption = "Cancel";
    lblPleaseWait.caption = "Please wait. Getting alternatives for:";
    lblHeading.caption = "Suggest Some Alternate Words";
    lblSelectHint.caption = "Select a word here";
    lblList.caption = "0";
    lblList.visible = false;
    lblItem.caption = "-1";
    lblItem.visible = false;
    pctStatus.visible = false;
    txtSuggestions.multiLine = true;
    txtSample.multiLine = true;
    txtSample.locked = true;
}

void frmSuggestions::ClearLists() {
    for (int l = 0; l < 2; ++l) {
        lstSuggestions[l].Clear();
        rowIndex_[l].clear();
        indexedRows_[l] = 0;
    }
    lblItem.caption = "-1";
    // A new pass: no failure of the last one is shown any more.
    failedLookups_ = 0;
    lblMessage.caption = "Enter some alternatives for the word:";
    Changed();
}

void frmSuggestions::IndexRow(int list, int row) {
    rowIndex_[list][text::ToLower(lstSuggestions[list].Item(row).text)] = row;
}

void frmSuggestions::EnsureIndex(int list) {
    const int count = lstSuggestions[list].Count();
    if (count < indexedRows_[list]) {
        // Rows went away outside ClearLists: start again.
        rowIndex_[list].clear();
        indexedRows_[list] = 0;
    }
    for (int r = indexedRows_[list] + 1; r <= count; ++r)
        IndexRow(list, r);
    indexedRows_[list] = count;
}

bool frmSuggestions::FindEarlierRow(const std::string& lowerWord, int& list, int& row) {
    // The last matching row wins, and list 1 comes after list 0.
    for (int l = 1; l >= 0; --l) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            EnsureIndex(l);
            const auto it = rowIndex_[l].find(lowerWord);
            if (it == rowIndex_[l].end()) break;
            if (it->second <= lstSuggestions[l].Count() &&
                text::ToLower(lstSuggestions[l].Item(it->second).text) == lowerWord) {
                list = l;
                row = it->second;
                return true;
            }
            // The rows were replaced behind the index's back: rebuild it once.
            rowIndex_[l].clear();
            indexedRows_[l] = 0;
        }
    }
    return false;
}

void frmSuggestions::AddItems(const std::string& sWord, int iList) {
    if (engine_.bCancelled) return;
    if (iList < 0 || iList > 1) return;
    caption = "Getting alternatives for " + sWord;
    Changed();

    // Earlier row of the same word (through the row index instead of a
    // comparison with every row); pending events run once per token.
    if (services_.Has<platform::ProgramService>())
        services_.Get<platform::ProgramService>().ProcessPendingEvents();
    int foundList = 0;
    int foundRow = 0;
    const bool found = FindEarlierRow(text::ToLower(sWord), foundList, foundRow);
    const std::string foundText =
        found ? lstSuggestions[foundList].Item(foundRow).SubItem(1) : std::string();

    controls::ListView& list = lstSuggestions[iList];
    EnsureIndex(iList);
    controls::ListItem& added = list.Add(sWord);
    added.subItems = {"", ""};
    const int rowNumber = list.Count();
    IndexRow(iList, rowNumber);
    indexedRows_[iList] = rowNumber;

    if (engine_.IsSpinnableWord(sWord)) {
        const engine::WordStore& store = engine_.Store();
        if (store.WordFileExists(sWord)) {
            list.Item(rowNumber).foreColor = kWordFileColour;
            try {
                list.Item(rowNumber).SetSubItem(1, engine::ReadTextFile(store.WordFilePath(sWord)));
            } catch (const engine::FileError& e) {
                list.Item(rowNumber).tag = kUnreadableTag;
                if (services_.Has<platform::MessageService>())
                    services_.Get<platform::MessageService>().Show(platform::Message{
                        engine::kAppTitle,
                        "The alternatives of \"" + sWord + "\" could not be read: " + e.what() +
                            "\r\nThe word file is left as it is.",
                        platform::Buttons::Ok, platform::Icon::Exclamation, 1});
            }
        } else if (found) {
            list.Item(rowNumber).SetSubItem(1, foundText);
        } else {
            // "Manual" as it was when the lookup began: a confirm window that ticks
            // it and then ignores the word delivers nothing for this word.
            const bool manual = chkDontPrompt.value;
            const std::string result = lookup_.LookupThesaurus(sWord, "", iList, rowNumber);
            // The lookup let events run; the row may be gone when the lists were emptied.
            if (manual && rowNumber <= list.Count()) list.Item(rowNumber).SetSubItem(1, result);
            // Why nothing came (the thesaurus could not be reached, ...) shows
            // above the box, instead of a message for every word of the pass.
            if (result.empty() && ShowLookupProblem(sWord) && ++failedLookups_ > 1) {
                lblMessage.caption = "The thesaurus lookups of " + std::to_string(failedLookups_) +
                                     " words failed (the last, \"" + sWord +
                                     "\"): " + lookup_.LastFailure();
                Changed();
            }
        }
        if (found && rowNumber <= list.Count()) list.Item(rowNumber).bold = true;
    }
    lblTotal.caption = "Working with " + std::to_string(list.Count()) + " Words";
    Changed();
}

bool frmSuggestions::ShowLookupProblem(const std::string& word) {
    const std::string& reason = lookup_.LastFailure();
    if (reason.empty() || engine_.bCancelled) return false;
    lblMessage.caption = "The thesaurus lookup of \"" + word + "\" failed: " + reason;
    Changed();
    return true;
}

void frmSuggestions::lstSuggestions_ItemClick(int index, int row) {
    if (index < 0 || index > 1 || row < 1 || row > lstSuggestions[index].Count()) return;
    lblItem.caption = std::to_string(row);
    lblList.caption = std::to_string(index);
    const std::string word = lstSuggestions[index].Item(row).text;
    lstSuggestions[index].selected = row - 1;
    if (engine_.IsSpinnableWord(word)) {
        txtSuggestions.enabled = true;
        lblMessage.caption = "Enter some alternatives for the word:";
        lblActiveWord.visible = true;
    } else {
        txtSuggestions.enabled = false;
        lblMessage.caption = "No alternatives needed for this word. Please select another word";
        lblActiveWord.visible = false;
    }
    SetSuggestionsText(lstSuggestions[index].Item(row).SubItem(1));
    lblActiveWord.caption = word;
    PopulateContent();
    Changed();
}

void frmSuggestions::lstSuggestions_ItemCheck(int index, int row) {
    if (index < 0 || index > 1 || row < 1 || row > lstSuggestions[index].Count()) return;
    auto& item = lstSuggestions[index].Item(row);
    item.checked = !item.checked;
    Changed();
}

void frmSuggestions::txtSuggestions_Change() {
    const int item = LabelNumber(lblItem, -1);
    const int list = LabelNumber(lblList, -1);
    if (item > 0 && list >= 0 && list <= 1 && item <= lstSuggestions[list].Count())
        lstSuggestions[list].Item(item).SetSubItem(1, txtSuggestions.text);
}

void frmSuggestions::SetSuggestionsText(const std::string& s) {
    if (txtSuggestions.text == s) return;
    txtSuggestions.text = s;
    txtSuggestions_Change();
    Changed();
}

void frmSuggestions::DeliverAlternatives(int list, int row, const std::string& s) {
    lblList.caption = std::to_string(list);
    lblItem.caption = std::to_string(row);
    txtSuggestions.text = s;
    // Written even when the box already held s, so the choice always reaches the row.
    txtSuggestions_Change();
    Changed();
}

void frmSuggestions::SSTab1_Click() {
    lblList.caption = std::to_string(SSTab1.tab);
    lblItem.caption = "-1";
    Changed();
}

void frmSuggestions::PopulateContent() {
    SaveData();
    if (SSTab1.tab == 0)
        txtSample.text = engine_.GenerateTitle();
    else if (SSTab1.tab == 1)
        txtSample.text = engine_.GenerateContents();
    Changed();
}

bool frmSuggestions::SaveData() {
    const engine::WordStore& store = engine_.Store();
    std::vector<std::pair<std::string, std::string>> failures;
    for (int l = 0; l < 2; ++l) {
        for (const auto& row : lstSuggestions[l].items) {
            if (row.checked || row.bold || row.tag == kUnreadableTag) continue;
            if (!engine_.IsSpinnableWord(row.text)) continue;
            const std::string alternatives = row.SubItem(1);
            try {
                // A file that already holds exactly this text needs no new write.
                if (store.WordFileExists(row.text) &&
                    engine::ReadTextFile(store.WordFilePath(row.text)) == alternatives)
                    continue;
            } catch (const engine::FileError&) {
                // Unreadable: try to write it below.
            }
            try {
                store.Write(row.text, alternatives);
            } catch (const engine::FileError& e) {
                failures.emplace_back(row.text, e.what());
            }
        }
    }
    if (failures.empty()) return true;
    std::string msg = "The alternatives of these words could not be saved:\r\n";
    const std::size_t shown = std::min<std::size_t>(failures.size(), 10);
    for (std::size_t i = 0; i < shown; ++i)
        msg += "\r\n\"" + failures[i].first + "\": " + failures[i].second;
    if (failures.size() > shown)
        msg += "\r\n... and " + std::to_string(failures.size() - shown) + " more";
    msg += "\r\n\r\nThe alternatives are kept in the list; nothing was lost.";
    if (services_.Has<platform::MessageService>())
        services_.Get<platform::MessageService>().Show(platform::Message{
            engine::kAppTitle, msg, platform::Buttons::Ok, platform::Icon::Exclamation, 1});
    return false;
}

void frmSuggestions::lblOpenSite_Click() {
    enabled = false;
    chkDontPrompt.value = false;
    Changed();
    const int item = LabelNumber(lblItem, -1);
    const int list = LabelNumber(lblList, -1);
    // Title rows are served as well as contents rows.
    if (item > 0 && list >= 0 && list <= 1 && item <= lstSuggestions[list].Count()) {
        const std::string word = lstSuggestions[list].Item(item).text;
        const std::string result = lookup_.LookupThesaurus(word, "", list, item);
        const bool failed = result.empty() && ShowLookupProblem(word);
        // Meanings shown in the confirm window are something found, even when
        // none of them is stored without review (offline: a word read as two
        // parts of speech in the article).
        if (result.empty() && (failed || lookup_.AllEntries().empty()) &&
            services_.Has<platform::MessageService>())
            services_.Get<platform::MessageService>().Show(platform::Message{
                engine::kAppTitle,
                failed ? lblMessage.caption + "\r\nYou will have to type the alternatives yourself."
                       : "Could not think of an alternative. You will have to type one yourself.",
                platform::Buttons::Ok, failed ? platform::Icon::Exclamation : platform::Icon::None,
                1});
    }
    enabled = true;
    Changed();
}

void frmSuggestions::imglblOpenSite_Click() {
    lblOpenSite_Click();
}

void frmSuggestions::cmdOk_Click() {
    // A word file that could not be written keeps the window open, so the
    // user can retry or keep the alternatives; the message names the words.
    if (SaveData()) Close();
}

void frmSuggestions::imgCmdOk_Click() {
    cmdOk_Click();
}

void frmSuggestions::cmdcancel_Click() {
    engine_.bCancelled = true;
    Close();
    main_.ShowWaitWindow();
    main_.HideMainWindow();
    // After the token pass nothing else would finish the cancellation.
    if (!main_.IsProcessingArticle()) main_.FinishCancelAfterPass();
}

void frmSuggestions::imgCmdCancel_Click() {
    cmdcancel_Click();
}

bool frmSuggestions::Form_QueryUnload() {
    Hide();
    main_.ShowMainWindow();
    main_.SetButton(true);
    main_.BringVerifyPageToFront();
    main_.cmdVerifyTryAgain_Click();
    return true;  // refuse the close: the window stays in memory, hidden
}

void frmSuggestions::Show() {
    visible = true;
    Changed();
}

void frmSuggestions::Hide() {
    visible = false;
    Changed();
}

void frmSuggestions::cmdOk_MouseMove() {
    imgCmdOk.picture = kPicHover;
    Changed();
}

void frmSuggestions::cmdcancel_MouseMove() {
    imgCmdCancel.picture = kPicHover;
    Changed();
}

void frmSuggestions::lblOpenSite_MouseMove() {
    imglblOpenSite.picture = kPicHover;
    Changed();
}

void frmSuggestions::Picture1_MouseMove() {
    imgCmdOk.picture = kPicNormal;
    imgCmdCancel.picture = kPicNormal;
    imglblOpenSite.picture = kPicNormal;
    Changed();
}

}  // namespace vm::synonyms
