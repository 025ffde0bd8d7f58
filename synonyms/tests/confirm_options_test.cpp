/*
 * Checks the confirm-meaning window frmConfirmOptions against the main form of the shared fixture.
 * It covers the window's captions and list columns, and how Save Selected builds one text from the
 * ticked rows and the custom box. That text is written both to the row named by the lblList and
 * lblItem captions and to the main form's txtSuggestions. The tests also check that ignoring or
 * closing leaves that row as it was, the do-not-prompt link to chkDontPrompt, and the image swap
 * on pointer moves.
 */
#include <gtest/gtest.h>

#include "synonyms_fixture.h"

namespace vm::synonyms::testing {
namespace {

using ConfirmOptions = SynonymsFixture;

TEST_F(ConfirmOptions, LoadsItsTexts) {
    frmConfirmOptions f(form_.get());
    EXPECT_EQ(f.caption, "Select appropriate meaning of word :");
    EXPECT_EQ(f.lblSuggestLabel.caption,
              "Which word is closest in meaning to xxxxx in the sentence:");
    ASSERT_EQ(f.lstSuggestionsFromWeb.columns.size(), 2u);
    EXPECT_EQ(f.lstSuggestionsFromWeb.columns[0].text, "Word");
    EXPECT_EQ(f.lstSuggestionsFromWeb.columns[0].widthTwips, 2500);
    EXPECT_EQ(f.lstSuggestionsFromWeb.columns[1].text, "Suggestions");
    EXPECT_EQ(f.lstSuggestionsFromWeb.columns[1].widthTwips, 15000);
    EXPECT_TRUE(f.lstSuggestionsFromWeb.checkBoxes);
    EXPECT_EQ(f.chkSuggestionDoNotPrompt.caption, "Do not prompt again.");
    EXPECT_EQ(f.lblSuggestionOk.caption, "Save Selected");
    EXPECT_EQ(f.lblIgnore.caption, "Ignore Word");
    EXPECT_EQ(f.lblCustom.caption, "Add a custom meaning");
    EXPECT_FALSE(f.lblList.visible);
    EXPECT_FALSE(f.lblItem.visible);
}

TEST_F(ConfirmOptions, SaveSelectedComposesAndDelivers) {
    struct Case {
        bool tick1, tick2;
        const char* custom;
        const char* expected;
    };
    const Case cases[] = {
        {true, true, " joyous ",
         "joyous, happy, blessed, cheerful, glad, glad, pleased, delighted"},
        {false, true, "", "glad, pleased, delighted"},
        {false, false, "", ""},
        {false, false, "  own  ", "own"},
    };
    form_->chkDontPrompt.value = true;
    Pass("Title ", "happy days ");
    for (const auto& c : cases) {
        // Set to "before" on every pass so that even the empty result of the third case shows the
        // row was overwritten.
        Row(1, 3).SetSubItem(1, "before");
        frmConfirmOptions f(form_.get());
        f.lblList.caption = "1";
        f.lblItem.caption = "3";
        f.AddEntry("happy", " blessed, cheerful, glad ");
        f.AddEntry("glad", "pleased, delighted");
        // Items 1 and 2 are the "happy" and "glad" rows, in the order AddEntry added them.
        f.lstSuggestionsFromWeb_ItemCheck(1, c.tick1);
        f.lstSuggestionsFromWeb_ItemCheck(2, c.tick2);
        f.txtCustom.text = c.custom;
        f.lblSuggestionOk_Click();  // the caption label forwards
        EXPECT_TRUE(f.closed);
        EXPECT_TRUE(f.delivered);
        // In the first case the trimmed custom "joyous" comes first, then "happy" and its trimmed
        // synonyms, then "glad" and its synonyms. The repeated "glad" is kept, not merged.
        EXPECT_EQ(Row(1, 3).SubItem(1), c.expected) << c.custom;
        EXPECT_EQ(form_->lblList.caption, "1");
        EXPECT_EQ(form_->lblItem.caption, "3");
        EXPECT_EQ(form_->txtSuggestions.text, c.expected);
    }
}

TEST_F(ConfirmOptions, DeliveryReachesTheRowEvenWhenTheBoxAlreadyHoldsIt) {
    form_->chkDontPrompt.value = true;
    Pass("Title ", "alpha betas ");
    form_->lstSuggestions_ItemClick(1, 1);
    form_->txtSuggestions.text = "same";
    form_->txtSuggestions_Change();
    frmConfirmOptions f(form_.get());
    f.lblList.caption = "1";
    f.lblItem.caption = "3";
    // The box already reads "same", so this checks that the row gets the text even though the
    // box's text does not change.
    f.txtCustom.text = "same";
    f.cmdSuggestionOk_Click();
    EXPECT_EQ(Row(1, 3).SubItem(1), "same");
}

TEST_F(ConfirmOptions, IgnoreAndCloseBoxDeliverNothing) {
    form_->chkDontPrompt.value = true;
    Pass("Title ", "alpha ");
    Row(1, 1).SetSubItem(1, "kept");
    // The three ways are the Ignore command, its caption label and the window's close box
    // (Form_QueryUnload).
    for (int way = 0; way < 3; ++way) {
        frmConfirmOptions f(form_.get());
        f.lblList.caption = "1";
        f.lblItem.caption = "1";
        f.AddEntry("alpha", "first");
        f.lstSuggestionsFromWeb_ItemCheck(1, true);
        f.txtCustom.text = "mine";
        if (way == 0) f.cmdIgnore_Click();
        if (way == 1) f.lblIgnore_Click();
        if (way == 2) f.Form_QueryUnload();
        EXPECT_TRUE(f.closed);
        EXPECT_FALSE(f.delivered);
        EXPECT_EQ(Row(1, 1).SubItem(1), "kept");
    }
}

TEST_F(ConfirmOptions, DoNotPromptAgainTicksManualOnlyWhenTicked) {
    frmConfirmOptions f(form_.get());
    f.chkSuggestionDoNotPrompt.value = false;
    f.chkSuggestionDoNotPrompt_Click();
    EXPECT_FALSE(form_->chkDontPrompt.value);
    f.chkSuggestionDoNotPrompt.value = true;
    f.chkSuggestionDoNotPrompt_Click();
    EXPECT_TRUE(form_->chkDontPrompt.value);
    // Unticking again changes nothing in the suggestions window.
    f.chkSuggestionDoNotPrompt.value = false;
    f.chkSuggestionDoNotPrompt_Click();
    EXPECT_TRUE(form_->chkDontPrompt.value);
}

TEST_F(ConfirmOptions, PointerOverCommandsSwapsImages) {
    frmConfirmOptions f(form_.get());
    // "pic2" is the image shown under the pointer; moving over the picture box pctOptions puts
    // "pic1" back on both commands.
    f.cmdSuggestionOk_MouseMove();
    f.cmdIgnore_MouseMove();
    EXPECT_EQ(f.cmdSuggestionOk.picture, "pic2");
    EXPECT_EQ(f.cmdIgnore.picture, "pic2");
    f.pctOptions_MouseMove();
    EXPECT_EQ(f.cmdSuggestionOk.picture, "pic1");
    EXPECT_EQ(f.cmdIgnore.picture, "pic1");
}

}  // namespace
}  // namespace vm::synonyms::testing
