/*
 * Tests the suggestions window, frmSuggestions, through SynonymsFixture. Pass fills list 0 with
 * one row per title token and list 1 with one row per contents token. A row takes its alternatives
 * from a word file, from the last earlier row with the same word, or from a thesaurus lookup. The
 * lookup goes through the fake page fetch, and through the confirm window's scripted presenter
 * unless "Manual" is ticked. The tests check row text, colour, bold, sub-items, the word files
 * SaveData writes, the messages shown, and the ordered calls made on the main window when the form
 * closes or is cancelled.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "synonyms/curl_page_fetch.h"
#include "synonyms_fixture.h"

namespace vm::synonyms::testing {
namespace {

using Suggestions = SynonymsFixture;

// Column headers, widths in twips and captions are set when the form is built, with no pass run.
TEST_F(Suggestions, LoadsColumnsAndTexts) {
    for (const auto& list : form_->lstSuggestions) {
        ASSERT_EQ(list.columns.size(), 3u);
        EXPECT_EQ(list.columns[0].text, "Alternate Word");
        EXPECT_EQ(list.columns[0].widthTwips, 3000);
        EXPECT_EQ(list.columns[1].text, "Suggestions");
        EXPECT_EQ(list.columns[1].widthTwips, 0);
        EXPECT_EQ(list.columns[2].text, "Similar Items");
        EXPECT_EQ(list.columns[2].widthTwips, 1000);
    }
    EXPECT_EQ(form_->caption, "Confirm Suggestions");
    EXPECT_EQ(form_->SSTab1.captions, (std::vector<std::string>{"Title", "Contents"}));
    EXPECT_EQ(form_->chkDontPrompt.caption, "Manual");
    EXPECT_EQ(form_->lblOpenSite.caption, "Get Suggenstion");
    EXPECT_EQ(form_->lblPleaseWait.caption, "Please wait. Getting alternatives for:");
    EXPECT_EQ(form_->lblSampleHint.caption,
              "This is a sample content. Click on the list on the left to generate again.");
    EXPECT_EQ(form_->lblItem.caption, "-1");
}

// Each source of alternatives is checked in one pass: word file, thesaurus page, and earlier row.
TEST_F(Suggestions, RowsFromWordFileEarlierRowAndThesaurus) {
    WriteWordFile("brown", "tan, dark");
    form_->chkDontPrompt.value = true;  // "Manual": results are stored directly
    // Only the capitalised "Quick" has a page, so any other lookup would find nothing.
    fetch_.AddPage(std::string(kSearch) + "Quick", EntryPage("quick", "fast, rapid"));
    Pass("Quick brown ", "The quick fox, quick brown. ");

    // One row per token, in token order.
    ASSERT_EQ(form_->lstSuggestions[0].Count(), static_cast<int>(engine_.sTitleWords.size()));
    ASSERT_EQ(form_->lstSuggestions[1].Count(), static_cast<int>(engine_.sContentWords.size()));
    // Rows are numbered from 1, so token i sits in row i + 1.
    for (std::size_t i = 0; i < engine_.sContentWords.size(); ++i)
        EXPECT_EQ(Row(1, static_cast<int>(i) + 1).text, engine_.sContentWords[i]);

    // Word file: blue, its text, no lookup.
    EXPECT_EQ(Row(0, 3).text, "brown");
    // The title "Quick brown " splits into Quick, blank, brown, blank, so row 3 is brown, and it
    // takes the word-file colour.
    EXPECT_EQ(Row(0, 3).foreColor, kWordFileColour);
    EXPECT_EQ(Row(0, 3).SubItem(1), "tan, dark");
    // No earlier row holds brown yet, so it is not bold.
    EXPECT_FALSE(Row(0, 3).bold);
    // Thesaurus: the first "Quick" was looked up once, and only it.
    EXPECT_EQ(fetch_.navigated, (std::vector<std::string>{std::string(kSearch) + "Quick"}));
    // The fetch is given a 1234 ms timeout.
    EXPECT_EQ(fetch_.lastTimeoutMs, 1234);
    EXPECT_EQ(Row(0, 1).SubItem(1), "fast, rapid");
    EXPECT_FALSE(Row(0, 1).bold);
    // Later "quick" rows: bold, with the earlier row's alternatives.
    const int q = RowOf(1, "quick");
    EXPECT_TRUE(Row(1, q).bold);
    EXPECT_EQ(Row(1, q).SubItem(1), "fast, rapid");
    // The second "brown" has a word file and an earlier row: blue and bold.
    int brown2 = 0;
    // The loop keeps the last brown in the contents, which has both a word file and an earlier
    // row.
    for (int r = 1; r <= form_->lstSuggestions[1].Count(); ++r)
        if (Row(1, r).text == "brown") brown2 = r;
    EXPECT_EQ(Row(1, brown2).foreColor, kWordFileColour);
    EXPECT_TRUE(Row(1, brown2).bold);
    // Tokens that are no spinnable words get no alternatives and no look.
    EXPECT_EQ(Row(1, RowOf(1, "The")).SubItem(1), "");
    EXPECT_EQ(Row(1, RowOf(1, ",")).SubItem(1), "");
    // Colour 0 means the row took no word-file colour.
    EXPECT_EQ(Row(1, RowOf(1, "fox")).foreColor, 0u);

    EXPECT_EQ(form_->lblTotal.caption,
              "Working with " + std::to_string(engine_.sContentWords.size()) + " Words");
    EXPECT_EQ(form_->caption, "Getting alternatives for  ");
    // Events were pumped while rows were added.
    EXPECT_GE(fakes_.program.pumps, static_cast<int>(engine_.sContentWords.size()));
}

TEST_F(Suggestions, EarlierRowIsTheLastMatchWithItsCurrentText) {
    form_->chkDontPrompt.value = true;
    Pass("Quick ", "quick ");
    // Both rows get other alternatives; a later token takes those of the last
    // matching row (list 1 after list 0), as they are now.
    Row(0, 1).SetSubItem(1, "title text");
    Row(1, 1).SetSubItem(1, "contents text");
    // "Quick " gave two title rows, so this is row 3. List 1 is searched after list 0, so the
    // contents row's text wins.
    form_->AddItems("QUICK", 0);
    EXPECT_EQ(Row(0, 3).SubItem(1), "contents text");
    EXPECT_TRUE(Row(0, 3).bold);
    form_->AddItems("quick", 1);
    EXPECT_EQ(Row(1, 3).SubItem(1), "contents text");
    // A later row copies the earlier row's alternatives as they are now, not as they were when
    // that row was added.
    Row(1, 3).SetSubItem(1, "latest");
    form_->AddItems("Quick", 1);
    EXPECT_EQ(Row(1, 4).SubItem(1), "latest");
    EXPECT_EQ(fetch_.navigated.size(), 1u) << "only the first Quick was looked up";
    // After the lists are emptied no earlier row is found.
    form_->ClearLists();
    form_->AddItems("quick", 1);
    EXPECT_FALSE(Row(1, 1).bold);
}

TEST_F(Suggestions, CancelledAddsNothing) {
    // With bCancelled set, AddItems adds no row and fetches nothing.
    engine_.bCancelled = true;
    form_->AddItems("word", 1);
    EXPECT_EQ(form_->lstSuggestions[1].Count(), 0);
    EXPECT_TRUE(fetch_.navigated.empty());
}

TEST_F(Suggestions, ConfirmWindowDeliversIntoTheNewRow) {
    // One page holds two entries separated by CRLF. The scripted user ticks the second entry,
    // glad, and presses Ok.
    fetch_.AddPage(std::string(kSearch) + "happy", EntryPage("happy", "blessed, cheerful, glad") +
                                                       "\r\n" +
                                                       EntryPage("glad", "pleased, delighted"));
    presenter_.user = [](frmConfirmOptions& f) {
        f.lstSuggestionsFromWeb_ItemCheck(2, true);
        f.cmdSuggestionOk_Click();
    };
    Pass("Title ", "I am happy today, happy. ");
    // The second happy matches an earlier row, so no second window opens.
    ASSERT_EQ(presenter_.shown.size(), 1u) << "the second happy is an earlier-row match";
    const auto& w = presenter_.shown[0];
    EXPECT_EQ(w.caption, "happy: confirm suggestions");
    EXPECT_EQ(w.question, "Suggest the word closest in meaning to \"happy\"");
    EXPECT_EQ(w.sentence, "I am happy today, happy. ");
    EXPECT_EQ(w.list, "1");
    // The tokens I, blank, am, blank, happy put happy at row 5 of list 1.
    EXPECT_EQ(w.item, "5");
    ASSERT_EQ(w.rows.size(), 2u);
    EXPECT_EQ(w.rows[1], (ThesaurusEntry{"glad", "pleased, delighted"}));
    const int r = RowOf(1, "happy");
    // The delivered text is the ticked headword followed by its synonyms.
    EXPECT_EQ(Row(1, r).SubItem(1), "glad, pleased, delighted");
    // The later happy starts with what the confirm window delivered.
    EXPECT_EQ(Row(1, 10).text, "happy");
    EXPECT_EQ(Row(1, 10).SubItem(1), "glad, pleased, delighted");
    EXPECT_EQ(form_->lblActiveWord.caption, "happy");
}

TEST_F(Suggestions, IgnoreWordLeavesTheRowEmptyAndDoNotPromptStopsWindows) {
    fetch_.AddPage(std::string(kSearch) + "happy", EntryPage("happy", "glad"));
    fetch_.AddPage(std::string(kSearch) + "smile", EntryPage("smile", "grin, beam"));
    presenter_.user = [](frmConfirmOptions& f) {
        // Ticking do-not-prompt in the confirm window also ticks the main window's "Manual", and
        // Ignore leaves the row empty.
        f.chkSuggestionDoNotPrompt.value = true;
        f.chkSuggestionDoNotPrompt_Click();
        f.cmdIgnore_Click();
    };
    Pass("Title ", "happy smile ");
    EXPECT_EQ(presenter_.shown.size(), 1u);
    EXPECT_TRUE(form_->chkDontPrompt.value);
    EXPECT_EQ(Row(1, 1).SubItem(1), "");
    // With "Manual" now ticked, the next word takes the lookup's result directly.
    EXPECT_EQ(Row(1, 3).SubItem(1), "grin, beam");
}

TEST_F(Suggestions, RowSelectionEnablesAndShowsASample) {
    WriteWordFile("Quick", "fast");
    Pass("Quick fox ", "Quick, quick. ");
    form_->SSTab1.tab = 0;
    form_->SSTab1_Click();
    // The first argument is the list, the second the 1-based row.
    form_->lstSuggestions_ItemClick(0, 1);
    EXPECT_EQ(form_->lblItem.caption, "1");
    EXPECT_EQ(form_->lblList.caption, "0");
    EXPECT_TRUE(form_->txtSuggestions.enabled);
    EXPECT_EQ(form_->lblMessage.caption, "Enter some alternatives for the word:");
    EXPECT_TRUE(form_->lblActiveWord.visible);
    EXPECT_EQ(form_->lblActiveWord.caption, "Quick");
    // The box shows the selected row's alternatives.
    EXPECT_EQ(form_->txtSuggestions.text, "fast");
    // The sample is a title variant: "Quick fox" or "Fast fox".
    EXPECT_TRUE(form_->txtSample.text == "Quick fox" || form_->txtSample.text == "Fast fox")
        << form_->txtSample.text;

    // Row 2 of the title is the blank between Quick and fox.
    form_->lstSuggestions_ItemClick(0, 2);  // the blank
    EXPECT_FALSE(form_->txtSuggestions.enabled);
    EXPECT_EQ(form_->lblMessage.caption,
              "No alternatives needed for this word. Please select another word");
    EXPECT_FALSE(form_->lblActiveWord.visible);

    form_->SSTab1.tab = 1;
    form_->SSTab1_Click();
    // The contents "Quick, quick. " put the comma at row 2.
    form_->lstSuggestions_ItemClick(1, 2);  // the comma
    EXPECT_FALSE(form_->txtSuggestions.enabled);
    // A contents variant keeps the final blank of the contents.
    ASSERT_FALSE(form_->txtSample.text.empty());
    EXPECT_EQ(form_->txtSample.text.back(), ' ');
}

TEST_F(Suggestions, TextChangeFollowsTheSelectionLabels) {
    form_->chkDontPrompt.value = true;
    Pass("Title ", "alpha betas ");
    // Row 3 of "alpha betas " is betas.
    form_->lstSuggestions_ItemClick(1, 3);
    form_->txtSuggestions.text = "gamma";
    form_->txtSuggestions_Change();
    EXPECT_EQ(Row(1, 3).SubItem(1), "gamma");
    // After a tab click no row is selected, so typing changes no row.
    form_->SSTab1.tab = 0;
    form_->SSTab1_Click();
    // A tab click selects list 0 and sets the item label to -1, so no row is chosen.
    EXPECT_EQ(form_->lblList.caption, "0");
    EXPECT_EQ(form_->lblItem.caption, "-1");
    form_->txtSuggestions.text = "delta";
    form_->txtSuggestions_Change();
    EXPECT_EQ(Row(1, 3).SubItem(1), "gamma");
    EXPECT_EQ(Row(0, 1).SubItem(1), "");
    // Stale labels pointing past the rows change nothing and do not fail.
    form_->lblList.caption = "1";
    form_->lblItem.caption = "99";
    form_->txtSuggestions_Change();
    form_->lblList.caption = "x";
    form_->txtSuggestions_Change();
}

TEST_F(Suggestions, SaveDataWritesOnlySpinnableUntickedNonBoldRows) {
    form_->chkDontPrompt.value = true;
    WriteWordFile("ticked", "keep me");
    // The rows run first, blank, ticked, blank, first, blank, other, blank, the, blank.
    Pass("Title ", "first ticked first other the ");
    // Rows: first, ' ', ticked, ' ', first(bold), ' ', other, ' ', the, ' '
    Row(1, 1).SetSubItem(1, "one, uno");
    Row(1, 3).SetSubItem(1, "changed");
    // A ticked row is not saved, so the word file keeps "keep me".
    form_->lstSuggestions_ItemCheck(1, 3);
    EXPECT_TRUE(Row(1, 3).checked);
    // Row 5 repeats first and is bold, so this edit is not saved.
    Row(1, 5).SetSubItem(1, "bold edit");
    Row(1, 9).SetSubItem(1, "article");
    ASSERT_TRUE(form_->SaveData());
    EXPECT_EQ(ReadWordFile("first"), "one, uno");
    EXPECT_EQ(ReadWordFile("ticked"), "keep me");
    EXPECT_EQ(ReadWordFile("other"), "");  // empty alternatives give an empty file
    // The title row is saved as well, here with empty alternatives.
    EXPECT_EQ(ReadWordFile("Title"), "");
    EXPECT_FALSE(ReadWordFile("the"));  // not spinnable with three letters
    EXPECT_TRUE(fakes_.messages.shown.empty());
}

TEST_F(Suggestions, UnwritableWordFileIsReportedAndNothingIsLost) {
    // A plain file where the data folder should be: no word file can be written
    // (a read-only folder would not stop a test running as root).
    std::ofstream(dir_ + "/data") << "in the way";
    form_->chkDontPrompt.value = true;
    Pass("Title ", "alpha ");
    Row(1, 1).SetSubItem(1, "first, letter");
    form_->Show();
    // Ok tries to save. On failure it names the word in a message and skips the closing calls.
    form_->cmdOk_Click();
    ASSERT_EQ(fakes_.messages.shown.size(), 1u);
    const auto& m = fakes_.messages.shown[0];
    EXPECT_EQ(m.caption, "Verbamill");
    EXPECT_NE(m.text.find("\"alpha\""), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("nothing was lost"), std::string::npos);
    // The window stays open with its rows.
    EXPECT_TRUE(form_->visible);
    EXPECT_EQ(Row(1, 1).SubItem(1), "first, letter");
    // No call reaches the main window, so the window does not close.
    EXPECT_TRUE(main_.calls.empty());
}

TEST_F(Suggestions, UnreadableWordFileIsNeverOverwritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    WriteWordFile("secret", "precious");
    ::chmod(DataFile("secret").c_str(), 0000);
    Pass("Title ", "secret ");
    // Reading the unreadable file gives one message during the pass.
    EXPECT_EQ(fakes_.messages.shown.size(), 1u);
    form_->SaveData();
    ::chmod(DataFile("secret").c_str(), 0600);
    EXPECT_EQ(ReadWordFile("secret"), "precious");
}

TEST_F(Suggestions, GetSuggestionAsksAgainAndSaysWhenNothingIsFound) {
    form_->chkDontPrompt.value = true;
    // zzzword has no page, so its row stays empty.
    Pass("Title ", "zzzword happy ");
    EXPECT_EQ(Row(1, 1).SubItem(1), "");
    form_->lstSuggestions_ItemClick(1, 1);
    // Get Suggestion clears "Manual" so that the confirm window is shown, and re-enables the form
    // when it finishes.
    form_->lblOpenSite_Click();
    EXPECT_FALSE(form_->chkDontPrompt.value) << "the confirm window is to be shown";
    EXPECT_TRUE(form_->enabled);
    ASSERT_EQ(fakes_.messages.Texts(),
              (std::vector<std::string>{
                  "Could not think of an alternative. You will have to type one yourself."}));
    EXPECT_EQ(fakes_.messages.shown[0].caption, "Verbamill");

    fetch_.AddPage(std::string(kSearch) + "happy", EntryPage("happy", "glad"));
    presenter_.user = [this](frmConfirmOptions& f) {
        EXPECT_FALSE(form_->enabled) << "the window is disabled while the lookup runs";
        f.lstSuggestionsFromWeb_ItemCheck(1, true);
        f.cmdSuggestionOk_Click();
    };
    // Row 3 is happy, which now has a page.
    form_->lstSuggestions_ItemClick(1, 3);
    form_->imglblOpenSite_Click();
    EXPECT_EQ(Row(1, 3).SubItem(1), "happy, glad");
    // The lookup found something, so no new message was added.
    EXPECT_EQ(fakes_.messages.shown.size(), 1u);
    // Title rows are served too.
    fetch_.AddPage(std::string(kSearch) + "Title", EntryPage("title", "heading"));
    // A title row is looked up through the same path.
    form_->lstSuggestions_ItemClick(0, 1);
    form_->lblOpenSite_Click();
    EXPECT_EQ(Row(0, 1).SubItem(1), "title, heading");
}

TEST_F(Suggestions, AFailedLookupSaysWhy) {
    // A thesaurus that cannot be reached (nothing listens on the port): the
    // pass shows why above the box instead of a message for every word, and
    // Get Suggestion's message names the reason. An unknown word (the
    // server's "no such page") is no failure: the usual words are kept.
    platform::Services services = fakes_.services;
    // The real curl fetch points at port 1, where nothing listens, so every lookup fails.
    synonyms::CurlPageFetchService curl;
    services.Provide<platform::PageFetchService>(curl);
    ThesaurusSettings settings;
    settings.searchAddress = "http://127.0.0.1:1/search?q=";
    // A separate form uses these services, apart from the fixture's form_.
    frmSuggestions form(engine_, services, main_, settings);
    form.chkDontPrompt.value = true;
    engine_.SplitArticle("Title ", "zzzword ");
    form.ClearLists();
    // AddItems is called for each token, filling the list the way a pass does.
    for (const auto& t : engine_.sContentWords)
        form.AddItems(t, 1);
    EXPECT_NE(form.lblMessage.caption.find("The thesaurus lookup of \"zzzword\" failed: "),
              std::string::npos)
        << form.lblMessage.caption;
    EXPECT_TRUE(fakes_.messages.shown.empty()) << "no message box during the pass";
    form.lstSuggestions_ItemClick(1, 1);
    // Clicking a row replaces the failure text with the usual prompt.
    EXPECT_EQ(form.lblMessage.caption, "Enter some alternatives for the word:");
    form.lblOpenSite_Click();
    ASSERT_EQ(fakes_.messages.shown.size(), 1u);
    const std::string said = fakes_.messages.shown[0].text;
    EXPECT_NE(said.find("\"zzzword\" failed: "), std::string::npos) << said;
    // The message is longer than its fixed parts put together, so the curl reason is included.
    EXPECT_GT(said.size(), std::string("The thesaurus lookup of \"zzzword\" failed: ").size() +
                               std::string("\r\nYou will have to type the alternatives yourself.").size())
        << "the reason itself is given: " << said;

    // Several failures in one pass: counted, the last word named; a new pass starts afresh.
    engine_.SplitArticle("Title ", "xxxword qqqword ");
    form.ClearLists();
    // ClearLists resets both the failure text and the failure count.
    EXPECT_EQ(form.lblMessage.caption, "Enter some alternatives for the word:");
    for (const auto& t : engine_.sContentWords)
        form.AddItems(t, 1);
    EXPECT_EQ(form.lblMessage.caption.rfind(
                  "The thesaurus lookups of 2 words failed (the last, \"qqqword\"): ", 0),
              0u)
        << form.lblMessage.caption;

    // The scripted server's "no such page" (404): nothing found, said as before.
    fakes_.messages.shown.clear();
    form_->chkDontPrompt.value = true;
    Pass("Title ", "zzzword ");
    EXPECT_EQ(form_->lblMessage.caption, "Enter some alternatives for the word:");
}

TEST_F(Suggestions, ClosingHidesAndEntersTheVerifyStage) {
    form_->Show();
    // Returning true refuses the close. The window is hidden instead and the main window gets the
    // closing calls in this order.
    EXPECT_TRUE(form_->Form_QueryUnload()) << "the close is refused";
    EXPECT_FALSE(form_->visible);
    const std::vector<std::string> closing = {"ShowMainWindow", "SetButton(true)",
                                              "BringVerifyPageToFront", "cmdVerifyTryAgain_Click"};
    EXPECT_EQ(main_.calls, closing);

    // Ok saves first, then closes the same way; the rows stay.
    main_.calls.clear();
    form_->chkDontPrompt.value = true;
    Pass("Title ", "alpha ");
    Row(1, 1).SetSubItem(1, "a, b");
    form_->Show();
    // The image Ok saves first, then closes the same way.
    form_->imgCmdOk_Click();
    EXPECT_EQ(ReadWordFile("alpha"), "a, b");
    EXPECT_EQ(main_.calls, closing);
    // The two rows, alpha and a blank, are kept.
    EXPECT_EQ(form_->lstSuggestions[1].Count(), 2);
}

TEST_F(Suggestions, CancelDuringAndAfterThePass) {
    std::vector<std::string> closing = {"ShowMainWindow",         "SetButton(true)",
                                        "BringVerifyPageToFront", "cmdVerifyTryAgain_Click",
                                        "ShowWaitWindow",         "HideMainWindow"};
    // While the main window reports a pass running, Cancel only sets bCancelled and hides, leaving
    // the rest to the pass.
    main_.processing = true;
    form_->Show();
    form_->cmdcancel_Click();
    EXPECT_TRUE(engine_.bCancelled);
    EXPECT_FALSE(form_->visible);
    EXPECT_EQ(main_.calls, closing) << "the running pass finishes the cancellation";

    main_.calls.clear();
    main_.processing = false;
    // bCancelled is reset so that the second Cancel starts from the same state as the first.
    engine_.bCancelled = false;
    // With no pass running, Cancel also calls FinishCancelAfterPass.
    form_->imgCmdCancel_Click();
    closing.push_back("FinishCancelAfterPass");
    EXPECT_EQ(main_.calls, closing);
}

TEST_F(Suggestions, CancelPressedWhileRowsAreAddedStopsLookups) {
    fetch_.AddPage(std::string(kSearch) + "alpha", EntryPage("alpha", "first"));
    form_->chkDontPrompt.value = true;
    engine_.SplitArticle("Title ", "alpha ");
    // Cancel is pressed during the first event pump inside AddItems.
    fakes_.program.onPump = [this] {
        if (!engine_.bCancelled) form_->cmdcancel_Click();
    };
    main_.processing = true;
    form_->AddItems("alpha", 1);
    EXPECT_TRUE(fetch_.navigated.empty()) << "no page is loaded after Cancel";
    // The row is still added, but no page is fetched, and a later AddItems adds nothing.
    EXPECT_EQ(form_->lstSuggestions[1].Count(), 1);
    form_->AddItems("beta", 1);
    EXPECT_EQ(form_->lstSuggestions[1].Count(), 1);
}

TEST_F(Suggestions, PointerOverCommandsSwapsImages) {
    // Moving the pointer over a command shows pic2.
    form_->cmdOk_MouseMove();
    form_->cmdcancel_MouseMove();
    form_->lblOpenSite_MouseMove();
    EXPECT_EQ(form_->imgCmdOk.picture, "pic2");
    EXPECT_EQ(form_->imgCmdCancel.picture, "pic2");
    EXPECT_EQ(form_->imglblOpenSite.picture, "pic2");
    // Moving the pointer over Picture1 sets every command image back to pic1.
    form_->Picture1_MouseMove();
    EXPECT_EQ(form_->imgCmdOk.picture, "pic1");
    EXPECT_EQ(form_->imgCmdCancel.picture, "pic1");
    EXPECT_EQ(form_->imglblOpenSite.picture, "pic1");
}

}  // namespace
}  // namespace vm::synonyms::testing

namespace vm::synonyms::testing {
namespace {

TEST_F(Suggestions, TokenPassUsesTheOfflineChoiceOfEachPlace) {
    // Skipped unless both the thesaurus index and the noun word list are installed.
    if (!std::ifstream(kDefaultThesaurusIndex).good() ||
        !std::ifstream(std::string(kDefaultWordNetFolder) + "/index.noun").good())
        GTEST_SKIP() << "no offline thesaurus or word lists";
    // With the search address cleared, rows come from the offline choice, and the final check
    // shows no page is fetched.
    form_->Lookup().Settings().searchAddress.clear();
    form_->chkDontPrompt.value = true;  // "Manual": the lookup's result goes into the row
    Pass("Garden ", "Children solve problems. They use Python daily. ");
    const auto& rows = form_->lstSuggestions[1];
    for (int r = 1; r <= rows.Count(); ++r) {
        const std::string& word = rows.Item(r).text;
        // ChooseOffline takes the word, list and row, and returns a part of speech and the
        // alternatives put in automatically at that place.
        const OfflineChoice choice = form_->Lookup().ChooseOffline(word, 1, r);
        if (word == "problems") {
            EXPECT_EQ(choice.partOfSpeech, PartOfSpeech::Noun);
            EXPECT_FALSE(rows.Item(r).SubItem(1).empty());
        }
        if (word == "Python") {
            EXPECT_EQ(rows.Item(r).SubItem(1), "") << "a name gets nothing";
        }
        // Every spinnable word's row holds exactly the automatic choice for its place.
        if (engine_.IsSpinnableWord(word)) {
            EXPECT_EQ(rows.Item(r).SubItem(1), choice.automatic) << word;
        }
    }
    EXPECT_TRUE(fetch_.navigated.empty());
}

}  // namespace
}  // namespace vm::synonyms::testing
