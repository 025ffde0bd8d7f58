// verbamill-cli lookup: the thesaurus entries for one word.
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/cli_context.h"
#include "synonyms/lookup_command.h"

namespace vm::cli {

void RegisterLookup(CLI::App& app, CliContext& ctx) {
    // The options are held in a shared_ptr, so the bound options and the callback keep sharing
    // them after this function returns.
    struct Options {
        std::string word;
        std::string url;
        bool store = false;
    };
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "lookup",
        "Look a word up in the thesaurus (the online search page of SETTINGS.INI, or the "
        "offline thesaurus of --language or SETTINGS.INI's ThesaurusLanguage when none is set) "
        "and print what was found, one labelled line "
        "each: 'entry: HEADWORD<TAB>SYNONYMS' for every entry (offline: the meanings of the "
        "word's part of speech, best fit last), then 'result: ALTERNATIVES', what the word "
        "gets (offline: the single words of the best fit, in the word's form)");
    cmd->add_option("WORD", opts->word, "the word")->required();
    cmd->add_option("--url,--thesaurus-url", opts->url, "search address ending in \"search?q=\" (overrides SETTINGS.INI)");
    cmd->add_flag("--store", opts->store,
                  "store the result as the word's alternatives in the word store (an empty "
                  "result marks the word reviewed without alternatives)");
    cmd->callback([&ctx, opts] {
        // --store is refused before any lookup for a word the engine would never spin.
        if (opts->store && !ctx.Engine().IsSpinnableWord(opts->word))
            throw UsageError("lookup --store: '" + opts->word +
                             "' is not a word that can have alternatives");
        // RunLookupCommand writes its results to std::cout and its errors into err, which becomes
        // the message of any thrown error.
        std::ostringstream err;
        synonyms::LookupRequest request;
        request.urlOverride = opts->url;
        request.language = ctx.global.language;
        request.store = opts->store;
        // The word filter of this run (--min-letters, --ignore) decides what may be stored,
        // as it does for words fill.
        request.engine = &ctx.Engine();
        const int rc =
            synonyms::RunLookupCommand(ctx.AppFolder(), opts->word, request, std::cout, err);
        std::string msg = err.str();
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
        // Return code 2 becomes a usage error and any other nonzero code a Failure, each with a
        // fallback text when err is empty.
        if (rc == 2) throw UsageError(msg.empty() ? "bad lookup request" : msg);
        if (rc != 0) throw Failure(msg.empty() ? "nothing found for '" + opts->word + "'" : msg);
    });
}

}  // namespace vm::cli
