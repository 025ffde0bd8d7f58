/*
 * Tests the SQL export. BuildSqlText writes one INSERT per record: the current variant first, then
 * generated ones, each on its own CR LF line. Other tests cover the order of input checks and
 * string literal quoting in the MySQL and standard styles. When SQLite is present, they show that
 * standard-style statements load back unchanged.
 */
#include "export/sql_export.h"

#include <gtest/gtest.h>
#ifdef VM_HAVE_SQLITE3
#include <sqlite3.h>
#endif

#include <string>
#include <vector>

#include "export/tests/fake_generator.h"

namespace vm::exporter {
namespace {

using testing::CountingGenerator;

TEST(SqlExport, OneRecordIsExactlyOneLine) {
    ArticleControls c;
    CountingGenerator gen;
    MainWindowLink link = c.Link(gen.Get());
    c.txtTitle.text = "A";
    c.txtArticle.text = "B";
    std::string field = "body";
    // A count of 1 exports only the current boxes, yet the generator still runs once afterwards,
    // leaving T1/B1 in the boxes.
    const SqlText out = BuildSqlText(link, "t", "title", field, 1, SqlStyle::MySql);
    EXPECT_EQ(out.text, "INSERT INTO t (title,body) VALUES (\"A\",\"B\");\r\n");
    EXPECT_EQ(out.statements, 1);
    // The boxes now hold one new variant that was not exported.
    EXPECT_EQ(c.txtTitle.text, "T1");
    EXPECT_EQ(c.txtArticle.text, "B1");
}

TEST(SqlExport, FirstStatementIsTheCurrentVariantThenGeneratedOnes) {
    ArticleControls c;
    CountingGenerator gen;
    MainWindowLink link = c.Link(gen.Get());
    c.txtTitle.text = "Start";
    c.txtArticle.text = "Line one\r\nLine two";
    std::string field = "art\"icle";
    // field is taken by non-const reference: its double quote becomes a single quote, and the CR
    // LF in the body becomes \r\n escapes so each statement stays on one line.
    const SqlText out = BuildSqlText(link, "posts", "ti", field, 3, SqlStyle::MySql);
    EXPECT_EQ(out.text,
              "INSERT INTO posts (ti,art'icle) VALUES (\"Start\",\"Line one\\r\\nLine two\");\r\n"
              "INSERT INTO posts (ti,art'icle) VALUES (\"T1\",\"B1\");\r\n"
              "INSERT INTO posts (ti,art'icle) VALUES (\"T2\",\"B2\");\r\n");
    // The quote rule writes the changed column name back to the caller's field.
    EXPECT_EQ(field, "art'icle");
    // Three generator calls: two for the exported variants and one more that refills the boxes.
    EXPECT_EQ(gen.titles, 3);
}

// The empty-titled current variant is skipped but still uses up one of the 3 passes, so only 2
// statements (T1, T2) are written and the boxes end at T3.
TEST(SqlExport, EmptyTitlePassStillAdvances) {
    ArticleControls c;
    CountingGenerator gen;
    MainWindowLink link = c.Link(gen.Get());
    c.txtTitle.text = "";
    c.txtArticle.text = "body";
    std::string field = "b";
    const SqlText out = BuildSqlText(link, "t", "a", field, 3, SqlStyle::MySql);
    EXPECT_EQ(out.statements, 2);
    EXPECT_EQ(out.text,
              "INSERT INTO t (a,b) VALUES (\"T1\",\"B1\");\r\n"
              "INSERT INTO t (a,b) VALUES (\"T2\",\"B2\");\r\n");
    EXPECT_EQ(c.txtTitle.text, "T3");
}

// The first empty field in this order decides the message. For the count, 1e9 and 32767.5 are out
// of range while -32768 passes.
TEST(SqlExport, InputChecksInOrder) {
    struct Case {
        const char *file, *table, *tf, *af, *count;
        const char* message;  // nullptr: passes
    } cases[] = {
        {"", "", "", "", "", kSqlNoFileName},
        {"f", "", "", "", "", kSqlNoTable},
        {"f", "t", "", "", "", kSqlNoTitleField},
        {"f", "t", "a", "", "", kSqlNoArticleField},
        {"f", "t", "a", "b", "", kSqlNoCount},
        {"f", "t", "a", "b", "ten", kSqlCountNotNumeric},
        {"f", "t", "a", "b", "1e9", kSqlCountRange},
        {"f", "t", "a", "b", "32767.5", kSqlCountRange},
        {"f", "t", "a", "b", "-32768", nullptr},
        {" ", " ", " ", " ", "1e2", nullptr},  // blanks are not empty
    };
    for (const auto& k : cases) {
        const auto got = SqlInputProblem(k.file, k.table, k.tf, k.af, k.count);
        if (k.message)
            EXPECT_EQ(got.value_or("<none>"), k.message) << k.count;
        else
            EXPECT_FALSE(got) << *got;
    }
}

#ifdef VM_HAVE_SQLITE3
// Loads the statements into an in-memory SQLite table and reads the rows back.
std::vector<std::pair<std::string, std::string>> LoadIntoSqlite(const std::string& sql) {
    // EXPECT rather than ASSERT, because googletest's ASSERT macros can only be used in functions
    // that return void.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(
        sqlite3_exec(db, "CREATE TABLE posts (title TEXT, body TEXT);", nullptr, nullptr, &err),
        SQLITE_OK);
    // One exec runs the whole script, so a literal that broke its quoting would fail here or
    // change the rows read back; err holds SQLite's message.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << sql;
    sqlite3_free(err);
    std::vector<std::pair<std::string, std::string>> rows;
    sqlite3_stmt* st = nullptr;
    // Ordering by rowid keeps insert order, so the rows compare one to one with the records.
    sqlite3_prepare_v2(db, "SELECT title, body FROM posts ORDER BY rowid", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto col = [&](int i) {
            // The length comes from sqlite3_column_bytes, so the text is copied exactly rather
            // than read up to a terminator.
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                               static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
        };
        rows.emplace_back(col(0), col(1));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

TEST(SqlExport, StandardStyleLoadsIntoSqliteUnchanged) {
    // Quotes, backslashes (kept literally in the standard style), every kind of line break,
    // non-ASCII text, values equal to the column names and injection attempts must all come back
    // exactly as the six records.
    const std::vector<std::pair<std::string, std::string>> records = {
        {"He said \"hi\"", "It's a 'quoted' body"},
        {"back\\slash \\n \\' \\\"", "C:\\path\\to\\file"},
        {"title", "body"},  // values equal to the column names
        {"Line breaks", "one\r\ntwo\nthree\rfour"},
        {"Gr\u00FC\u00DFe \u2014 \u65E5\u672C", "na\u00EFve caf\u00E9 \U0001F600"},
        {"'); DROP TABLE posts; --", "\"); DROP TABLE posts; --"},
    };
    std::string sql;
    for (const auto& [t, b] : records)
        sql += SqlInsertStatement("posts", "title", "body", t, b, SqlStyle::Standard);
    EXPECT_EQ(LoadIntoSqlite(sql), records);
}

#endif  // VM_HAVE_SQLITE3

TEST(SqlExport, MySqlStyleEscapesQuotesAndBackslashes) {
    EXPECT_EQ(SqlStringLiteral("plain text", SqlStyle::MySql), "\"plain text\"");
    EXPECT_EQ(SqlStringLiteral("a\"b\\c'd", SqlStyle::MySql), "\"a\\\"b\\\\c'd\"");
    // A NUL byte inside the value is written as the two characters \0.
    EXPECT_EQ(SqlStringLiteral(std::string("x\0y", 3), SqlStyle::MySql), "\"x\\0y\"");
    // Line breaks as escapes, so the statement is one line; a tab stays as it is.
    EXPECT_EQ(SqlStringLiteral("a\r\nb\nc\rd\te", SqlStyle::MySql), "\"a\\r\\nb\\nc\\rd\te\"");
    // The standard style keeps its line breaks inside the literal.
    EXPECT_EQ(SqlStringLiteral("a\r\nb", SqlStyle::Standard), "'a\r\nb'");
    EXPECT_EQ(SqlStringLiteral("it's", SqlStyle::Standard), "'it''s'");
    // Style names match in any case, and an unknown name gives an empty optional.
    EXPECT_EQ(ParseSqlStyle("MySQL"), SqlStyle::MySql);
    EXPECT_EQ(ParseSqlStyle("standard"), SqlStyle::Standard);
    EXPECT_FALSE(ParseSqlStyle("oracle"));
}

}  // namespace
}  // namespace vm::exporter
