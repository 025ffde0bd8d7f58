#include "export/sql_export.h"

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

SqlText BuildSqlText(MainWindowLink& main, std::string_view table, std::string_view titleField,
                     std::string& articleField, int n, SqlStyle style) {
    SqlText out;
    for (int i = 1; i <= n; ++i) {
        const std::string& title = main.txtTitle.text;
        if (!title.empty()) {
            articleField = text::ReplaceAll(articleField, "\"", "'");
            out.text += SqlInsertStatement(table, titleField, articleField, title,
                                           main.txtArticle.text, style);
            ++out.statements;
        }
        main.Advance();
    }
    return out;
}

}  // namespace vm::exporter
