/*
 * Tests the offline thesaurus reader in three settings: the installed system thesaurus when one is
 * present, a small pair of index and data files written by the test, and paths that do not exist.
 * Lookup returns meanings, each with a part of speech and an entry made of a headword and a
 * synonym string. PageText renders the same meanings in page form, which ParsePageText must read
 * back entry for entry.
 */
#include "synonyms/offline_thesaurus.h"

#include <gtest/gtest.h>

#include <fstream>

#include "synonyms/thesaurus_page.h"

namespace vm::synonyms {
namespace {

// The system test is skipped, not failed, when the default index cannot be opened.
bool HaveSystemThesaurus() {
    return std::ifstream(kDefaultThesaurusIndex).good();
}

TEST(OfflineThesaurus, SystemThesaurusGivesEntriesInPageForm) {
    if (!HaveSystemThesaurus()) GTEST_SKIP() << "no system thesaurus installed";
    OfflineThesaurus thes;
    const auto meanings = thes.Lookup("Happy");
    ASSERT_FALSE(meanings.empty());
    bool sawGlad = false;
    for (const auto& m : meanings) {
        EXPECT_FALSE(m.entry.synonyms.empty());
        EXPECT_EQ(m.entry.synonyms.find("unhappy"), std::string::npos) << "antonyms are left out";
        // The marker that tags a term in the data file must not reach the synonym text.
        EXPECT_EQ(m.entry.synonyms.find("(similar term)"), std::string::npos);
        if (m.entry.headword == "glad") sawGlad = true;
    }
    EXPECT_TRUE(sawGlad);
    // The page form parses back to the same entries.
    const auto page = ParsePageText(thes.PageText("happy"), "");
    ASSERT_EQ(page.entries.size(), meanings.size());
    for (std::size_t i = 0; i < meanings.size(); ++i) {
        EXPECT_EQ(page.entries[i].headword, meanings[i].entry.headword);
        // The parsed page only has to contain the lookup's synonyms, not equal them.
        EXPECT_NE(page.entries[i].synonyms.find(meanings[i].entry.synonyms), std::string::npos);
    }
    // An unknown word gives no meanings and an empty page, not an error.
    EXPECT_TRUE(thes.Lookup("qzxwvk").empty());
    EXPECT_EQ(thes.PageText("qzxwvk"), "");
}

TEST(OfflineThesaurus, SmallMadeThesaurus) {
    // A thesaurus in the same file format, made by the test.
    const std::string dir = ::testing::TempDir();
    const std::string dat = dir + "/th_test.dat";
    const std::string idx = dir + "/th_test.idx";
    std::string data = "UTF-8\n";
    // The record for "quick" starts right after the encoding line, at byte 6, since "UTF-8\n" is
    // six bytes; the index points there.
    const std::size_t offset = data.size();
    data +=
        "quick|2\n(adj)|fast|rapid (similar term)|slow (antonym)\n(adj)|speedy (related term)\n";
    std::ofstream(dat, std::ios::binary) << data;
    // The index holds the encoding line, an entry count of 1, then word|offset.
    std::ofstream(idx, std::ios::binary) << "UTF-8\n1\nquick|" << offset << "\n";
    OfflineThesaurus thes(idx, dat);
    // An upper-case query finds the lower-case index word.
    const auto m = thes.Lookup("QUICK");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].partOfSpeech, "adj");
    // The first term becomes the headword, "(similar term)" is stripped and the antonym "slow" is
    // dropped.
    EXPECT_EQ(m[0].entry, (ThesaurusEntry{"fast", "rapid"}));
    // A meaning with a single term takes the looked-up word as its headword.
    EXPECT_EQ(m[1].entry, (ThesaurusEntry{"quick", "speedy"}));
}

TEST(OfflineThesaurus, MissingFilesAreAClearError) {
    OfflineThesaurus thes("/nonexistent/th.idx", "/nonexistent/th.dat");
    EXPECT_TRUE(thes.Lookup("happy").empty());
    // The error text names the index path that could not be opened.
    EXPECT_NE(thes.Error().find("/nonexistent/th.idx"), std::string::npos);
}

}  // namespace
}  // namespace vm::synonyms
