// verbamill-cli tokens: the article's tokens as JSON strings, one per line.
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "common/text.h"

namespace vm::cli {

// Prints the tokens after preparation only; nothing is generated.
void RegisterTokens(CLI::App& app, CliContext& ctx) {
    auto opts = std::make_shared<ArticleOptions>();
    auto* cmd = app.add_subcommand(
        "tokens",
        "Print the tokens of the title and/or contents, one JSON string per line: title "
        "tokens, a line \"--\", contents tokens (after the trailing blank Next appends)");
    opts->Add(cmd);
    cmd->callback([&ctx, opts] {
        ctx.PrepareArticle(*opts, false, false);
        // The whole output is built in one string and written once. The "--" line is printed even
        // when either list is empty.
        std::string out;
        for (const auto& t : ctx.Engine().sTitleWords)
            out += text::JsonQuote(t) + "\n";
        out += "--\n";
        for (const auto& t : ctx.Engine().sContentWords)
            out += text::JsonQuote(t) + "\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    });
}

}  // namespace vm::cli
