#include "export/sql_export.h"

#include "common/codepage.h"
#include "common/fileio.h"
#include "common/numeric.h"
#include "common/text.h"

namespace vm::exporter {

std::optional<SqlStyle> ParseSqlStyle(std::string_view name) {
    const std::string n = text::ToLower(name);
    if (n == "mysql") return SqlStyle::MySql;
    if (n == "standard") return SqlStyle::Standard;
    return std::nullopt;
}

std::string SqlStyleName(SqlStyle style) {
    return style == SqlStyle::MySql ? "mysql" : "standard";
}

std::string SqlStringLiteral(std::string_view value, SqlStyle style) {
    std::string out;
    out.reserve(value.size() + 2);
    if (style == SqlStyle::MySql) {
        out += '"';
        for (const char c : value) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (c == '\0') {
                out += "\\0";
            } else if (c == '\r') {
                // Line breaks as escapes: the statement stays on one line, and the
                // command-line client, which drops a CR before a line end inside a
                // literal, reads the value back byte for byte.
                out += "\\r";
            } else if (c == '\n') {
                out += "\\n";
            } else {
                out += c;
            }
        }
        out += '"';
    } else {
        out += '\'';
        for (const char c : value) {
            // A NUL cannot stand inside a standard string literal; it is dropped.
            if (c == '\0') continue;
            if (c == '\'') out += '\'';
            out += c;
        }
        out += '\'';
    }
    return out;
}

std::string SqlInsertStatement(std::string_view table, std::string_view titleField,
                               std::string_view articleField, std::string_view title,
                               std::string_view body, SqlStyle style) {
    std::string s = "INSERT INTO ";
    s += table;
    s += " (";
    s += titleField;
    s += ",";
    s += articleField;
    s += ") VALUES (";
    s += SqlStringLiteral(title, style);
    s += ",";
    s += SqlStringLiteral(body, style);
    s += ");\r\n";
    return s;
}

std::optional<std::string> SqlInputProblem(std::string_view fileName, std::string_view table,
                                           std::string_view titleField,
                                           std::string_view articleField, std::string_view count) {
    if (fileName.empty()) return std::string(kSqlNoFileName);
    if (table.empty()) return std::string(kSqlNoTable);
    if (titleField.empty()) return std::string(kSqlNoTitleField);
    if (articleField.empty()) return std::string(kSqlNoArticleField);
    if (count.empty()) return std::string(kSqlNoCount);
    if (!numeric::IsNumeric(count)) return std::string(kSqlCountNotNumeric);
    if (!numeric::ParseCount(count, -32768, 32767)) return std::string(kSqlCountRange);
    return std::nullopt;
}

namespace {
// The n passes: each takes the current variant, calls emit with its
// statement when the title is not empty, and advances the current variant.
// Stops early when emit returns false. Returns the number of statements.
template <class Emit>
int SqlPasses(MainWindowLink& main, std::string_view table, std::string_view titleField,
              std::string& articleField, int n, SqlStyle style, Emit emit) {
    int statements = 0;
    for (int i = 1; i <= n; ++i) {
        const std::string& title = main.txtTitle.text;
        if (!title.empty()) {
            articleField = text::ReplaceAll(articleField, "\"", "'");
            ++statements;
            if (!emit(SqlInsertStatement(table, titleField, articleField, title,
                                         main.txtArticle.text, style)))
                return statements;
        }
        main.Advance();
    }
    return statements;
}
}  // namespace

SqlText BuildSqlText(MainWindowLink& main, std::string_view table, std::string_view titleField,
                     std::string& articleField, int n, SqlStyle style) {
    SqlText out;
    out.statements = SqlPasses(main, table, titleField, articleField, n, style,
                               [&](const std::string& statement) {
                                   out.text += statement;
                                   return true;
                               });
    return out;
}

SqlFileResult WriteSqlStatements(MainWindowLink& main, const std::string& path,
                                 std::string_view table, std::string_view titleField,
                                 std::string& articleField, int n, SqlStyle style) {
    SqlFileResult result;
    // What an earlier write of this file left when it was killed goes first.
    fileio::RemoveLeftoverTemporariesOf(path);
    fileio::FileBatch batch;
    bool begun = false;
    std::string error;
    result.statements = SqlPasses(main, table, titleField, articleField, n, style,
                                  [&](const std::string& statement) {
                                      // The file is begun with the first statement: none, no file.
                                      if (!begun) {
                                          error = batch.Begin(path);
                                          begun = error.empty();
                                      }
                                      // Each statement is whole, so converting them one by one
                                      // gives the bytes converting the whole text would.
                                      if (error.empty())
                                          error = batch.Append(codepage::ToAnsi(statement));
                                      return error.empty();
                                  });
    if (error.empty() && begun) error = batch.End();
    if (error.empty() && begun) error = batch.Commit();
    if (!error.empty()) result.error = "The file was not written: " + error;
    return result;
}

}  // namespace vm::exporter
