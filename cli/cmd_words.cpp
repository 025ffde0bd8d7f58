// verbamill-cli words: the word store (get, set, list, unreviewed).
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "common/fileio.h"
#include "common/text.h"
#include "engine/text_file.h"

namespace vm::cli {

namespace {
// Writes exactly size() bytes, with no newline added.
void Print(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

// get and set call this before touching the store, so a word the engine would never spin is
// refused with the reasons listed.
void RequireSpinnable(CliContext& ctx, const std::string& word) {
    if (!ctx.Engine().IsSpinnableWord(word))
        throw Failure("'" + word + "' is not a word that can have alternatives (it is " +
                      "too short for the minimum letters, a number, holds a digit or one of "
                      "@#=%$^*&\u2026, a delimiter, or an ignored word)");
}

// Shared by get, set and list: word and text are used by get and set, and format by list.
struct WordsOptions {
    std::string word;
    std::string text;
    std::string format = "text";
};
}  // namespace

void RegisterWords(CLI::App& app, CliContext& ctx) {
    auto opts = std::make_shared<WordsOptions>();
    auto* words = app.add_subcommand("words", "Read and change the word store (data/<word>.dat)");
    // words alone is refused: exactly one subcommand must follow it.
    words->require_subcommand(1);

    auto* get = words->add_subcommand(
        "get", "Print a word's alternatives text; exit 1 when the word has no word file");
    get->add_option("WORD", opts->word, "the word")->required();
    get->callback([&ctx, opts] {
        RequireSpinnable(ctx, opts->word);
        // Checking that the file exists first keeps a missing file apart from a read error.
        if (!ctx.Engine().Store().WordFileExists(opts->word))
            throw Failure("'" + opts->word + "' has no word file (never reviewed)");
        try {
            Print(ctx.Engine().Store().Read(opts->word) + "\n");
        } catch (const engine::FileError& e) {
            throw Failure(e.what());
        }
    });

    auto* set = words->add_subcommand(
        "set",
        "Store a word's alternatives text (comma-separated; \"\" marks it reviewed "
        "without alternatives)");
    set->add_option("WORD", opts->word, "the word")->required();
    set->add_option("TEXT", opts->text, "the alternatives text")->required();
    set->callback([&ctx, opts] {
        RequireSpinnable(ctx, opts->word);
        try {
            // What an earlier write of this word file left when it was killed goes first.
            fileio::RemoveLeftoverTemporariesOf(ctx.Engine().Store().WordFilePath(opts->word));
            ctx.Engine().Store().Write(opts->word, opts->text);
        } catch (const engine::FileError& e) {
            throw Failure(e.what());
        }
    });

    auto* list = words->add_subcommand(
        "list", "List every word file: word, state (empty or text), alternatives");
    list->add_option("--format", opts->format, "output format")
        ->check(CLI::IsMember({"text", "jsonl"}))
        ->capture_default_str();
    list->callback([&ctx, opts] {
        const auto& store = ctx.Engine().Store();
        // A read failure ends the listing, after the entries before it have already been printed.
        for (const auto& e : store.List()) {
            std::string alt;
            try {
                // The stored name: the word rebuilt from the text would miss
                // files whose names are not UTF-8 (a single-byte code page).
                alt = engine::ReadTextFile(store.DataFolder() + "/" + e.fileName);
            } catch (const engine::FileError& err) {
                throw Failure(err.what());
            }
            // A size of 0 is a word reviewed without alternatives; any other size is text.
            const char* state = e.size == 0 ? "empty" : "text";
            if (opts->format == "jsonl")
                Print("{\"word\": " + text::JsonQuote(e.word) + ", \"state\": \"" + state +
                      "\", \"alternatives\": " + text::JsonQuote(alt) + "}\n");
            else
                Print(e.word + "\t" + state + "\t" + text::JsonQuote(alt) + "\n");
        }
    });

    // The fill subcommand is added between list and unreviewed.
    RegisterWordsFill(words, ctx);

    auto* unreviewed = words->add_subcommand(
        "unreviewed", "List the words reviewed without alternatives (empty word files)");
    // Only the listed sizes are used; no word file is read.
    unreviewed->callback([&ctx] {
        for (const auto& e : ctx.Engine().Store().List())
            if (e.size == 0) Print(e.word + "\n");
    });
}

}  // namespace vm::cli
