// The suggestions window's spintax import: confirmation, store, rows, refusals.
#include "common/fileio.h"
#include "platform/fake/fake_desktop_services.h"
#include "synonyms_fixture.h"

namespace vm::synonyms::testing {
namespace {

using platform::Answer;

class SuggestionsSpintax : public SynonymsFixture {
  protected:
    std::string SpintaxFile(const std::string& text) {
        const std::string p = dir_ + "/in.txt";
        EXPECT_TRUE(fileio::WriteFileAtomic(p, text).empty());
        return p;
    }
    platform::fake::FakeDesktopServices desktop{fakes_.services};
};

TEST_F(SuggestionsSpintax, ImportAsksStoresAndUpdatesTheRows) {
    WriteWordFile("quick", "fast");
    Pass("Quick fox ", "The quick brown fox ");
    // An unsaved edit of the row is kept in front of what the import adds.
    Row(1, RowOf(1, "quick")).SetSubItem(1, "fast, nimble");
    desktop.files.QueuePath(SpintaxFile("{quick|rapid|fast} {brown|dusky} {the|a}"));
    fakes_.messages.Queue(Answer::Yes);
    form_->cmdImportSpintax_Click();
    ASSERT_EQ(fakes_.messages.shown.size(), 2u);
    const std::string& ask = fakes_.messages.shown[0].text;
    EXPECT_NE(ask.find("quick: + rapid\r\n"), std::string::npos) << ask;
    EXPECT_NE(ask.find("dusky: + brown\r\n"), std::string::npos);
    EXPECT_NE(ask.find("2 groups of single words used, 1 other group left alone"),
              std::string::npos);
    EXPECT_EQ(fakes_.messages.shown[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(fakes_.messages.shown[1].text, "Stored 5 word files.");
    EXPECT_EQ(ReadWordFile("quick").value_or("?"), "fast, rapid");
    EXPECT_EQ(ReadWordFile("rapid").value_or("?"), "quick, fast");
    EXPECT_EQ(Row(1, RowOf(1, "quick")).SubItem(1), "fast, nimble, rapid");
    EXPECT_EQ(Row(0, RowOf(0, "Quick")).SubItem(1), "fast, rapid");
    EXPECT_EQ(Row(1, RowOf(1, "brown")).SubItem(1), "dusky");
}

TEST_F(SuggestionsSpintax, NoAnswerSyntaxErrorsAndCancelStoreNothing) {
    Pass("Quick fox ", "The quick fox ");
    // Cancelled dialog: nothing shown.
    desktop.files.QueueCancel();
    form_->cmdImportSpintax_Click();
    EXPECT_TRUE(fakes_.messages.shown.empty());
    // No to the confirmation.
    desktop.files.QueuePath(SpintaxFile("{quick|rapid}"));
    fakes_.messages.Queue(Answer::No);
    form_->cmdImportSpintax_Click();
    EXPECT_FALSE(ReadWordFile("rapid"));
    // Read as other tools read spintax: a brace that closes nothing is text, and the
    // confirmation says where.
    desktop.files.QueuePath(SpintaxFile("{quick|rapid}\n{open} }"));
    fakes_.messages.Queue(Answer::No);
    form_->cmdImportSpintax_Click();
    EXPECT_EQ(fakes_.messages.shown.back().text.rfind(
                  "Read as text (not as spintax):\r\n"
                  "line 2, column 8: '}' closes nothing: read as text\r\n\r\n"
                  "These alternatives would be added:\r\nquick: + rapid\r\n",
                  0),
              0u)
        << fakes_.messages.shown.back().text;
    // A fault even the lenient reading refuses names its place and imports nothing.
    desktop.files.QueuePath(SpintaxFile("{quick|rapid}\n" + std::string(201, '{')));
    form_->cmdImportSpintax_Click();
    EXPECT_EQ(fakes_.messages.shown.back().text,
              "The spintax could not be read: line 2, column 201: groups are nested more than 200 "
              "deep. Nothing was imported.");
    EXPECT_FALSE(ReadWordFile("rapid"));
    EXPECT_FALSE(ReadWordFile("quick"));
    // Nothing usable.
    desktop.files.QueuePath(SpintaxFile("{a b|c d}"));
    form_->cmdImportSpintax_Click();
    EXPECT_EQ(fakes_.messages.shown.back().text.rfind("Nothing to import: 0 words", 0), 0u);
}

}  // namespace
}  // namespace vm::synonyms::testing
