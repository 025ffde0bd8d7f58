#pragma once
// SQL export: one "INSERT INTO" statement per generated article, built from
// the current variant, which is replaced by a new variant after every pass.

#include <optional>
#include <string>
#include <string_view>

#include "export/main_window_link.h"

namespace vm::exporter {

// How values are written so that a database reads them back unchanged.
enum class SqlStyle {
    // Double-quoted values with backslash escapes (\", \\, \0, and CR and LF as
    // \r and \n, so every statement is one line), for MySQL and MariaDB; a
    // value without these characters is written as it is.
    MySql,
    // Single-quoted values with each single quote doubled, as standard SQL
    // reads them (SQLite, PostgreSQL, and MySQL in ANSI mode).
    Standard,
};

// Messages of the SQL export window, in the order the fields are checked.
inline constexpr const char* kSqlNoFileName = "Please enter file name";
inline constexpr const char* kSqlNoTable = "Please enter Table name";
inline constexpr const char* kSqlNoTitleField = "Please enter Title field name";
inline constexpr const char* kSqlNoArticleField = "Please enter Article field name";
inline constexpr const char* kSqlNoCount = "Please specify No of article to insert";
inline constexpr const char* kSqlCountNotNumeric = "No of article to insert should be numeric";
// Refusal of a count that does not fit a 16-bit counter.
inline constexpr const char* kSqlCountRange =
    "No of article to insert should be between -32768 and 32767";

// The style named "mysql" or "standard" (any letter case), or nothing.
std::optional<SqlStyle> ParseSqlStyle(std::string_view name);
// The name of a style as ParseSqlStyle accepts it.
std::string SqlStyleName(SqlStyle style);

// The value as a string literal of the style, quotes included.
std::string SqlStringLiteral(std::string_view value, SqlStyle style);

// One statement, "INSERT INTO t (a,b) VALUES (<title>,<body>);" and CR LF. In the
// standard style a value's own line breaks stay inside its literal.
std::string SqlInsertStatement(std::string_view table, std::string_view titleField,
                               std::string_view articleField, std::string_view title,
                               std::string_view body, SqlStyle style);

// The first failing check of the five window fields, or nothing when all pass.
// Empty means no characters at all; the count must be numeric and fit 16 bits.
std::optional<std::string> SqlInputProblem(std::string_view fileName, std::string_view table,
                                           std::string_view titleField,
                                           std::string_view articleField, std::string_view count);

// The statements of one export and how many there are.
struct SqlText {
    std::string text;    // the statements, each ending in CR LF
    int statements = 0;  // number of statements in text
};

// Runs n passes: each takes the current variant, adds its statement when the
// title is not empty, and then advances the current variant. Before each
// statement every double quote of articleField becomes a single quote (the
// caller's field is changed in place).
SqlText BuildSqlText(MainWindowLink& main, std::string_view table, std::string_view titleField,
                     std::string& articleField, int n, SqlStyle style);

// What WriteSqlStatements did.
struct SqlFileResult {
    std::string error;   // "" or what failed ("The file was not written: ...")
    int statements = 0;  // statements made (and written when error is "")
};

// The passes of BuildSqlText, each statement written into the file at path
// as soon as it is made (in the ANSI code page) and then forgotten, so memory
// does not grow with n. The file is written through a temporary file and
// replaces the old one only when every statement was written; with no
// statement no file is created or changed. A failing write ends the passes.
SqlFileResult WriteSqlStatements(MainWindowLink& main, const std::string& path,
                                 std::string_view table, std::string_view titleField,
                                 std::string& articleField, int n, SqlStyle style);

}  // namespace vm::exporter
