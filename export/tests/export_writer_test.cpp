// The SQL file and the feed are written piece by piece as their records are
// made. Their bytes must be those of the whole text converted and written at
// once, whatever the size (pieces larger and smaller than the write buffer)
// and the code page, and a write that cannot be finished leaves the old file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/codepage.h"
#include "common/fileio.h"
#include "export/rss_export.h"
#include "export/sql_export.h"

namespace vm::exporter {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "vm-export-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Titles "T<n>" (empty every `emptyEvery`-th when set) and bodies of `bodySize`
// bytes holding non-ASCII characters, quotes, line breaks and an invalid byte.
VariantGenerator Variants(int bodySize, int emptyEvery) {
    auto n = std::make_shared<int>(0);
    return {[n, emptyEvery] {
                ++*n;
                return emptyEvery && *n % emptyEvery == 0 ? std::string()
                                                          : "T" + std::to_string(*n) + " \u00e9";
            },
            [n, bodySize] {
                std::string body = "B" + std::to_string(*n) + " \"q\" 'a' \\ \u20ac\r\n\xff ";
                while (static_cast<int>(body.size()) < bodySize)
                    body += "caf\u00e9 ]]> <b>&amp; ";
                return body;
            }};
}

TEST(ExportWriter, SqlFileHoldsTheBytesOfTheWholeText) {
    struct Case {
        const char* name;
        int count, bodySize, emptyEvery;
        SqlStyle style;
        const char* codepage;
    } cases[] = {
        {"small", 5, 10, 0, SqlStyle::MySql, nullptr},
        {"some empty titles", 9, 100, 3, SqlStyle::Standard, nullptr},
        {"past the write buffer", 12, 100000, 0, SqlStyle::MySql, nullptr},
        {"single-byte code page", 7, 300000, 4, SqlStyle::Standard, "CP1252"},
    };
    for (const auto& k : cases) {
        if (k.codepage) ASSERT_TRUE(codepage::SetActive(k.codepage)) << k.name;
        TempDir dir;
        ArticleControls a, b;
        MainWindowLink written = a.Link(Variants(k.bodySize, k.emptyEvery));
        MainWindowLink whole = b.Link(Variants(k.bodySize, k.emptyEvery));
        a.txtTitle.text = b.txtTitle.text = "Start";
        a.txtArticle.text = b.txtArticle.text = "Body";
        std::string fieldA = "x\"y", fieldB = "x\"y";
        const SqlFileResult r =
            WriteSqlStatements(written, dir.File("out.sql"), "t", "a", fieldA, k.count, k.style);
        const SqlText text = BuildSqlText(whole, "t", "a", fieldB, k.count, k.style);
        const std::string want = codepage::ToAnsi(text.text);
        codepage::SetActive("UTF-8");
        ASSERT_EQ(r.error, "") << k.name;
        EXPECT_EQ(r.statements, text.statements) << k.name;
        EXPECT_TRUE(Slurp(dir.File("out.sql")) == want) << k.name;
        EXPECT_EQ(fieldA, fieldB) << k.name;
        EXPECT_EQ(a.txtTitle.text, b.txtTitle.text) << k.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
            << k.name;
    }
}

TEST(ExportWriter, SqlWithoutStatementsOrThatCannotBeSavedLeavesTheOldFile) {
    TempDir dir;
    const std::string file = dir.File("out.sql");
    ASSERT_EQ(fileio::WriteFileAtomic(file, "old"), "");
    ArticleControls c;
    MainWindowLink link = c.Link(Variants(10, 1));  // every generated title empty
    c.txtTitle.text = "";
    std::string field = "b";
    SqlFileResult r = WriteSqlStatements(link, file, "t", "a", field, 3, SqlStyle::MySql);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.statements, 0);
    EXPECT_EQ(Slurp(file), "old");

    // The disk does not take the data: the old file stays, nothing is left beside it.
    c.txtTitle.text = "Title";
    c.txtArticle.text = "Body";
    const auto previous = fileio::SetSyncFunction([](int) {
        errno = EIO;
        return -1;
    });
    r = WriteSqlStatements(link, file, "t", "a", field, 3, SqlStyle::MySql);
    fileio::SetSyncFunction(previous);
    EXPECT_NE(r.error.find("The file was not written"), std::string::npos) << r.error;
    EXPECT_EQ(Slurp(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    // A temporary file a killed write left goes with the next write of the file.
    std::ofstream(dir.File(".out.sql.tmp4242")) << "half";
    r = WriteSqlStatements(link, file, "t", "a", field, 1, SqlStyle::MySql);
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(fs::exists(dir.File(".out.sql.tmp4242")));
}

TEST(ExportWriter, FeedFileHoldsTheBytesOfTheWholeText) {
    struct Case {
        const char* name;
        int rows, bodySize;
        bool standard;
        const char* codepage;
    } cases[] = {
        {"no row", 0, 0, false, nullptr},
        {"first form", 6, 50, false, nullptr},
        {"standard form past the write buffer", 9, 100000, true, nullptr},
        {"single-byte code page", 5, 200000, true, "CP1252"},
    };
    auto now = [] { return std::string("Sat, 12 Dec 2026 10:00:00 +0000"); };
    for (const auto& k : cases) {
        if (k.codepage) ASSERT_TRUE(codepage::SetActive(k.codepage)) << k.name;
        TempDir dir;
        controls::ListView list;
        const VariantGenerator gen = Variants(k.bodySize, 0);
        for (int i = 0; i < k.rows; ++i) {
            auto& row = list.Add("Keyword");
            row.SetSubItem(1, gen.generateTitle());
            row.SetSubItem(2, gen.generateContents());
        }
        const std::string url = "http://x.test/?a=1&b=\u00e9";
        const FeedForm form{k.standard, k.standard ? "http://x.test/feed.xml" : "", "seed"};
        const std::string error = WriteFeed(dir.File("feed.xml"), list, url, now, form);
        const std::string whole =
            k.standard ? StandardFeedText(FeedChannelTitle(list), url, form.selfUrl, list,
                                          StandardFeedItems(list, url, now, form.guidSeed))
                       : FeedText(FeedChannelTitle(list), url, FeedItems(list, url, now));
        const std::string want = codepage::ToAnsi(whole);
        codepage::SetActive("UTF-8");
        ASSERT_EQ(error, "") << k.name;
        EXPECT_TRUE(Slurp(dir.File("feed.xml")) == want) << k.name;
    }
}

// The export that keeps its records on disk on their way to the file: the
// same file (the channel title from the record before the last, the guid
// seed from all records), the same rows when asked, and the current variant
// advanced as far, as the rows made first and written from the list.
TEST(ExportWriter, AFeedOfRecordsOnTheirWayIsTheFeedOfTheRows) {
    struct Case {
        const char* name;
        int count, bodySize, emptyEvery;
        double chars;
        bool standard;
        FeedRecords records;
        const char* codepage;
    } cases[] = {
        {"one record: no channel title", 1, 40, 0, 10, false, FeedRecords::Forget, nullptr},
        {"two records", 2, 40, 0, 10, true, FeedRecords::Keep, nullptr},
        {"runs out after three", 9, 60, 4, 25, true, FeedRecords::Forget, nullptr},
        {"bodies past the write buffer, whole", 7, 100000, 0, 40000, true, FeedRecords::Keep,
         nullptr},
        {"single-byte code page", 12, 3000, 0, 900, false, FeedRecords::Forget, "CP1252"},
    };
    auto now = [] { return std::string("Sat, 12 Dec 2026 10:00:00 +0000"); };
    const std::time_t t = 1765533600;
    for (const auto& k : cases) {
        if (k.codepage) ASSERT_TRUE(codepage::SetActive(k.codepage)) << k.name;
        TempDir dir;
        ArticleControls a, b;
        MainWindowLink streamed = a.Link(Variants(k.bodySize, k.emptyEvery));
        MainWindowLink rows = b.Link(Variants(k.bodySize, k.emptyEvery));
        a.txtTitle.text = b.txtTitle.text = "Start";
        a.txtArticle.text = b.txtArticle.text = "Body \u00e9 ]]> first";
        a.lstArticles.Add("left from before");
        const std::string url = "http://x.test/feed.xml";
        const std::string error =
            ExportFeed(dir.File("streamed.xml"), streamed, k.count, k.chars, url, now,
                       FeedForm{k.standard, k.standard ? url : "", ""}, t, k.records);
        GetFeedArticles(rows, k.count, k.chars);
        const std::string want = WriteFeed(
            dir.File("rows.xml"), b.lstArticles, url, now,
            FeedForm{k.standard, k.standard ? url : "", FeedGuidSeed(b.lstArticles, t)});
        codepage::SetActive("UTF-8");
        ASSERT_EQ(error, "") << k.name;
        ASSERT_EQ(want, "") << k.name;
        EXPECT_TRUE(Slurp(dir.File("streamed.xml")) == Slurp(dir.File("rows.xml"))) << k.name;
        EXPECT_EQ(a.txtTitle.text, b.txtTitle.text) << k.name;
        if (k.records == FeedRecords::Keep) {
            ASSERT_EQ(a.lstArticles.Count(), b.lstArticles.Count()) << k.name;
            for (int i = 1; i <= b.lstArticles.Count(); ++i)
                for (int c = 0; c <= 2; ++c)
                    EXPECT_EQ(a.lstArticles.Item(i).SubItem(c), b.lstArticles.Item(i).SubItem(c))
                        << k.name << " row " << i;
        } else {
            EXPECT_EQ(a.lstArticles.Count(), 0) << k.name;
        }
        // Nothing but the two feeds is left in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2)
            << k.name;
    }
}

}  // namespace
}  // namespace vm::exporter
