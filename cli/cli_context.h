#pragma once
// Shared state of verbamill-cli: the global options, the console services,
// and the engine with its configuration page built from those options. Each
// command lives in its own cmd_*.cpp and registers itself with a
// Register* function listed in main.cpp.

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "engine/config_page.h"
#include "engine/engine.h"
#include "platform/console_services.h"
#include "platform/message_service.h"
#include "platform/services.h"

namespace vm::cli {

// Bad usage: printed as one line on stderr, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure of the job: printed as one line on stderr, exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Message service that remembers the last message (so a command can turn it
// into its error line) and answers with the default button.
class RecordingMessageService : public platform::MessageService {
  public:
    platform::Answer Show(const platform::Message& message) override;
    // The text of the last message shown, "" when none; clears it.
    std::string TakeLast();

  private:
    std::string last_;
};

// The options every command shares.
struct GlobalOptions {
    std::string appDir;                 // --app-dir
    std::string level = "Level 2";      // --level
    int minLetters = 3;                 // --min-letters
    std::vector<std::string> ignore;    // --ignore (repeatable)
    std::optional<std::uint64_t> seed;  // --seed
    bool tidy = false;                  // --tidy: fix a/an and doubled words after spinning
    std::optional<std::string> language;  // --language: the offline thesaurus's language
};

// The article options of commands that work on an article.
struct ArticleOptions {
    std::string title;         // --title
    std::string contents;      // --contents
    std::string contentsFile;  // --contents-file
    std::string articleFile;   // --article: title, blank line, contents
    bool hasTitle = false;     // --title was given
    bool hasContents = false;  // --contents was given
    // Adds --title, --contents, --contents-file and --article to cmd.
    void Add(CLI::App* cmd);
};

class CliContext {
  public:
    CliContext();

    // Adds the global options to the top-level app.
    void AddGlobalOptions(CLI::App& app);

    // The resolved application folder (resolving it on first use).
    const std::string& AppFolder();
    // The configuration page with the global options applied (UsageError when refused).
    engine::ConfigPage& Config();
    // The engine on the application folder with that configuration.
    engine::Engine& Engine();

    // Reads the article of opts into txtTitle/txtArticle, requiring the parts
    // asked for, checks it as Next does (Failure with the check's message),
    // appends the trailing blanks and splits it into the engine's token arrays.
    void PrepareArticle(const ArticleOptions& opts, bool needTitle, bool needContents);

    // Notes in pendingHint when no word of the prepared article has
    // alternatives in the word store (every variant would equal the article),
    // and how to fill it; main prints it on stderr once the command succeeded.
    void HintWhenNothingToSpin();
    std::string pendingHint;  // a line for stderr after a successful command ("" for none)

    // Parses a count: a whole number from lo to hi, or a UsageError naming the option.
    static int ParseWholeCount(const std::string& text, const std::string& option, int lo, int hi);

    GlobalOptions global;                     // the parsed global options
    RecordingMessageService messages;         // message boxes of the models
    platform::ConsoleProgramService program;  // program control
    platform::Services services;              // registry of the two above
    controls::TextBox txtTitle;               // the current variant's title
    controls::TextBox txtArticle;             // the current variant's contents
    controls::ListView lstArticles;           // the article list of the exporters

  private:
    std::string appFolder_;
    std::unique_ptr<engine::ConfigPage> config_;
    std::unique_ptr<engine::Engine> engine_;
};

// The whole text of a spintax file (Failure when it cannot be read).
std::string ReadSpintaxFile(const std::string& path);

// Command registration functions (one per cmd_*.cpp).
void RegisterTokens(CLI::App& app, CliContext& ctx);
void RegisterSpin(CLI::App& app, CliContext& ctx);
void RegisterWords(CLI::App& app, CliContext& ctx);
void RegisterWordsFill(CLI::App* words, CliContext& ctx);  // words fill (cmd_fill.cpp)
void RegisterSql(CLI::App& app, CliContext& ctx);
void RegisterRss(CLI::App& app, CliContext& ctx);
void RegisterSite(CLI::App& app, CliContext& ctx);
void RegisterLookup(CLI::App& app, CliContext& ctx);
void RegisterSpintax(CLI::App& app, CliContext& ctx);  // spintax, words import-spintax

}  // namespace vm::cli
