// verbamill-cli rss: an RSS 2.0 feed of generated variants, as the RSS export window writes it.
#include <cstdio>
#include <ctime>
#include <memory>

#include "cli/batch_report.h"
#include "cli/cli_context.h"
#include "common/numeric.h"
#include "common/text.h"
#include "export/engine_variants.h"
#include "export/rss_export.h"

namespace vm::cli {

namespace {
// The numeric options stay as the text that was typed, so FeedInputProblem can check the raw
// strings and name them in its message; they are parsed only once that check has passed.
struct RssOptions {
    ArticleOptions article;
    std::string file, url, chars, count;
    bool skipRepeats = false;
    bool standard = false;
};
}  // namespace

void RegisterRss(CLI::App& app, CliContext& ctx) {
    // The callback runs after this function has returned, so it captures the options by shared
    // pointer; ctx is captured by reference and must outlive the command's run.
    auto opts = std::make_shared<RssOptions>();
    auto* cmd = app.add_subcommand(
        "rss",
        "Write an RSS 2.0 feed of COUNT items: the article itself first, then generated variants; "
        "every item links to URL and its description keeps the first CHARS characters of the "
        "contents.");
    opts->article.Add(cmd);
    cmd->add_option("--file", opts->file, "the feed file to write")->required();
    cmd->add_option("--url", opts->url, "the link of the channel and of every item")->required();
    cmd->add_option("--chars", opts->chars, "most characters of a description")->required();
    cmd->add_option("--count", opts->count, "number of items")->required();
    AddSkipRepeats(cmd, opts->skipRepeats);
    cmd->add_flag("--standard", opts->standard,
                  "write standard RSS 2.0: XML declaration, channel description, unique guids, "
                  "RFC 822 dates, and the feed's own address when the URL names it");
    cmd->callback([&ctx, opts] {
        // File, count, URL and character limit are checked together before anything is trimmed or
        // parsed. The dereferences of ParseCount and ParseNumber below rely on this check.
        if (auto problem =
                exporter::FeedInputProblem(opts->file, opts->count, opts->url, opts->chars))
            throw Failure(*problem);
        const std::string file = text::TrimSpaces(opts->file);
        // The count must lie in -32768..32767. For example, " 0 " trims to "0", so n is 0, and the
        // next check stops before the article is prepared or any file is opened.
        const int n = *numeric::ParseCount(text::TrimSpaces(opts->count), -32768, 32767);
        if (n <= 0)
            throw Failure("no item was made (the count is 0 or less), so no file was written");
        ctx.PrepareArticle(opts->article, true, true);
        ctx.HintWhenNothingToSpin();
        BatchRun run(ctx);
        run.Begin(opts->skipRepeats);
        // The link joins the context's title, article and list to the run's generator; ExportFeed
        // takes each item through it.
        exporter::MainWindowLink link{ctx.txtTitle, ctx.txtArticle, ctx.lstArticles,
                                      run.Generator()};
        // Each record goes to the file on its way, never all of them in memory.
        const double chars = *numeric::ParseNumber(opts->chars);
        // Standard form passes RFC 822 dates and a FeedForm holding true, the self address derived
        // from URL and file, and an empty string. Otherwise it passes local date text and a
        // default FeedForm. Both read the clock once.
        const std::string error =
            opts->standard
                ? exporter::ExportFeed(file, link, n, chars, opts->url, exporter::Rfc822Now,
                                       exporter::FeedForm{true, exporter::FeedSelfUrl(opts->url, file),
                                                          ""},
                                       std::time(nullptr))
                : exporter::ExportFeed(file, link, n, chars, opts->url,
                                       exporter::LocalDateTimeText, {}, std::time(nullptr));
        // An empty error string means the feed was written.
        if (!error.empty()) throw Failure(error);
        std::printf("File Saved as %s\n", file.c_str());
        // The batch report goes to stderr, so stdout carries only the saved-file line.
        std::fprintf(stderr, "%s\n", run.Report().c_str());
    });
}

}  // namespace vm::cli
