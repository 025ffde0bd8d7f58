/*
 * Drives the configuration page through its public controls against fake platform services. It
 * checks the defaults Load puts in the two combo boxes and the list, when adding an ignore word is
 * refused or accepted, and that removing and clearing ask before acting. The fixture calls Load
 * before every test and routes each add through the text box and the add handler. Shown message
 * boxes are read back from the fakes' record. Answers to questions must be queued in the fakes
 * before the handler that asks is clicked.
 */
#include "engine/config_page.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_services.h"

using vm::platform::Answer;
using vm::platform::Buttons;
using vm::platform::Icon;

class ConfigPageTest : public ::testing::Test {
  protected:
    // Load must run first: the combo boxes have no items or selection until it fills them, as
    // LoadFillsListsWithDefaults shows.
    void SetUp() override { page.Load(); }
    // Types the word into the box and presses add, as a user would, so the box's contents after
    // the click show whether the word was taken.
    void Add(const std::string& w) {
        page.txtIgnoreWord.text = w;
        page.cmdIgnoreWordsAdd_Click();
    }
    // Reads the newest shown message, so it needs at least one message to have been shown.
    std::string LastText() const { return fakes.messages.shown.back().text; }
    vm::platform::fake::FakeServices fakes;
    // Declared after fakes because members are built in declaration order and the page is built
    // from the fakes' services.
    vm::engine::ConfigPage page{fakes.services};
};

TEST_F(ConfigPageTest, LoadFillsListsWithDefaults) {
    EXPECT_EQ(page.cmbCustomizationLevel.items,
              (std::vector<std::string>{"Maximum", "Level 3", "Level 2", "Level 1", "Minimum"}));
    EXPECT_EQ(page.cmbCustomizationLevel.Text(), "Level 2");
    EXPECT_EQ(page.cmbIgnoreWords.items,
              (std::vector<std::string>{"2 Letters", "3 Letters", "4 Letters", "5 Letters"}));
    EXPECT_EQ(page.cmbIgnoreWords.Text(), "3 Letters");
    ASSERT_EQ(page.lstIgnoreWords.columns.size(), 1u);
    EXPECT_EQ(page.lstIgnoreWords.columns[0].text, "Ignored Words");
    EXPECT_EQ(page.lstIgnoreWords.columns[0].widthTwips, 3000);
    // The default selections become numbers: "Level 2" gives a divisor of 3 and "3 Letters" a
    // minimum of 3.
    EXPECT_EQ(page.CustomizationDivisor(), 3);
    EXPECT_EQ(page.MinimumLetters(), 3);
}

TEST_F(ConfigPageTest, AddRejectionsAndTheirMessages) {
    struct Case {
        std::string word, message;
    };
    // With "3 Letters" selected, the three-letter "the" is refused although the message says "more
    // than 3", so an accepted word needs at least four letters; dot, comma, blank and apostrophe
    // are each refused wherever they stand in the word.
    const Case cases[] = {
        {"", "Please make sure that the ignore word is not empty"},
        {"the", "Please make sure that the number of letters in ignore word is more than 3"},
        {"a.bcd", "Please make sure that the letter \".\" is NOT there in your word"},
        {"ab c,d", "Please make sure that the letter \",\" is NOT there in your word"},
        {" then", "Please make sure that the letter \" \" is NOT there in your word"},
        {"it's ok", "Please make sure that the letter \"'\" is NOT there in your word"},
    };
    for (const auto& c : cases) {
        Add(c.word);
        EXPECT_EQ(LastText(), c.message) << c.word;
        EXPECT_EQ(fakes.messages.shown.back().caption, "Verbamill");
        EXPECT_EQ(fakes.messages.shown.back().buttons, Buttons::Ok);
        EXPECT_EQ(fakes.messages.shown.back().icon, Icon::None);
        EXPECT_EQ(page.txtIgnoreWord.text, c.word);  // a refused word stays in the box
    }
    // No refused word reached the list.
    EXPECT_EQ(page.lstIgnoreWords.Count(), 0);
}

TEST_F(ConfigPageTest, AddAcceptsDuplicatesAndEmptiesTheBox) {
    Add("then");
    Add("Keyword");
    Add("Keyword");
    // A duplicate is taken without any message, so "Keyword" appears twice and the count is three.
    EXPECT_TRUE(fakes.messages.shown.empty());
    EXPECT_EQ(page.lstIgnoreWords.Count(), 3);
    EXPECT_EQ(page.txtIgnoreWord.text, "");
    // The bound follows the current selection: with "5 Letters" a five-letter word is refused just
    // as "the" was under "3 Letters".
    page.cmbIgnoreWords.Select("5 Letters");
    Add("abcde");
    EXPECT_EQ(LastText(),
              "Please make sure that the number of letters in ignore word is more than 5");
}

TEST_F(ConfigPageTest, RemoveAsksAndHonoursTheAnswer) {
    // With nothing selected the handler only warns, and no question is asked.
    page.cmdIgnoreWordsRemove_Click();
    EXPECT_EQ(LastText(), "Please select a word from the list on the left");
    Add("first");
    Add("second");
    // The selection index counts from zero, since index 1 names "second", while Item counts from
    // one, since Item(1) is "first" once one word is left.
    page.lstIgnoreWords.selected = 1;
    // The handler asks during the click, so the answer must be queued before it; No leaves both
    // words in place.
    fakes.messages.Queue(Answer::No);
    page.cmdIgnoreWordsRemove_Click();
    EXPECT_EQ(LastText(),
              "Are you sure you want to remove the word \"second\" from the Ignored Words List");
    EXPECT_EQ(fakes.messages.shown.back().buttons, Buttons::YesNo);
    EXPECT_EQ(fakes.messages.shown.back().icon, Icon::Information);
    EXPECT_EQ(page.lstIgnoreWords.Count(), 2);
    fakes.messages.Queue(Answer::Yes);
    page.cmdIgnoreWordsRemove_Click();
    ASSERT_EQ(page.lstIgnoreWords.Count(), 1);
    EXPECT_EQ(page.lstIgnoreWords.Item(1).text, "first");
}

TEST_F(ConfigPageTest, ClearAsksAndHonoursTheAnswer) {
    Add("first");
    Add("second");
    // As with removal, No keeps the list, and the same question is asked again for the Yes below.
    fakes.messages.Queue(Answer::No);
    page.cmdIgnoreWordsClear_Click();
    EXPECT_EQ(LastText(), "Are you sure you want to remove ALL THE WORDS from the list");
    EXPECT_EQ(page.lstIgnoreWords.Count(), 2);
    fakes.messages.Queue(Answer::Yes);
    page.cmdIgnoreWordsClear_Click();
    EXPECT_EQ(page.lstIgnoreWords.Count(), 0);
}
