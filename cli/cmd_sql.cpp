// verbamill-cli sql: INSERT INTO statements of generated variants, as the SQL export window writes
// them.
#include <cstdio>
#include <memory>

#include "cli/batch_report.h"
#include "cli/cli_context.h"
#include "common/numeric.h"
#include "export/engine_variants.h"
#include "export/sql_export.h"

namespace vm::cli {

namespace {
// The count is text, default "10", so SqlInputProblem can check it together with the file, table
// and column names.
struct SqlOptions {
    ArticleOptions article;
    std::string file, table, titleField, articleField;
    std::string count = "10";
    std::string style = "mysql";
    bool skipRepeats = false;
};
}  // namespace

void RegisterSql(CLI::App& app, CliContext& ctx) {
    auto opts = std::make_shared<SqlOptions>();
    auto* cmd = app.add_subcommand(
        "sql",
        "Write COUNT \"INSERT INTO\" statements, one per line ending in CR LF: the article itself "
        "first, then generated variants. Values are quoted so that the database reads them back "
        "unchanged: --style mysql (double quotes, backslash escapes; MySQL and MariaDB) or "
        "standard (single quotes doubled; SQLite, PostgreSQL).");
    opts->article.Add(cmd);
    cmd->add_option("--file", opts->file, "the SQL file to write")->required();
    cmd->add_option("--table", opts->table, "the table name")->required();
    cmd->add_option("--title-field", opts->titleField, "the column of the title")->required();
    cmd->add_option("--article-field", opts->articleField, "the column of the contents")
        ->required();
    cmd->add_option("--count", opts->count, "number of statements")->capture_default_str();
    cmd->add_option("--style", opts->style, "how values are quoted")
        ->check(CLI::IsMember({"mysql", "standard"}))
        ->capture_default_str();
    AddSkipRepeats(cmd, opts->skipRepeats);
    cmd->callback([&ctx, opts] {
        // Every text option is checked before parsing; the dereference of ParseCount below relies
        // on this check.
        if (auto problem = exporter::SqlInputProblem(opts->file, opts->table, opts->titleField,
                                                     opts->articleField, opts->count))
            throw Failure(*problem);
        // n may be 0 or negative. No check happens here: the writer runs, and a zero statement
        // count is caught after it.
        const int n = *numeric::ParseCount(opts->count, -32768, 32767);
        ctx.PrepareArticle(opts->article, true, true);
        ctx.HintWhenNothingToSpin();
        BatchRun run(ctx);
        run.Begin(opts->skipRepeats);
        exporter::MainWindowLink link{ctx.txtTitle, ctx.txtArticle, ctx.lstArticles,
                                      run.Generator()};
        std::string articleField = opts->articleField;
        // Statements go to the file as they are made: memory stays flat whatever the count.
        const exporter::SqlFileResult sql = exporter::WriteSqlStatements(
            link, opts->file, opts->table, opts->titleField, articleField, n,
            *exporter::ParseSqlStyle(opts->style));
        if (!sql.error.empty()) throw Failure(sql.error);
        // A count of 0 or less makes no statement, and the command fails with its own message.
        if (sql.statements == 0)
            throw Failure("no statement was made (the count is 0 or less), so no file was written");
        std::printf("File Saved as %s\n", opts->file.c_str());
        // The batch report goes to stderr, so stdout keeps only the saved-file line.
        std::fprintf(stderr, "%s\n", run.Report().c_str());
    });
}

}  // namespace vm::cli
