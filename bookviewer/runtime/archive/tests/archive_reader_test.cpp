// Reading books: every field from its place, the load failures, page and
// splash extraction with its safety rules, and the bookpack writer read back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "archive_test_writer.h"
#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/archive/archive_writer.h"
#include "common/fileio.h"

namespace {

namespace fs = std::filesystem;
using bvtest::AssembleBook;
using bvtest::TestBook;
using bvtest::TestPage;

// About one draw in seven becomes 'a', and the rest take the next generator value. The seed fixes
// the string, so calls with the same size and seed return the same bytes, which the builders below
// repeat to make compressible content.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng() % 7 == 0 ? 'a' : rng());
    return s;
}

// Two pages, the second stored compressed, and three constants whose last field is 0, 1 and 3, the
// values the markup conversion test tells apart.
TestBook SmallBook() {
    TestBook b;
    b.Settings = bvtest::DistinctSettings();
    b.Pages = {TestPage("index.html", "<html>home</html>", false, 3),
               TestPage("b.htm", std::string(5000, 'z') + "end", true, 4)};
    b.Constants = {bv::BookConstant{"Plain", "note", "a<b", 7, 0},
                   bv::BookConstant{"Marked", "", "x&y", 0, 1},
                   bv::BookConstant{"Marked3", "", "line", 0, 3}};
    b.ConstantsFlag = 1;
    return b;
}

void Write(const std::string& path, const std::string& text) {
    ASSERT_EQ(vm::fileio::WriteFileAtomic(path, text), "");
}

class ArchiveReader : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("bv_reader_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes a folder left by an earlier run with the same process id and test name before
        // tmp and out are created.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
        fs::create_directories(dir_ / "out");
        // Sending the archive's temporary files into tmp lets TempEmpty check that none is left
        // behind.
        archive_.SetTempFolder((dir_ / "tmp").string());
    }
    void TearDown() override {
        // The markup conversion is set through a free function rather than on archive_, so it is
        // cleared here to keep one test's converter from reaching the next.
        bv::SetMarkupConversion(nullptr);
        fs::remove_all(dir_);
    }
    // Loads from memory. The outcome comes from LoadBook, and the reason for a failure from
    // LastError and LastLoadFailure.
    bool Load(const std::string& bytes) {
        archive_.OpenMemory(bytes);
        return archive_.LoadBook(context_);
    }
    std::string Out(const std::string& name = "") { return (dir_ / "out" / name).string(); }
    bool TempEmpty() { return fs::is_empty(dir_ / "tmp"); }

    fs::path dir_;
    bv::BookArchive archive_;
    bv::ProjectContext context_;
};

TEST_F(ArchiveReader, ReadsEveryFieldFromItsPlace) {
    TestBook b = SmallBook();
    b.Settings.BookName = "";  // an empty string consumes exactly its 4 length bytes
    ASSERT_TRUE(Load(AssembleBook(b).Bytes)) << archive_.LastError();
    bv::BookSettings expected = b.Settings;
    // SmallBook has two pages, so PageCount is expected as 2, whatever DistinctSettings set it to.
    expected.PageCount = 2;
    const bv::BookSettings& s = context_.Settings;
    // Every field as text, in one list: a field read from the wrong place shows.
    auto fields = [](const bv::BookSettings& x) {
        // The 13 strings come first, then the 36 integers, then the 13 toolbar buttons, so every
        // field has a fixed position in the list.
        std::vector<std::string> v = {
            x.BookName,       x.Title,       x.InfoName,     x.InfoAddress,   x.InfoLink,
            x.Subtitle,       x.Notice,      x.StartMessage, x.AboutPageFile, x.IndexPageFile,
            x.ResourceSuffix, x.StartAction, x.ExitAction};
        for (int32_t n : {x.ExternalLinksInBrowser,
                          x.WindowWidth,
                          x.WindowHeight,
                          x.WindowPosition,
                          x.ShowResultScore,
                          x.ShowResultDescription,
                          x.PageColour4,
                          x.PanelColour1,
                          x.PanelColour2,
                          x.PageColour1,
                          x.PageColour2,
                          x.PageColour3,
                          x.ShowIndexDescription,
                          x.Resizable,
                          x.MinimizeBox,
                          x.MaximizeBox,
                          x.AlwaysOnTop,
                          x.ShowMenu,
                          x.ShowToolbar,
                          x.ToolbarToggleEnabled,
                          x.ToolbarText,
                          x.TopicsPopup,
                          x.ShowStatusBar,
                          x.StatusBarToggleEnabled,
                          x.ToolbarDock,
                          x.ShortcutOffer,
                          x.AboutPageMode,
                          x.IndexPageMode,
                          x.ContextMenuEnabled,
                          x.StampDay,
                          x.StampMonth,
                          x.StampYear,
                          x.StampHour,
                          x.StampMinute,
                          x.StampSecond,
                          x.PageCount})
            v.push_back(std::to_string(n));
        for (int i = 0; i < 13; ++i)
            v.push_back(std::to_string(x.ToolbarButton(i)));
        return v;
    };
    // Comparing two vectors prints both lists on failure, so a field read from the wrong place
    // stands out by its position.
    EXPECT_EQ(fields(s), fields(expected));

    ASSERT_EQ(context_.Pages.size(), 2u);
    // Page 1 is b.htm, stored compressed. Page 0 checks the opposite Searchable and Listed values.
    const bv::PageEntry& p = context_.Pages[1];
    EXPECT_EQ(p.FileName, "b.htm");
    EXPECT_EQ(p.Searchable, 0);
    EXPECT_EQ(p.Listed, 0);
    EXPECT_EQ(p.ExpandVariables, 1);
    EXPECT_EQ(p.Compressed, 1);
    EXPECT_EQ(p.PageTitle, "Title of b.htm");
    EXPECT_EQ(p.Description, "Description of b.htm");
    EXPECT_EQ(p.Keywords, "");
    EXPECT_EQ(p.SortKey, "key1");
    EXPECT_EQ(context_.Pages[0].Searchable, 1);
    EXPECT_EQ(context_.Pages[0].Listed, 1);

    EXPECT_EQ(context_.ConstantsFlag, 1);
    ASSERT_EQ(context_.Constants.size(), 3u);
    EXPECT_EQ(context_.Constants[0].Name, "Plain");
    EXPECT_EQ(context_.Constants[0].SecondText, "note");
    EXPECT_EQ(context_.Constants[0].Value, "a<b");
    // Unused is kept as stored, which is 7 here.
    EXPECT_EQ(context_.Constants[0].Unused, 7);
    EXPECT_EQ(context_.Trailer.InstanceName, "test-instance");
    EXPECT_TRUE(context_.Loaded);
}

// The converter brackets its input, so a value without brackets shows a constant it was not
// applied to. Kind 0 stays "a<b", while kinds 1 and 3 come back bracketed.
TEST_F(ArchiveReader, MarkupConversionAppliesToKindsOneAndThree) {
    bv::SetMarkupConversion([](const std::string& t) { return "[" + t + "]"; });
    ASSERT_TRUE(Load(AssembleBook(SmallBook()).Bytes));
    EXPECT_EQ(context_.Constants[0].Value, "a<b");
    EXPECT_EQ(context_.Constants[1].Value, "[x&y]");
    EXPECT_EQ(context_.Constants[2].Value, "[line]");
}

// Writes a masked integer over 4 bytes at offset.
void Poke(std::string& bytes, uint64_t offset, int32_t value) {
    // The value is masked by XOR, then written least significant byte first over the 4 bytes.
    uint32_t v = static_cast<uint32_t>(value) ^ 0xA7A7A7A7u;
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST_F(ArchiveReader, DamagedBooksFailWithTheMatchingMessage) {
    using bv::LoadFailure;
    struct Case {
        const char* what;
        std::function<std::string()> make;
        LoadFailure failure;
        const char* detail;
    };
    // Changes the book model before AssembleBook runs, so every offset in the image stays
    // consistent with the change.
    auto with = [](std::function<void(TestBook&)> change) {
        return [change] {
            TestBook b = SmallBook();
            change(b);
            return AssembleBook(b).Bytes;
        };
    };
    // Damages the finished image in place, at the offsets TestLayout reports for the trailer,
    // settings and constants.
    auto bytes = [](std::function<void(std::string&, const bvtest::TestLayout&)> change) {
        return [change] {
            bvtest::TestLayout l = AssembleBook(SmallBook());
            change(l.Bytes, l);
            return l.Bytes;
        };
    };
    // Counts and offsets are tried negative as well as too large. A negative page record count
    // fails as "cannot fit", like an oversized one. Record numbers in messages count from zero, so
    // a third record missing from a two-page book is "page record 2".
    const std::vector<Case> cases = {
        {"no archive", [] { return std::string(5000, 'x'); }, LoadFailure::Unreadable, "no book"},
        {"shorter than a trailer", [] { return std::string(50, '\0'); }, LoadFailure::Unreadable,
         "too short"},
        {"bad end magic", bytes([](std::string& s, auto&) { s[s.size() - 1] ^= 1; }),
         LoadFailure::Unreadable, "trailer end"},
        {"unterminated instance name", with([](TestBook& b) { b.TerminateInstanceName = false; }),
         LoadFailure::Unreadable, "instance name"},
        {"settings offset past the end",
         bytes([](std::string& s, auto& l) { Poke(s, l.Trailer + 8, int32_t(s.size() + 10)); }),
         LoadFailure::Unreadable, "outside the file"},
        {"bad settings magic", bytes([](std::string& s, auto& l) { s[l.Settings] ^= 1; }),
         LoadFailure::Unreadable, "book settings"},
        {"string longer than the file",
         bytes([](std::string& s, auto& l) { Poke(s, l.Settings + 4, 0x7FFFFFF0); }),
         LoadFailure::Unreadable, "past the end"},
        {"negative string length",
         bytes([](std::string& s, auto& l) { Poke(s, l.Settings + 4, -4); }),
         LoadFailure::Unreadable, "negative length"},
        {"settings cut short", bytes([](std::string& s, auto& l) {
             // A settings magic and an empty string in the free part of the
             // instance name field: reading runs into the end of the file.
             uint64_t at = l.Trailer + 36 + 52;
             Poke(s, at, int32_t(0x610BA101u));
             Poke(s, at + 4, 0);
             // Points the trailer's settings offset at the planted magic. This is the same field
             // the "settings offset past the end" case overwrites.
             Poke(s, l.Trailer + 8, int32_t(at));
         }),
         LoadFailure::Unreadable, "short read"},
        {"page count that cannot fit", with([](TestBook& b) { b.PageRecordCount = 100000000; }),
         LoadFailure::Unreadable, "cannot fit"},
        {"negative page record count", with([](TestBook& b) { b.PageRecordCount = -1; }),
         LoadFailure::Unreadable, "cannot fit"},
        {"a page record missing", with([](TestBook& b) { b.PageRecordCount = 3; }),
         LoadFailure::Unreadable, "page record 2"},
        {"page data outside the file",
         with([](TestBook& b) { b.Pages[1].StoredSize = 0x7FFFFFFF; }), LoadFailure::Unreadable,
         "outside the file"},
        {"negative page offset", with([](TestBook& b) { b.Pages[0].Offset = -1; }),
         LoadFailure::Unreadable, "outside the file"},
        {"constant count that cannot fit",
         with([](TestBook& b) { b.ConstantRecordCount = 50000000; }), LoadFailure::Unreadable,
         "cannot fit"},
        {"bad constant magic", bytes([](std::string& s, auto& l) { s[l.Constants + 12] ^= 1; }),
         LoadFailure::Unreadable, "constant record 0"},
        {"PageCount 0", with([](TestBook& b) { b.PageCount = 0; }), LoadFailure::NoPages, ""},
        {"PageCount 0 and no records", with([](TestBook& b) {
             // PageCount 0 fails as NoPages with or without page records, while a negative
             // PageCount counts as a mismatch, not as no pages.
             b.PageCount = 0;
             b.Pages.clear();
         }),
         LoadFailure::NoPages, ""},
        {"PageCount mismatch", with([](TestBook& b) { b.PageCount = 3; }),
         LoadFailure::PageCountMismatch, ""},
        {"negative PageCount", with([](TestBook& b) { b.PageCount = -2; }),
         LoadFailure::PageCountMismatch, ""},
    };
    std::set<std::string> messages;
    for (const Case& c : cases) {
        // Each case starts from a fresh context with a marker title. After any failure the title
        // must still read "untouched" and no pages may be set, so a failed load leaves the
        // caller's context as it was.
        context_ = bv::ProjectContext{};
        context_.Settings.Title = "untouched";
        EXPECT_FALSE(Load(c.make())) << c.what;
        EXPECT_EQ(archive_.LastLoadFailure(), c.failure) << c.what << ": " << archive_.LastError();
        EXPECT_NE(archive_.LastError().find(c.detail), std::string::npos)
            << c.what << ": " << archive_.LastError();
        EXPECT_EQ(context_.Settings.Title, "untouched") << c.what;
        EXPECT_TRUE(context_.Pages.empty()) << c.what;
        EXPECT_FALSE(context_.Loaded) << c.what;
        messages.insert(bv::LoadFailureMessage(c.failure));
    }
    // Only the three failure kinds Unreadable, NoPages and PageCountMismatch occur above, so three
    // entries mean each kind has its own message.
    EXPECT_EQ(messages.size(), 3u);  // three distinct texts
}

TEST_F(ArchiveReader, ExtractsPagesExactly) {
    TestBook b = SmallBook();
    b.Pages.push_back(TestPage("empty.txt", "", false));
    b.Pages.push_back(TestPage("empty-packed.txt", "", true));
    b.Pages.push_back(TestPage("big.bin", RandomBytes(100000, 5), false));  // several chunks
    b.Pages.push_back(TestPage("big-packed.bin", RandomBytes(70001, 6), true));
    b.Pages.push_back(TestPage("sub\\dir/deep.html", "deep", false));
    // With the backslash taken as a separator and the "." parts dropped, these two names land at
    // sub/dir/deep.html and sub/two.html, as the paths below expect.
    b.Pages.push_back(TestPage("./sub/./two.html", "two", true));
    ASSERT_TRUE(Load(AssembleBook(b).Bytes)) << archive_.LastError();
    const std::vector<std::string> paths = {"index.html",        "b.htm",       "empty.txt",
                                            "empty-packed.txt",  "big.bin",     "big-packed.bin",
                                            "sub/dir/deep.html", "sub/two.html"};
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < b.Pages.size(); ++i) {
        bv::ExtractedPage written;
        ASSERT_TRUE(archive_.ExtractPage(context_, i, Out(), &written)) << archive_.LastError();
        EXPECT_EQ(written.Path, Out(paths[i]));
        EXPECT_EQ(vm::fileio::ReadFile(written.Path).value_or("?"), b.Pages[i].Content) << paths[i];
        std::string inMemory;
        ASSERT_TRUE(archive_.ReadPage(context_, i, inMemory));
        EXPECT_EQ(inMemory, b.Pages[i].Content);
        // Across all pages, deep.html creates sub and then sub/dir. two.html reuses sub, so it
        // adds nothing to the list.
        folders.insert(folders.end(), written.CreatedFolders.begin(), written.CreatedFolders.end());
    }
    EXPECT_EQ(folders, (std::vector<std::string>{Out("sub"), Out("sub/dir")}));
    struct stat st {};
    ASSERT_EQ(::stat(Out("index.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // a plain page is private to the user
    EXPECT_TRUE(TempEmpty());
}

TEST_F(ArchiveReader, UnsafePageNamesAreRefusedAndOthersStillExtract) {
    TestBook b = SmallBook();
    // The explicit length 13 keeps the NUL inside that name. Each added name climbs out of the
    // folder, is absolute, names a drive, carries a NUL, or names no file, and each must be
    // refused.
    const std::vector<std::string> bad = {
        "../escape.html",
        "/tmp/absolute.html",
        "a/../../escape.html",
        "C:\\win.html",
        "..\\back.html",
        std::string("nul\0byte.html", 13),
        "",
        "folder/",
        "sub/..",
    };
    for (const std::string& name : bad)
        b.Pages.push_back(TestPage(name, "evil", false));
    ASSERT_TRUE(Load(AssembleBook(b).Bytes)) << archive_.LastError();
    for (std::size_t i = 0; i < b.Pages.size(); ++i) {
        bool ok = archive_.ExtractPage(context_, i, Out());
        // Indices 0 and 1 are SmallBook's good pages; every later index is one of the bad names.
        if (i < 2) {
            EXPECT_TRUE(ok) << archive_.LastError();
        } else {
            EXPECT_FALSE(ok) << "name " << b.Pages[i].Name;
            EXPECT_NE(archive_.LastError().find("refused"), std::string::npos);
        }
    }
    // Nothing outside the extraction folder, nothing but the two good pages in it.
    EXPECT_FALSE(fs::exists(dir_ / "escape.html"));
    EXPECT_FALSE(fs::exists("/tmp/absolute.html"));
    // Only the two good pages may exist anywhere below out.
    std::size_t count = 0;
    for (auto& e : fs::recursive_directory_iterator(Out()))
        count += e.is_regular_file();
    EXPECT_EQ(count, 2u);
}

TEST_F(ArchiveReader, LinksInTheExtractionFolderAreNeverFollowed) {
    // Links planted in the extraction folder must not lead a page outside it.
    fs::create_directories(dir_ / "outside");
    Write((dir_ / "outside/victim.html").string(), "keep");
    // A directory link covers the page inside a folder, and file links cover a plain and a
    // compressed page, so both ways of writing a page meet a link.
    fs::create_directory_symlink(dir_ / "outside", Out("linkdir"));
    fs::create_symlink(dir_ / "outside/victim.html", Out("plain.html"));
    fs::create_symlink(dir_ / "outside/victim.html", Out("packed.html"));
    TestBook b = SmallBook();
    b.Pages = {TestPage("linkdir/new.html", "evil"), TestPage("plain.html", "evil"),
               TestPage("packed.html", "evil", true)};
    ASSERT_TRUE(Load(AssembleBook(b).Bytes));
    for (std::size_t i = 0; i < b.Pages.size(); ++i)
        EXPECT_FALSE(archive_.ExtractPage(context_, i, Out())) << b.Pages[i].Name;
    EXPECT_FALSE(fs::exists(dir_ / "outside/new.html"));
    // The link's target keeps its text, so no extraction wrote through the link.
    EXPECT_EQ(vm::fileio::ReadFile((dir_ / "outside/victim.html").string()), "keep");
    EXPECT_TRUE(TempEmpty());
}

TEST_F(ArchiveReader, FailedPagesLeaveNoFile) {
    TestBook b = SmallBook();
    TestPage broken("broken.html", "", true);
    broken.Stored = bvtest::RunLengthEncode("some text").substr(0, 3);  // no end code
    b.Pages.push_back(broken);
    TestPage huge("huge.html", std::string(200000, 'r'), true);
    b.Pages.push_back(huge);
    ASSERT_TRUE(Load(AssembleBook(b).Bytes));
    // Index 2 is the broken page, the first one after SmallBook's two, and it fails on the missing
    // end code.
    EXPECT_FALSE(archive_.ExtractPage(context_, 2, Out()));
    EXPECT_NE(archive_.LastError().find("end code"), std::string::npos);
    // huge decodes to 200,000 bytes, over the 100,000 set here, so it fails as larger.
    archive_.SetMaxDecodedSize(100000);
    EXPECT_FALSE(archive_.ExtractPage(context_, 3, Out()));
    EXPECT_NE(archive_.LastError().find("larger"), std::string::npos);
    EXPECT_FALSE(fs::exists(Out("broken.html")));
    EXPECT_FALSE(fs::exists(Out("huge.html")));
    // Neither failure leaves a target file or a temporary file.
    EXPECT_TRUE(TempEmpty());
    // A page whose data the table moved past the end of the file after loading.
    context_.Pages[0].StoredSize = 0x7FFFFFFF;
    EXPECT_FALSE(archive_.ExtractPage(context_, 0, Out()));
    // Index 99 is past the four pages, so extracting it fails.
    EXPECT_FALSE(archive_.ExtractPage(context_, 99, Out()));
}

TEST_F(ArchiveReader, ExtractsTheSplashImage) {
    const std::string bitmap = "BM" + RandomBytes(3000, 8) + std::string(2000, '\0');
    TestBook b = SmallBook();
    ASSERT_TRUE(Load(AssembleBook(b).Bytes));
    // path starts as "x" so the call has to clear it. A book without a splash image succeeds and
    // returns an empty path.
    std::string path = "x";
    EXPECT_TRUE(archive_.ExtractSplash(context_.Trailer, path));
    EXPECT_EQ(path, "");  // no splash image

    // ExtractSplash writes the decoded bitmap to a file and returns its path. The test removes
    // that file itself before checking that tmp is empty.
    b.SplashStored = bvtest::RunLengthEncode(bitmap);
    ASSERT_TRUE(Load(AssembleBook(b).Bytes));
    ASSERT_TRUE(archive_.ExtractSplash(context_.Trailer, path)) << archive_.LastError();
    EXPECT_EQ(vm::fileio::ReadFile(path).value_or("?"), bitmap);
    fs::remove(path);
    EXPECT_TRUE(TempEmpty());

    b.SplashStored = b.SplashStored.substr(0, 100);  // damaged: no end code
    ASSERT_TRUE(Load(AssembleBook(b).Bytes));
    EXPECT_FALSE(archive_.ExtractSplash(context_.Trailer, path));
    EXPECT_EQ(path, "");
    EXPECT_TRUE(TempEmpty());  // both temporary files are gone

    // A copied trailer whose size runs past the file's end is refused at extraction time, not only
    // at load.
    bv::ArchiveTrailer outside = context_.Trailer;
    outside.SplashSize = 0x7FFFFFFF;
    EXPECT_FALSE(archive_.ExtractSplash(outside, path));
}

TEST_F(ArchiveReader, BooksFromTheWriterReadBack) {
    bv::BookInput in;
    in.Settings = bvtest::DistinctSettings();
    in.InstanceName = "writer-instance";
    in.ConstantsFlag = 1;
    in.Constants = {bv::BookConstant{"Who", "x", "me", 0, 2}};
    in.SplashBitmap = "BM" + RandomBytes(500, 1);
    const std::vector<std::pair<std::string, bool>> pages = {
        {"index.html", true}, {"raw.bin", false}, {"empty.html", true}, {"img/p.png", false}};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        bv::BookPageInput p;
        p.Entry.FileName = pages[i].first;
        p.Entry.Compressed = pages[i].second;
        p.Entry.PageTitle = "T" + std::to_string(i);
        p.Entry.SortKey = "S" + std::to_string(i);
        // Compressible content: a random block repeated.
        std::string block = RandomBytes(2000 + i * 450, unsigned(i));
        // Every page but empty.html repeats its block 20 times. Page 0 holds 20 × 2,000 = 40,000
        // bytes, and page 3 holds 20 × 3,350 = 67,000.
        for (int k = 0; k < 20 && pages[i].first != "empty.html"; ++k)
            p.Content += block;
        in.Pages.push_back(p);
    }
    std::string base = "#!base program bytes\n";
    std::string archive, error;
    // BuildArchive is given the base length, and the result reads back once it is appended after
    // the base bytes, as Load(base + archive) does.
    ASSERT_TRUE(bv::BuildArchive(in, base.size(), archive, &error)) << error;
    ASSERT_TRUE(Load(base + archive)) << archive_.LastError();
    EXPECT_EQ(context_.Settings.Title, in.Settings.Title);
    EXPECT_EQ(context_.Settings.StampSecond, in.Settings.StampSecond);
    EXPECT_EQ(context_.Settings.PageCount, 4);
    EXPECT_EQ(context_.Trailer.InstanceName, "writer-instance");
    ASSERT_EQ(context_.Pages.size(), 4u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string content;
        ASSERT_TRUE(archive_.ReadPage(context_, i, content));
        EXPECT_EQ(content, in.Pages[i].Content);
        EXPECT_EQ(context_.Pages[i].SortKey, in.Pages[i].Entry.SortKey);
        EXPECT_EQ(context_.Pages[i].Compressed, pages[i].second ? 1 : 0);
    }
    // Page 0 is compressed and holds 40,000 bytes, so storing fewer shows the repeated block was
    // matched.
    EXPECT_LT(context_.Pages[0].StoredSize, 40000);  // compressed pages shrink
    std::string splash;
    ASSERT_TRUE(archive_.ExtractSplash(context_.Trailer, splash));
    EXPECT_EQ(vm::fileio::ReadFile(splash).value_or("?"), in.SplashBitmap);
    fs::remove(splash);

    // A climbing or absolute page name, a 64-character instance name and a book with no pages each
    // make the build fail.
    for (const char* name : {"../x", "/abs"}) {
        bv::BookInput badName = in;
        badName.Pages[0].Entry.FileName = name;
        EXPECT_FALSE(bv::BuildArchive(badName, 0, archive, &error)) << name;
    }
    bv::BookInput longName = in;
    longName.InstanceName = std::string(64, 'n');
    EXPECT_FALSE(bv::BuildArchive(longName, 0, archive, &error));
    bv::BookInput none = in;
    none.Pages.clear();
    EXPECT_FALSE(bv::BuildArchive(none, 0, archive, &error));
}

// WriteBook reads the pages named by SourcePath only as it writes them, and
// the book it writes on top of the base reads back like one built in memory;
// a page file that cannot be read fails the build and leaves the old book.
TEST_F(ArchiveReader, WriteBookStreamsPagesFromTheirFiles) {
    const std::string base = (dir_ / "base").string();
    // The base is 21 bytes of text plus 70,000 random bytes, 70,021 in all, which is the prefix
    // checked below.
    Write(base, "#!base program bytes\n" + RandomBytes(70000, 9));
    bv::BookInput in;
    in.InstanceName = "streamed";
    in.SplashBitmap = "BM" + RandomBytes(300, 2);
    for (int i = 0; i < 5; ++i) {
        const std::string source = (dir_ / ("src" + std::to_string(i))).string();
        std::string content;
        for (int k = 0; k < 10; ++k)
            content += RandomBytes(1000 + 100 * i, unsigned(i));
        Write(source, content);
        bv::BookPageInput p;
        p.Entry.FileName = "p" + std::to_string(i) + ".html";
        // Odd-numbered pages are stored compressed and even-numbered ones plain.
        p.Entry.Compressed = i % 2;
        p.SourcePath = source;
        in.Pages.push_back(p);
    }
    const std::string book = (dir_ / "book").string();
    std::string error;
    ASSERT_TRUE(bv::WriteBook(base, in, book, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(book.c_str(), &st), 0);
    // The written book carries mode 0755.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    const std::string bytes = vm::fileio::ReadFile(book).value_or("");
    // The first 70,021 bytes of the book must be the base file unchanged.
    EXPECT_EQ(bytes.substr(0, 70021), vm::fileio::ReadFile(base).value_or("?"));
    // The book is read back from the file itself rather than from memory.
    ASSERT_TRUE(archive_.Open(book) && archive_.LoadBook(context_)) << archive_.LastError();
    ASSERT_EQ(context_.Pages.size(), 5u);
    for (std::size_t i = 0; i < in.Pages.size(); ++i) {
        std::string content;
        ASSERT_TRUE(archive_.ReadPage(context_, i, content)) << archive_.LastError();
        EXPECT_EQ(content, vm::fileio::ReadFile(in.Pages[i].SourcePath).value_or("?")) << i;
    }
    std::string splash;
    ASSERT_TRUE(archive_.ReadSplash(context_.Trailer, splash));
    EXPECT_EQ(splash, in.SplashBitmap);
    archive_.Close();

    bv::BookInput broken = in;
    // Page 3's source names a file that does not exist, so the build fails and its error names
    // that file.
    broken.Pages[3].SourcePath = (dir_ / "missing").string();
    EXPECT_FALSE(bv::WriteBook(base, broken, book, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    // The earlier book stays byte for byte, and no name containing ".book.tmp" remains in the
    // folder.
    EXPECT_EQ(vm::fileio::ReadFile(book).value_or(""), bytes);
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".book.tmp"), std::string::npos);
}

}  // namespace
