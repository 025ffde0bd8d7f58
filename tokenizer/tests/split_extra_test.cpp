// The token splitter: delimiter table, split rules, pieces, files, error reports.

#include "tokenizer/split_extra.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/fileio.h"
#include "platform/fake/fake_services.h"
#include "tokenizer/tests/reference_split.h"

namespace vm::tokenizer {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using platform::fake::FakeServices;
using Table = std::vector<std::pair<std::string, int>>;
using Tokens = std::vector<std::string>;

// Reads every token by position from 0 to TokenCount() - 1, so the result is in text order and no
// index is needed; Token with an index in range shows no message.
Tokens AllTokens(clsSplitExtra& s) {
    Tokens out;
    for (std::int32_t i = 0; i < s.TokenCount(); ++i)
        out.push_back(s.Token(i));
    return out;
}

// Adds the entries in table order, and the order matters: when two delimiters match at the same
// position, the one added first wins ("ab" before "a" on "xaby" gives x, ab, a, by).
void AddAll(clsSplitExtra& s, const Table& table) {
    for (const auto& [text, type] : table)
        s.AddDelimiter(text, type);
}

// Plain concatenation: when every delimiter is Separate, joining the tokens must give back the
// split text exactly.
std::string Join(const Tokens& t) {
    std::string s;
    for (const auto& x : t)
        s += x;
    return s;
}

// The article splitter's 28 one-character delimiters.
const Tokens kArticleDelimiters = {
    "*", ",", ".", " ", "\n", ":", ";", "/", "!", "?",      "'",      "\"",     "(",      ")",
    "[", "]", "{", "}", "+",  "-", "_", "<", ">", "\u201C", "\u201D", "\u2018", "\u2019", "|"};

// One split scenario; name becomes the gtest case name, so it must be unique and a valid
// identifier.
struct SplitCase {
    const char* name;
    Table table;
    std::string text;
    Tokens expected;
};

// gtest calls this to print a failing parameter; printing only the name keeps failure output
// short.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitRules : public ::testing::TestWithParam<SplitCase> {};

// Each case is checked twice, against the class and against the plain reference model, so a wrong
// expectation shows up as disagreement with both.
TEST_P(SplitRules, GivesTheExpectedTokens) {
    const SplitCase& c = GetParam();
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    AddAll(s, c.table);
    s.SplitString(c.text);
    EXPECT_EQ(AllTokens(s), c.expected);
    EXPECT_EQ(testing::ReferenceSplit(c.table, c.text), c.expected) << "reference model";
    // A legal table and text must split without any message box.
    EXPECT_TRUE(fake.messages.shown.empty());
}

// All three are Separate, so each occurrence becomes its own token and Join restores the text.
const Table kSpaceCommaStop = {{" ", DELIM_Separate}, {",", DELIM_Separate}, {".", DELIM_Separate}};

// Traced examples: Discard on ",a," drops both commas and makes no empty token, giving just "a";
// AttachPrevious on "a,,b" makes "a," and then the lone second comma, being equal to the
// delimiter, is dropped; for "xabyz" the "ab" match is skipped in favour of the later "b"
// AttachNext, giving x and byz; "aa" on "aaab" takes bytes 0-1 and never re-matches at 1, leaving
// "ab"; a lone "\xA9" or "\xC3" never matches inside a two-byte character.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitRules,
    ::testing::Values(
        SplitCase{"SeparateKeepsEveryDelimiter",
                  kSpaceCommaStop,
                  "Hello, world.",
                  {"Hello", ",", " ", "world", "."}},
        SplitCase{
            "SeparateSpaceAndStop", kSpaceCommaStop, "Hello world.", {"Hello", " ", "world", "."}},
        SplitCase{"SeparateAtTheEnd", kSpaceCommaStop, "x.", {"x", "."}},
        SplitCase{"NoDelimiterInText", kSpaceCommaStop, "abc", {"abc"}},
        SplitCase{"DiscardGivesNoEmptyFirstToken", {{",", DELIM_Discard}}, ",a,", {"a"}},
        SplitCase{"AdjacentSeparates", {{",", DELIM_Separate}}, "a,,b", {"a", ",", ",", "b"}},
        SplitCase{"TwoSpaces", {{" ", DELIM_Separate}}, "  ", {" ", " "}},
        SplitCase{"AttachPreviousDropsTokenEqualToDelimiter",
                  {{",", DELIM_AttachPrevious}},
                  "a,,b",
                  {"a,", "b"}},
        SplitCase{
            "AttachNextDropsTokenEqualToDelimiter", {{",", DELIM_AttachNext}}, "a,,c", {"a", ",c"}},
        SplitCase{"AttachNextTokenDiffersFromEndingDelimiter",
                  {{",", DELIM_AttachNext}, {";", DELIM_AttachNext}},
                  "a,;c",
                  {"a", ",", ";c"}},
        SplitCase{"AttachBothInBothTokens", {{",", DELIM_AttachBoth}}, "a,b", {"a,", ",b"}},
        SplitCase{"AttachNextAtTheEnd", {{",", DELIM_AttachNext}}, "a,", {"a", ","}},
        SplitCase{"OverlappingOccurrenceTakenLater",
                  {{"ab", DELIM_Discard}, {"b", DELIM_AttachNext}},
                  "xabyz",
                  {"x", "byz"}},
        // The occurrence that ends the text ends the loop: the 'b' inside it is not taken.
        SplitCase{"OccurrenceAtTheEndStopsTheLoop",
                  {{"ab", DELIM_Discard}, {"b", DELIM_AttachNext}},
                  "xab",
                  {"x"}},
        SplitCase{"SamePositionFirstInTableWins",
                  {{"ab", DELIM_Separate}, {"a", DELIM_Separate}},
                  "xaby",
                  {"x", "ab", "a", "by"}},
        SplitCase{"SamePositionOtherOrder",
                  {{"a", DELIM_Separate}, {"ab", DELIM_Separate}},
                  "xaby",
                  {"x", "a", "ab", "y"}},
        SplitCase{"MultiCharacterDelimiterDoesNotOverlapItself",
                  {{"aa", DELIM_Separate}},
                  "aaab",
                  {"aa", "ab"}},
        SplitCase{"AttachPreviousMultiCharacter",
                  {{"--", DELIM_AttachPrevious}},
                  "a--b--",
                  {"a--", "b--"}},
        SplitCase{"Utf8DelimiterAttachesWhole",
                  {{"\u00BB", DELIM_AttachPrevious}, {"\u00AB", DELIM_AttachNext}},
                  "\u00ABoui\u00BB non",
                  {"\u00ABoui\u00BB", " non"}},
        SplitCase{"Utf8TextWithAsciiDelimiters",
                  kSpaceCommaStop,
                  "Caf\u00E9, na\u00EFve.",
                  {"Caf\u00E9", ",", " ", "na\u00EFve", "."}},
        // A delimiter matches whole characters only, never a byte inside one.
        SplitCase{"ContinuationByteInsideCharacterIsNoMatch",
                  {{"\xA9", DELIM_Separate}},
                  "caf\xC3\xA9\xA9x",
                  {"caf\xC3\xA9", "\xA9", "x"}},
        SplitCase{"LeadByteOfCharacterIsNoMatch",
                  {{"\xC3", DELIM_Separate}},
                  "\xC3\xA9\xC3z",
                  {"\xC3\xA9", "\xC3", "z"}},
        SplitCase{"EmptyTextGivesNoTokens", kSpaceCommaStop, "", {}}),
    [](const ::testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

// With every article delimiter set to Separate, each delimiter stands as its own token, and
// joining the tokens reproduces the text, curly quotes (three bytes each) included.
TEST(ArticleDelimiters, SplitAndJoinBack) {
    struct Case {
        std::string text;
        Tokens expected;
    };
    const std::vector<Case> cases = {
        {"A well-known fact.", {"A", " ", "well", "-", "known", " ", "fact", "."}},
        {"Don't stop ", {"Don", "'", "t", " ", "stop", " "}},
        {"\u201CQuoted\u201D and \u2018single\u2019 it\u2019s",
         {"\u201C", "Quoted", "\u201D", " ", "and", " ", "\u2018", "single", "\u2019", " ", "it",
          "\u2019", "s"}},
        {"a|b\n(c)[d]{e}<f>+g_h*i/j:k;l!m?n\"o",
         {"a", "|", "b", "\n", "(", "c", ")", "[", "d", "]", "{", "e", "}", "<", "f", ">",  "+",
          "g", "_", "h", "*",  "i", "/", "j", ":", "k", ";", "l", "!", "m", "?", "n", "\"", "o"}},
    };
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    // All 28 entries are one character, so order between them never decides a match.
    for (const auto& d : kArticleDelimiters)
        s.AddDelimiter(d, DELIM_Separate);
    for (const auto& c : cases) {
        // Splits add to the tokens already held, so each case must start from an empty store or
        // its expectation would include the previous case's tokens.
        s.ClearTokens();
        s.SplitString(c.text);
        EXPECT_EQ(AllTokens(s), c.expected) << c.text;
        // A second, independent check: no byte is lost or duplicated.
        EXPECT_EQ(Join(AllTokens(s)), c.text);
    }
    EXPECT_TRUE(fake.messages.shown.empty());
}

// Random tables of all five types and random texts over a small alphabet
// (with multi-byte and invalid bytes) give what the plain model gives.
TEST(SplitModel, RandomTablesAgreeWithThePlainModel) {
    // The fixed seed makes every round reproducible; the round number in the failure message is
    // enough to replay it.
    std::mt19937 rng(12345);
    // "\xC3" and "\xA9" alone are invalid bytes, but placed next to each other they form "é", so
    // random texts contain valid, invalid and accidentally joined characters.
    const std::vector<std::string> alphabet = {"a",      "b",    ",",    " ",
                                               "\u00E9", "\xC3", "\xA9", "\u2019"};
    // Builds a string of 0 to maxChars alphabet entries; each entry may be several bytes, so
    // maxChars counts entries, not bytes.
    auto randomText = [&](int maxChars) {
        std::string s;
        // rng() % (maxChars + 1) gives 0..maxChars, e.g. 0..14 for the text and 0..3 for a
        // delimiter.
        const int n = static_cast<int>(rng() % static_cast<unsigned>(maxChars + 1));
        for (int i = 0; i < n; ++i)
            s += alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        Table table;
        // Between 1 and 5 delimiters per table; duplicates are possible and exercise redefinition
        // in place.
        const int nd = 1 + static_cast<int>(rng() % 5);
        for (int k = 0; k < nd; ++k) {
            std::string d = randomText(3);
            // An empty delimiter is refused with a message box, which would end the run in design
            // mode, so it is replaced by a comma.
            if (d.empty()) d = ",";
            // rng() % 5 gives 0..4, which the comment above calls the five types.
            table.emplace_back(d, static_cast<int>(rng() % 5));
        }
        const std::string text = randomText(14);
        FakeServices fake;
        clsSplitExtra s(&fake.services);
        AddAll(s, table);
        s.SplitString(text);
        // ASSERT stops at the first disagreeing round instead of flooding the output with 3000
        // failures.
        ASSERT_EQ(AllTokens(s), testing::ReferenceSplit(table, text)) << "round " << round;
    }
}

// The delimiter is "«x»": Length and the offsets count characters (3), not bytes (5). Reading the
// table: StartOffset is 0 when the delimiter opens the next token (AttachNext, AttachBoth) and 3 =
// Length otherwise; EndOffset is 2 = Length - 1 when it closes the previous token (AttachPrevious,
// AttachBoth) and -1 otherwise.
TEST(Delimiters, OffsetsFollowTypeAndCharacterLength) {
    struct Case {
        int type;
        std::int16_t start, end;
    };
    // "«x»" is three characters (five bytes).
    const std::vector<Case> cases = {{DELIM_Discard, 3, -1},
                                     {DELIM_AttachPrevious, 3, 2},
                                     {DELIM_AttachNext, 0, -1},
                                     {DELIM_AttachBoth, 0, 2},
                                     {DELIM_Separate, 3, -1}};
    for (const auto& c : cases) {
        FakeServices fake;
        clsSplitExtra s(&fake.services);
        s.AddDelimiter("\u00ABx\u00BB", c.type);
        ASSERT_EQ(s.Delimiters().size(), 1u);
        const DelimiterEntry& e = s.Delimiters()[0];
        EXPECT_EQ(e.Length, 3);
        EXPECT_EQ(e.Type, c.type);
        EXPECT_EQ(e.StartOffset, c.start) << "type " << c.type;
        EXPECT_EQ(e.EndOffset, c.end) << "type " << c.type;
        // The longest delimiter is also kept in characters.
        EXPECT_EQ(s.LongestDelimiter(), 3);
    }
}

TEST(Delimiters, SameTextRedefinesInPlaceAndLongestOnlyGrows) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    // -1 marks an empty table.
    EXPECT_EQ(s.LongestDelimiter(), -1);
    s.AddDelimiter(",", DELIM_Separate);
    s.AddDelimiter("--", DELIM_Discard);
    // Same text as entry 0: the entry is overwritten with the new type and offsets instead of
    // being appended, so the table keeps three entries and "," keeps position 0.
    s.AddDelimiter(",", DELIM_AttachNext);
    s.AddDelimiter(";", DELIM_Discard);
    ASSERT_EQ(s.Delimiters().size(), 3u);
    EXPECT_EQ(s.Delimiters()[0].Text, ",");
    EXPECT_EQ(s.Delimiters()[0].Type, DELIM_AttachNext);
    EXPECT_EQ(s.Delimiters()[0].StartOffset, 0);
    EXPECT_EQ(s.Delimiters()[1].Text, "--");
    EXPECT_EQ(s.Delimiters()[2].Text, ";");
    // 2 comes from "--"; redefining "," does not lower or recompute it.
    EXPECT_EQ(s.LongestDelimiter(), 2);
    s.SplitString("a,b--c");
    // "," is now AttachNext, so it opens ",b", and the Discard "--" vanishes between "b" and "c".
    EXPECT_EQ(AllTokens(s), (Tokens{"a", ",b", "c"}));
    // Clearing the table also resets the longest length to -1.
    s.ClearDelimiters();
    EXPECT_TRUE(s.Delimiters().empty());
    EXPECT_EQ(s.LongestDelimiter(), -1);
}

// A later split appends: "c" stays a separate token and is not glued to the "b" that ended the
// first split.
TEST(TokenStore, SplitsAccumulateUntilClearTokens) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    s.AddDelimiter(" ", DELIM_Separate);
    s.SplitString("a b");
    s.SplitString("c");
    EXPECT_EQ(AllTokens(s), (Tokens{"a", " ", "b", "c"}));
    s.ClearTokens();
    EXPECT_EQ(s.TokenCount(), 0);
    s.SplitString("d e");
    EXPECT_EQ(AllTokens(s), (Tokens{"d", " ", "e"}));
    // ClearTokens empties only the token store; the delimiter table is untouched.
    ASSERT_EQ(s.Delimiters().size(), 1u) << "the table survives splits and ClearTokens";
}

// The compare method can change only while there are no tokens; otherwise it is refused with a
// report and the old setting stays.
TEST(TokenStore, CompareMethodOnlyWhileEmpty) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    s.AddDelimiter(" ", DELIM_Separate);
    s.SplitString("b B");
    s.TokenCompareMethod(1);
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_NE(fake.messages.shown[0].text.find("Proir to Split"), std::string::npos);
    // Tokens are b, " ", B; under the unchanged binary method "B" matches only position 2.
    EXPECT_EQ(s.TokenFindFirst("B"), 2) << "still binary";
    s.ClearTokens();
    s.TokenCompareMethod(1);
    // Once the store is empty the same call is accepted silently; the count stays at the first
    // report.
    EXPECT_EQ(fake.messages.shown.size(), 1u);
    s.SplitString("b B");
    // Under method 1 the first token "b" already matches "B".
    EXPECT_EQ(s.TokenFindFirst("B"), 0) << "now case-insensitive";
}

// pieces are joined in order for the SplitString comparison.
struct PiecesCase {
    const char* name;
    Table table;
    Tokens pieces;
};

void PrintTo(const PiecesCase& c, std::ostream* os) {
    *os << c.name;
}

class PiecesJoin : public ::testing::TestWithParam<PiecesCase> {};

// Boundaries between pieces must not change the result: tokens, delimiters and even characters cut
// between pieces come out as if the pieces had been one text.
TEST_P(PiecesJoin, SplitArrayEqualsSplitStringOfTheJoinedText) {
    const PiecesCase& c = GetParam();
    FakeServices fake;
    // Both splitters share one fake, so the check below covers reports from either.
    clsSplitExtra a(&fake.services), b(&fake.services);
    AddAll(a, c.table);
    AddAll(b, c.table);
    a.SplitArray(c.pieces);
    b.SplitString(Join(c.pieces));
    EXPECT_EQ(AllTokens(a), AllTokens(b));
    EXPECT_TRUE(fake.messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PiecesJoin,
    ::testing::Values(
        PiecesCase{"TokenAcrossBoundary", {{" ", DELIM_Separate}}, {"a b", "c d"}},
        PiecesCase{"DelimiterAcrossBoundary", {{"--", DELIM_Separate}}, {"xa-", "-b"}},
        PiecesCase{"AttachBothAcrossBoundary", {{"<>", DELIM_AttachBoth}}, {"abc<", ">def<", ">g"}},
        PiecesCase{"CharacterCutByBoundary",
                   {{"\u00E9", DELIM_Separate}, {" ", DELIM_Separate}},
                   {"caf\xC3", "\xA9 ok"}},
        PiecesCase{"ShortLastPiece", {{" ", DELIM_Separate}}, {"ab c", ""}}),
    [](const ::testing::TestParamInfo<PiecesCase>& i) { return std::string(i.param.name); });

// "b" ends the first piece and "c" begins the second, so they join into the single token "bc".
TEST(Pieces, SpaceDelimiterExample) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    s.AddDelimiter(" ", DELIM_Separate);
    s.SplitArray({"a b", "c d"});
    EXPECT_EQ(AllTokens(s), (Tokens{"a", " ", "bc", " ", "d"}));
}

// Every piece but the last must be longer than the longest delimiter, measured in characters; a
// failing piece refuses the whole split.
TEST(Pieces, ShortPieceIsRefusedMeasuredInCharacters) {
    struct Case {
        Table table;
        Tokens pieces;
        bool refused;
    };
    // Case 3: "éé" is 4 bytes but only 2 characters, not longer than "ab" (2), so it is refused;
    // "ééé" (3) passes. The short last pieces "c" and "x" are never tested.
    const std::vector<Case> cases = {
        {{{" ", DELIM_Separate}}, {"a", "bc"}, true},             // not longer than the delimiter
        {{{" ", DELIM_Separate}}, {"ab", "c"}, false},            // longer: fine
        {{{"ab", DELIM_Separate}}, {"\u00E9\u00E9", "x"}, true},  // 4 bytes but 2 characters
        {{{"ab", DELIM_Separate}}, {"\u00E9\u00E9\u00E9", "x"}, false},
        {{{"abc", DELIM_Separate}}, {"a"}, false},  // a single piece is never tested
    };
    for (const auto& c : cases) {
        FakeServices fake;
        clsSplitExtra s(&fake.services);
        AddAll(s, c.table);
        // "keep" contains no delimiter, so it stays one token; building the index afterwards lets
        // the checks below tell whether the split touched it.
        s.SplitString("keep");
        s.TokenNdxCreate();
        s.SplitArray(c.pieces);
        if (c.refused) {
            ASSERT_EQ(fake.messages.shown.size(), 1u);
            // No DesignMode call is made, so the message has the design-mode form with the break
            // question.
            EXPECT_EQ(fake.messages.shown[0].text,
                      "Accessing Routine: 'iSbTokenSplit'\r\nDelimiter is larger than array.\r\n"
                      "\r\nBreak to Examine Call Stack?");
            EXPECT_EQ(AllTokens(s), (Tokens{"keep"}));
            EXPECT_TRUE(s.IndexValid()) << "a refused split leaves the index alone";
        } else {
            EXPECT_TRUE(fake.messages.shown.empty());
            EXPECT_GT(s.TokenCount(), 1);
            // Any split that adds tokens makes the index stale.
            EXPECT_FALSE(s.IndexValid());
        }
    }
}

// Gives each test its own empty folder, named from the run's random seed and the test name so
// concurrent runs and tests do not collide.
class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("split_extra_test_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears leftovers from an earlier run that was killed before TearDown.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Writes the bytes unchanged (binary mode, no newline translation); the stream is a temporary,
    // so it is closed and flushed before the path is returned.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Only forms the path; nothing is created, which the missing-file tests rely on.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

using SplitFileTest = TempDir;

// FilePieces cuts the file into 64000-byte pieces: 128001 bytes gives 64000, 64000, 1; an exact
// multiple gives no empty trailing piece, and an empty file gives no pieces.
TEST_F(SplitFileTest, PiecesOf64000Bytes) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> pieces;
    };
    const std::vector<Case> cases = {
        {128001, {64000, 64000, 1}}, {128000, {64000, 64000}}, {5, {5}}, {0, {}}};
    for (const auto& c : cases) {
        // The same name is rewritten for each case, replacing the previous contents.
        const std::string p = Write("f.txt", std::string(c.size, 'x'));
        std::vector<std::size_t> sizes;
        for (const auto& piece : clsSplitExtra::FilePieces(p))
            sizes.push_back(piece.size());
        EXPECT_EQ(sizes, c.pieces) << c.size;
    }
}

// The file is read as 64000-byte pieces, so the first cut falls at byte 64000, inside "é", and the
// second at 128000, between the two dashes.
TEST_F(SplitFileTest, ResultIsThatOfTheWholeTextEvenWhenACharacterIsCut) {
    // "é" (two bytes) starts at byte 63,999, so the first piece ends inside it,
    // and a "--" delimiter spans the second boundary.
    std::string text(63999, 'a');
    // After this the text is 64003 bytes: 63999 'a', "é" at 63999-64000, space at 64001, 'b' at
    // 64002.
    text += "\u00E9 b";
    // 128000 - 1 - 64003 = 63996 'c' bring the size to 127999, so "--" lands at bytes
    // 127999-128000.
    text += std::string(128000 - 1 - text.size(), 'c');
    text += "--tail \u00E9";
    ASSERT_EQ(text.substr(127999, 2), "--");
    const std::string p = Write("big.txt", text);
    FakeServices fake;
    clsSplitExtra f(&fake.services), s(&fake.services);
    for (auto* x : {&f, &s}) {
        x->AddDelimiter("\u00E9", DELIM_Separate);
        x->AddDelimiter(" ", DELIM_Separate);
        x->AddDelimiter("--", DELIM_Discard);
    }
    f.SplitFile(p);
    s.SplitString(text);
    EXPECT_EQ(AllTokens(f), AllTokens(s));
    // Seven tokens: the 'a' run, "é", " ", "b" plus the 'c' run, then after the discarded "--":
    // "tail", " ", "é".
    EXPECT_EQ(f.TokenCount(), 7);
    EXPECT_TRUE(fake.messages.shown.empty());
}

// File errors are not message boxes: they reach the caller as std::runtime_error, and nothing is
// added to the store.
TEST_F(SplitFileTest, MissingFileIsAnErrorForTheCaller) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    s.AddDelimiter(" ", DELIM_Separate);
    EXPECT_THROW(s.SplitFile(Path("missing.txt")), std::runtime_error);
    EXPECT_THROW(s.SplitFile(dir_.string()), std::runtime_error) << "a folder";
    EXPECT_EQ(s.TokenCount(), 0);
}

// Every report: routine, message, caption, icon, buttons, default, in both modes.
struct ReportCase {
    const char* name;
    std::function<void(clsSplitExtra&)> act;
    std::string routine;
    std::string message;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class Reports : public ::testing::TestWithParam<ReportCase> {};

// Each report is checked in both modes: design mode asks the break question with Yes/No and No
// (button 2) as default; run mode shows the same text without the question and only an Ok button.
TEST_P(Reports, ShowTheBoxAndChangeNothing) {
    const ReportCase& c = GetParam();
    for (const bool design : {true, false}) {
        FakeServices fake;
        clsSplitExtra s(&fake.services);
        s.DesignMode(design);
        c.act(s);
        ASSERT_EQ(fake.messages.shown.size(), 1u) << (design ? "design" : "run");
        const platform::Message& m = fake.messages.shown[0];
        EXPECT_EQ(m.caption, "clsSplitExtra Message");
        EXPECT_EQ(m.icon, Icon::Exclamation);
        // Every report has the form: routine line, message line, then an extra blank line and the
        // question in design mode only.
        const std::string base = "Accessing Routine: '" + c.routine + "'\r\n" + c.message + "\r\n";
        if (design) {
            EXPECT_EQ(m.text, base + "\r\nBreak to Examine Call Stack?");
            EXPECT_EQ(m.buttons, Buttons::YesNo);
            EXPECT_EQ(m.defaultButton, 2);
        } else {
            EXPECT_EQ(m.text, base);
            EXPECT_EQ(m.buttons, Buttons::Ok);
        }
        // No answer is queued, so in neither mode does the report end the program.
        EXPECT_FALSE(fake.program.ended);
    }
}

// A Yes answer in design mode (the mode a new splitter starts in) ends the program by throwing
// ProgramEnded out of the reporting call, so the EXPECTs inside act after the report never run.
TEST_P(Reports, YesInDesignModeEndsTheProgram) {
    const ReportCase& c = GetParam();
    FakeServices fake;
    fake.messages.Queue(Answer::Yes);
    clsSplitExtra s(&fake.services);
    EXPECT_THROW(c.act(s), platform::ProgramEnded);
    EXPECT_TRUE(fake.program.ended);
}

// Each lambda both triggers the report and checks that the refused call changed nothing.
INSTANTIATE_TEST_SUITE_P(
    All, Reports,
    ::testing::Values(
        ReportCase{"EmptyDelimiter",
                   [](clsSplitExtra& s) {
                       s.AddDelimiter("", DELIM_Separate);
                       EXPECT_TRUE(s.Delimiters().empty());
                   },
                   "AddDelimiter", "Delimiter length cannot be 0."},
        ReportCase{"UnknownType",
                   [](clsSplitExtra& s) {
                       // Type 5 is outside the known DELIM_ constants, so nothing is added.
                       s.AddDelimiter(",", 5);
                       EXPECT_TRUE(s.Delimiters().empty());
                   },
                   "AddDelimiter", "DELIM_ Constant not recognized."},
        ReportCase{"NegativeType", [](clsSplitExtra& s) { s.AddDelimiter(",", -1); },
                   "AddDelimiter", "DELIM_ Constant not recognized."},
        ReportCase{"DelimiterTooLong",
                   [](clsSplitExtra& s) {
                       // 32768 characters is one over the 32767 limit; the table and the longest
                       // length stay as they were.
                       s.AddDelimiter(std::string(32768, 'x'), DELIM_Separate);
                       EXPECT_TRUE(s.Delimiters().empty());
                       EXPECT_EQ(s.LongestDelimiter(), -1);
                   },
                   "AddDelimiter", "Delimiter length cannot exceed 32767 characters."},
        ReportCase{"TokenBelowZero", [](clsSplitExtra& s) { EXPECT_EQ(s.Token(-1), ""); }, "Token",
                   "Index Out Of Range: -1"},
        ReportCase{"TokenAtCount",
                   [](clsSplitExtra& s) {
                       s.AddDelimiter(" ", DELIM_Separate);
                       s.SplitString("a b");
                       // "a b" gives three tokens, indices 0..2, so 3 is the first index out of
                       // range; out-of-range reads return an empty string.
                       EXPECT_EQ(s.Token(3), "");
                   },
                   "Token", "Index Out Of Range: 3"},
        ReportCase{"InvalidCompareMethod",
                   [](clsSplitExtra& s) {
                       // Only 0 and 1 are accepted, so after 2 the binary method stays and "a" is
                       // found at position 2, not at "A" in position 0.
                       s.TokenCompareMethod(2);
                       s.AddDelimiter(" ", DELIM_Separate);
                       s.SplitString("A a");
                       EXPECT_EQ(s.TokenFindFirst("a"), 2) << "setting unchanged";
                   },
                   "TokenCompareMethod", "Invalid CompareMethod: 2"},
        ReportCase{"CompareMethodAfterSplit",
                   [](clsSplitExtra& s) {
                       s.AddDelimiter(" ", DELIM_Separate);
                       s.SplitString("A a");
                       s.TokenCompareMethod(1);
                       EXPECT_EQ(s.TokenFindFirst("a"), 2) << "setting unchanged";
                   },
                   "TokenCompareMethod", "Document 'CompareMethod' Must Be Set Proir to Split"},
        ReportCase{"SplitWithoutDelimiters",
                   [](clsSplitExtra& s) {
                       // With an empty table SplitString reports under the name iSbTokenSplit and
                       // adds no tokens.
                       s.SplitString("a b");
                       EXPECT_EQ(s.TokenCount(), 0);
                   },
                   "iSbTokenSplit", "No current delimiters."},
        ReportCase{"PieceNotLongerThanDelimiter",
                   [](clsSplitExtra& s) {
                       s.AddDelimiter("ab", DELIM_Separate);
                       // "xy" is 2 characters, not longer than "ab" (2), and is not the last
                       // piece, so the split is refused.
                       s.SplitArray({"xy", "z"});
                       EXPECT_EQ(s.TokenCount(), 0);
                   },
                   "iSbTokenSplit", "Delimiter is larger than array."},
        ReportCase{"IndexWithoutTokens", [](clsSplitExtra& s) { s.TokenNdxCreate(); },
                   "TokenNdxCreate", "No tokens to index."},
        ReportCase{"TransferWithoutTokens",
                   [](clsSplitExtra& s) {
                       Tokens keep = {"mine"};
                       // With no tokens the destination vector is left exactly as it was.
                       s.TransferTokenArray(keep);
                       EXPECT_EQ(keep, Tokens{"mine"});
                   },
                   "TransferTokenArray", "No tokens available for transfer."}),
    [](const ::testing::TestParamInfo<ReportCase>& i) { return std::string(i.param.name); });

// The default constructor uses console services: the report goes to stderr and, per the comment,
// the default No is taken, so the call returns an empty string.
TEST(Reports, WithoutServicesGoToTheConsoleAndReturn) {
    clsSplitExtra s;  // console services: the default answer (No) is taken
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(s.Token(0), "");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("clsSplitExtra Message"), std::string::npos);
    EXPECT_NE(err.find("Index Out Of Range: 0"), std::string::npos);
}

using SaveTest = TempDir;

// "\n" is not a delimiter here, so "a\nc" stays one token and is written with its bare newline;
// each line, the header included, ends in CR LF.
TEST_F(SaveTest, ListingsInTextAndIndexOrderWithCrLfLines) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    s.AddDelimiter(" ", DELIM_Separate);
    s.SplitString("b a\nc");
    s.SaveTokenArrayToFile(Path("t.txt"));
    // Binary order puts " " (0x20) before "a\nc" before "b", and saving the sorted listing leaves
    // a valid index behind.
    s.SaveSortedTokenArrayToFile(Path("s.txt"));
    EXPECT_EQ(*fileio::ReadFile(Path("t.txt")),
              "Token Listing - Total Tokens: 3\r\nb\r\n \r\na\nc\r\n");
    EXPECT_EQ(*fileio::ReadFile(Path("s.txt")),
              "Sorted Index - Total Tokens: 3\r\n \r\na\nc\r\nb\r\n");
    EXPECT_TRUE(s.IndexValid());
    EXPECT_TRUE(fake.messages.shown.empty());
}

// An empty store is no error for the text listing: the header with 0 is written and replaces the
// old contents. The sorted listing writes its header too, but building the index reports that
// there is nothing to index.
TEST_F(SaveTest, WithoutTokensOnlyTheFirstLine) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    Write("t.txt", "old content");
    s.SaveTokenArrayToFile(Path("t.txt"));
    EXPECT_EQ(*fileio::ReadFile(Path("t.txt")), "Token Listing - Total Tokens: 0\r\n");
    EXPECT_TRUE(fake.messages.shown.empty()) << "no tokens is no error for the text listing";
    s.SaveSortedTokenArrayToFile(Path("s.txt"));
    EXPECT_EQ(*fileio::ReadFile(Path("s.txt")), "Sorted Index - Total Tokens: 0\r\n");
    ASSERT_EQ(fake.messages.shown.size(), 1u);
    EXPECT_NE(fake.messages.shown[0].text.find("No tokens to index."), std::string::npos);
}

// The index built after "d b" becomes stale with "c a"; the sorted save must rebuild it over all
// four tokens, not list only the first two.
TEST_F(SaveTest, TwoSplitsAreListedTogether) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    s.AddDelimiter(" ", DELIM_Discard);
    s.SplitString("d b");
    s.TokenNdxCreate();
    s.SplitString("c a");
    EXPECT_FALSE(s.IndexValid());
    s.SaveSortedTokenArrayToFile(Path("s.txt"));
    EXPECT_EQ(*fileio::ReadFile(Path("s.txt")),
              "Sorted Index - Total Tokens: 4\r\na\r\nb\r\nc\r\nd\r\n");
}

// Write failures are thrown to the caller, with the routine name and the file name in the message;
// writing to a folder's path throws and leaves the folder in place.
TEST_F(SaveTest, FailureToWriteReachesTheCallerAndKeepsTheOldFile) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    s.AddDelimiter(" ", DELIM_Separate);
    s.SplitString("a b");
    try {
        s.SaveTokenArrayToFile(Path("no/such/folder/t.txt"));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("SaveTokenArrayToFile"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("t.txt"), std::string::npos);
    }
    EXPECT_THROW(s.SaveSortedTokenArrayToFile(dir_.string()), std::runtime_error) << "a folder";
    EXPECT_TRUE(std::filesystem::is_directory(dir_));
}

using CodePageTest = TempDir;

// Files are in the configured code page: read through FromAnsi, written through ToAnsi.
TEST_F(CodePageTest, SingleByteCodePageForFilesOnly) {
    // SetActive returns false for a code page it does not know, and the test cannot run without
    // CP1252.
    ASSERT_TRUE(codepage::SetActive("CP1252"));
    // Restores the default code page however the test ends, so later tests do not run under
    // CP1252.
    struct Restore {
        ~Restore() { codepage::SetActive(""); }
    } restore;
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    s.AddDelimiter(" ", DELIM_Separate);
    s.AddDelimiter("\u00E9", DELIM_Separate);
    // The file byte 0xE9 is converted to the two-byte "é" on reading, so the "é" delimiter matches
    // it.
    s.SplitFile(Write("in.txt", "caf\xE9 ok"));
    EXPECT_EQ(AllTokens(s), (Tokens{"caf", "\u00E9", " ", "ok"}));
    s.SaveTokenArrayToFile(Path("out.txt"));
    // Tokens are held in UTF-8 and converted back on writing, so "é" is written as the single byte
    // 0xE9 again.
    EXPECT_EQ(*fileio::ReadFile(Path("out.txt")),
              "Token Listing - Total Tokens: 4\r\ncaf\r\n\xE9\r\n \r\nok\r\n");
}

// The destination's old contents and size are replaced by a copy; the splitter keeps its three
// tokens.
TEST(Transfer, CopiesTheTokensInTextOrder) {
    FakeServices fake;
    clsSplitExtra s(&fake.services);
    s.AddDelimiter(",", DELIM_Separate);
    s.SplitString("x,y");
    Tokens into = {"old", "old", "old", "old", "old"};
    s.TransferTokenArray(into);
    EXPECT_EQ(into, (Tokens{"x", ",", "y"}));
    EXPECT_EQ(s.TokenCount(), 3);
}

}  // namespace
}  // namespace vm::tokenizer
