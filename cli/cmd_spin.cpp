// verbamill-cli spin: N variants of the article.
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "common/text.h"

namespace vm::cli {

namespace {
struct SpinOptions {
    ArticleOptions article;
    std::string count = "1";
    std::string format = "text";
};
}  // namespace

void RegisterSpin(CLI::App& app, CliContext& ctx) {
    auto opts = std::make_shared<SpinOptions>();
    auto* cmd = app.add_subcommand(
        "spin",
        "Generate variants of the article. Text format: title, CR LF, CR LF, contents for each "
        "variant, variants separated by CR LF CR LF; jsonl: one {\"title\", \"contents\"} object "
        "per line. The first variant after a start is always the same for the same seed.");
    opts->article.Add(cmd);
    cmd->add_option("--count", opts->count, "number of variants, 1 to 32767")
        ->capture_default_str();
    cmd->add_option("--format", opts->format, "output format")
        ->check(CLI::IsMember({"text", "jsonl"}))
        ->capture_default_str();
    cmd->callback([&ctx, opts] {
        const int n = CliContext::ParseWholeCount(opts->count, "--count", 1, 32767);
        ctx.PrepareArticle(opts->article, true, true);
        engine::Engine& eng = ctx.Engine();
        for (int i = 0; i < n; ++i) {
            // The title is generated first, so its draws come first.
            const std::string title = eng.GenerateTitle();
            const std::string contents = eng.GenerateContents();
            std::string out;
            if (opts->format == "jsonl") {
                out = "{\"title\": " + text::JsonQuote(title) +
                      ", \"contents\": " + text::JsonQuote(contents) + "}\n";
            } else {
                if (i > 0) out = "\r\n\r\n";
                out += title + "\r\n\r\n" + contents;
            }
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        std::fflush(stdout);
    });
}

}  // namespace vm::cli
