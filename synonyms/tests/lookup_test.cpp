/*
 * Exercises the thesaurus lookup over the shared fixture. LookupThesaurus loads a search page per
 * word through the fake fetcher; when nothing is found it retries with an ending stripped and puts
 * the ending back on every alternative. Unless chkDontPrompt is ticked, it then hands a confirm
 * window to the fake presenter. engine_ holds the article's title and content tokens, which supply
 * the context sentence, and its bCancelled flag stops a lookup; fakes_.program counts the event
 * pumps made while a page loads. The offline cases clear the search address and skip when the
 * system thesaurus index is absent.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "common/text.h"
#include "synonyms/thesaurus.h"
#include "synonyms_fixture.h"

namespace vm::synonyms::testing {
namespace {

using Lookup = SynonymsFixture;

// kSearch is joined to the word exactly as given, so "Walking" and "Walk" are separate addresses
// and the case of the word is kept.
std::string Url(const std::string& word) {
    return std::string(kSearch) + word;
}

// Only the stem "Walk" has a page, so a second request follows the miss. "ing" goes back onto each
// alternative ("amble" becomes "ambling"), the row's headword is the lowercased full word, and the
// caption and active-word label show the stem.
TEST_F(Lookup, StemRetryReinflectsAndShowsTheFullWord) {
    engine_.SplitArticle("Title ", "Walking is fun ");
    fetch_.AddPage(Url("Walk"), EntryPage("walk", "amble, hike, march"));
    const std::string r = form_->Lookup().LookupThesaurus("Walking", "", 1, 1);
    EXPECT_EQ(r, "ambling, hiking, marching");
    EXPECT_EQ(fetch_.navigated, (std::vector<std::string>{Url("Walking"), Url("Walk")}));
    ASSERT_EQ(presenter_.shown.size(), 1u);
    const auto& w = presenter_.shown[0];
    EXPECT_EQ(w.question, "Suggest the word closest in meaning to \"Walking\"");
    EXPECT_EQ(w.caption, "Walk: confirm suggestions");
    ASSERT_EQ(w.rows.size(), 1u);
    EXPECT_EQ(w.rows[0], (ThesaurusEntry{"walking", "ambling, hiking, marching"}));
    EXPECT_EQ(w.sentence, "Walking is fun ");
    EXPECT_EQ(form_->lblActiveWord.caption, "Walk");
}

// The two endings come off one at a time (walkings, walking, walk) and go back in the same order,
// so "amble" becomes "amblings".
TEST_F(Lookup, TwoEndingsAreRetriedAndPutBackInOrder) {
    form_->chkDontPrompt.value = true;
    fetch_.AddPage(Url("walk"), EntryPage("walk", "amble, hike"));
    EXPECT_EQ(form_->Lookup().LookupThesaurus("walkings", "", 1, 1), "amblings, hikings");
    EXPECT_EQ(fetch_.navigated,
              (std::vector<std::string>{Url("walkings"), Url("walking"), Url("walk")}));
    EXPECT_TRUE(presenter_.shown.empty()) << "no confirm window with Manual ticked";
}

TEST_F(Lookup, NothingFoundAnywhere) {
    // Each word makes exactly one request: "quick" has no ending to strip, and "s" and "ing" are
    // nothing but an ending.
    for (const std::string word : {"quick", "s", "ing"}) {
        fetch_.navigated.clear();
        EXPECT_EQ(form_->Lookup().LookupThesaurus(word, "", 1, 1), "") << word;
        // A word whose stem is empty is not retried.
        EXPECT_EQ(fetch_.navigated.size(), 1u) << word;
    }
    // After these misses a reason is kept for LastError and no window was shown.
    EXPECT_NE(form_->Lookup().LastError(), "");
    EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(Lookup, LastEntryIsTheResultAndRowsKeepPageOrder) {
    // The page holds three entries. The result comes from the last one, trimmed of its spaces, and
    // the first row's headword is shown as "bank" although the page says "bank 2".
    fetch_.AddPage(Url("bank"), EntryPage("bank 2", "shore, edge ") + EntryPage("ice cream", "x") +
                                    EntryPage("bank", " depot, store "));
    EXPECT_EQ(form_->Lookup().LookupThesaurus("bank", "", 0, 1), "depot, store");
    ASSERT_EQ(presenter_.shown.size(), 1u);
    const auto& rows = presenter_.shown[0].rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (ThesaurusEntry{"bank", "shore, edge"}));
    EXPECT_EQ(rows[1].headword, "ice cream");
    EXPECT_EQ(rows[2].synonyms, "depot, store");
}

// Eighty words with a space after each make 160 tokens. Places count from 1, so item 101 is token
// 100, and the context is the 20 tokens on either side of it, tokens 80 to 120. List 0 is the
// title, whose whole text is the context.
TEST_F(Lookup, ContextLineComesFromTheRightList) {
    std::string contents;
    for (int i = 0; i < 80; ++i)
        contents += "w" + std::string(1, static_cast<char>('a' + i % 26)) + " ";
    engine_.SplitArticle("Only title here ", contents);
    fetch_.AddPage(Url("word"), EntryPage("word", "term"));
    form_->Lookup().LookupThesaurus("word", "", 1, 101);
    form_->Lookup().LookupThesaurus("word", "", 0, 3);
    ASSERT_EQ(presenter_.shown.size(), 2u);
    std::string expected;
    for (int k = 80; k <= 120; ++k)
        expected += engine_.sContentWords[static_cast<std::size_t>(k)];
    EXPECT_EQ(presenter_.shown[0].sentence, expected);
    EXPECT_EQ(presenter_.shown[0].item, "101");
    EXPECT_EQ(presenter_.shown[1].sentence, "Only title here ");
    EXPECT_EQ(presenter_.shown[1].list, "0");
}

TEST_F(Lookup, StopRequestBeforeAndDuringTheWait) {
    // With the cancel flag already set, the lookup returns empty before any page is loaded.
    engine_.bCancelled = true;
    EXPECT_EQ(form_->Lookup().LookupThesaurus("walking", "", 1, 1), "");
    EXPECT_TRUE(fetch_.navigated.empty()) << "no page is loaded";

    // Cancel pressed while the page loads: the wait ends, no window, no retry.
    engine_.bCancelled = false;
    fetch_.AddPage(Url("walking"), EntryPage("walking", "strolling"));
    // At 1000 polls the page is still loading when the third pump sets the flag. The wait then
    // ends after exactly three pumps, the load is left Stopped, and no stem retry follows.
    fetch_.pollsPerLoad = 1000;
    int pumps = 0;
    fakes_.program.onPump = [&] {
        if (++pumps == 3) engine_.bCancelled = true;
    };
    EXPECT_EQ(form_->Lookup().LookupThesaurus("walking", "", 1, 1), "");
    EXPECT_EQ(fetch_.navigated, (std::vector<std::string>{Url("walking")}));
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(fetch_.Result().state, platform::PageLoadState::Stopped);
    EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(Lookup, WaitPumpsEventsUntilThePageIsComplete) {
    // One pump per poll: a page complete after 25 polls gives exactly 25 pumps.
    fetch_.pollsPerLoad = 25;
    fetch_.AddPage(Url("happy"), EntryPage("happy", "glad"));
    form_->chkDontPrompt.value = true;
    EXPECT_EQ(form_->Lookup().LookupThesaurus("happy", "", 1, 1), "glad");
    EXPECT_EQ(fakes_.program.pumps, 25);
}

TEST_F(Lookup, OfflineThesaurusGivesTheSameKindOfEntries) {
    if (!std::ifstream(kDefaultThesaurusIndex).good()) GTEST_SKIP() << "no system thesaurus";
    // An empty search address sends the lookup to the offline thesaurus.
    form_->Lookup().Settings().searchAddress.clear();
    form_->chkDontPrompt.value = true;
    const std::string r = form_->Lookup().LookupThesaurus("happy", "", 1, 1);
    EXPECT_FALSE(r.empty());
    EXPECT_TRUE(fetch_.navigated.empty()) << "the offline thesaurus loads no page";
    ASSERT_FALSE(form_->Lookup().LastEntries().empty());
    // The result is the single words of the last entry, the best fit.
    const auto& last = form_->Lookup().LastEntries().back();
    for (const auto& item : text::Split(r, ", ")) {
        EXPECT_EQ(item.find(' '), std::string::npos) << r;
        EXPECT_NE((last.headword + ", " + last.synonyms).find(item), std::string::npos) << item;
    }
    // No suffix rules offline: the forms come from the dictionary, never "lightenss".
    const std::string g = form_->Lookup().LookupThesaurus("begins", "", 1, 1);
    ASSERT_FALSE(g.empty());
    for (const auto& item : text::Split(g, ", ")) {
        EXPECT_EQ(item.back(), 's') << g;
        EXPECT_NE(item.substr(item.size() - 2), "ss") << g;
    }
}

TEST_F(Lookup, OfflineLookupReadsTheWordAtItsPlaceInTheArticle) {
    if (!std::ifstream(kDefaultThesaurusIndex).good()) GTEST_SKIP() << "no system thesaurus";
    form_->Lookup().Settings().searchAddress.clear();
    form_->chkDontPrompt.value = true;
    engine_.SplitArticle("Title ", "We play games. They went to the play. I like Python. ");
    const auto& tokens = engine_.sContentWords;
    // Returns the 1-based place of the nth occurrence of w among the content tokens, or 0 when
    // there is none.
    auto row = [&](const std::string& w, int nth) {
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i] == w && nth-- == 0) return static_cast<int>(i) + 1;
        return 0;
    };
    // One lemma read at two places: a verb after "We", a noun after "the".
    EXPECT_EQ(form_->Lookup().ChooseOffline("play", 1, row("play", 0)).partOfSpeech,
              PartOfSpeech::Verb);
    EXPECT_EQ(form_->Lookup().ChooseOffline("play", 1, row("play", 1)).partOfSpeech,
              PartOfSpeech::Noun);
    EXPECT_EQ(form_->Lookup().LookupThesaurus("Python", "", 1, row("Python", 0)), "")
        << "a name inside a sentence";
    // One word file serves every place: a word that stands in a set phrase
    // at one of them ("for example") is stored without alternatives, and its
    // meanings stay offered in the confirm window.
    engine_.SplitArticle("Title ", "Give an example. For example, this one. ");
    // "example" first appears in "Give an example", while the set phrase "For example" comes
    // later. The word is still stored without automatic alternatives.
    const int first = row("example", 0);
    EXPECT_FALSE(form_->Lookup().ChooseOffline("example", 1, first).entries.empty());
    EXPECT_EQ(form_->Lookup().ChooseOffline("example", 1, first).automatic, "");
    engine_.SplitArticle("Title ", "Give an example. ");
    EXPECT_NE(form_->Lookup().ChooseOffline("example", 1, row("example", 0)).automatic, "")
        << "without the set phrase the word gets its alternatives";
}

TEST(ThesaurusSettingsFile, ReadsAddressTimeoutAndSource) {
    const std::string dir = ::testing::TempDir() + "/thes_settings";
    std::filesystem::create_directories(dir);
    {
        // Section and key names are matched regardless of case, spaces around "=" are dropped, and
        // seconds become milliseconds: 2.5 gives 2500.
        std::ofstream(dir + "/SETTINGS.INI")
            << "[url]\nthesaurusurl = http://127.0.0.1:9/search?q=\nThesaurusTimeout=2.5\n";
    }
    auto s = ReadThesaurusSettings(dir);
    EXPECT_EQ(s.searchAddress, "http://127.0.0.1:9/search?q=");
    EXPECT_EQ(s.timeoutMs, 2500);
    EXPECT_FALSE(s.UsesOffline());
    {
        // An unreadable timeout and a source of OFFLINE together; the source selects offline even
        // though an address is given.
        std::ofstream(dir + "/SETTINGS.INI")
            << "[URL]\nThesaurusUrl=http://x/"
               "search?q=\nThesaurusTimeout=soon\nThesaurusSource=OFFLINE\n";
    }
    s = ReadThesaurusSettings(dir);
    EXPECT_EQ(s.timeoutMs, 15000) << "an unreadable timeout keeps the default";
    EXPECT_TRUE(s.UsesOffline());
    std::filesystem::remove(dir + "/SETTINGS.INI");
    // With no settings file there is no address, so the defaults apply: 15000 ms and the offline
    // thesaurus.
    s = ReadThesaurusSettings(dir);
    EXPECT_TRUE(s.UsesOffline()) << "no address: the offline thesaurus";
    EXPECT_EQ(s.timeoutMs, 15000);
}

}  // namespace
}  // namespace vm::synonyms::testing
