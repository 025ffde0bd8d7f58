// verbamill-cli spintax: the article as spintax; words import-spintax: spintax
// groups of single words into the word store.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "cli/cli_context.h"
#include "common/fileio.h"
#include "engine/spintax_article.h"
#include "engine/text_file.h"
#include "export/export_file.h"

namespace vm::cli {

// A stat call first turns a missing path or a folder into a clear message with the errno text.
// Read errors from ReadTextFile also become a Failure. spin --spintax uses this too.
std::string ReadSpintaxFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw Failure("cannot read '" + path + "': " + fileio::ErrnoText(errno));
    if (S_ISDIR(st.st_mode)) throw Failure("cannot read '" + path + "': it is a folder");
    try {
        return engine::ReadTextFile(path);
    } catch (const engine::FileError& e) {
        throw Failure(e.what());
    }
}

namespace {
// One instance serves both spintax and words import-spintax; each callback reads only its own
// fields.
struct SpintaxOptions {
    ArticleOptions article;
    std::string file;
    std::string importFile;
    bool dryRun = false;
    bool lenient = false;
};
}  // namespace

void RegisterSpintax(CLI::App& app, CliContext& ctx) {
    auto opts = std::make_shared<SpintaxOptions>();
    auto* cmd = app.add_subcommand(
        "spintax",
        "Write the article as spintax: every spinnable word with stored alternatives becomes a "
        "group {word|alt1|alt2} (the word first, then each distinct text the generator can put "
        "there); braces, brackets, bars and backslashes of the text (and the colons of a \"::\" in "
        "an option) are escaped with a backslash, everything else is unchanged. Title, CR LF, CR "
        "LF, contents, as the text export.");
    opts->article.Add(cmd);
    cmd->add_option("--file", opts->file, "the spintax file to write")->required();
    cmd->callback([&ctx, opts] {
        ctx.PrepareArticle(opts->article, true, true);
        std::string text;
        // Building the spintax can read word files; their FileError becomes a Failure.
        try {
            text = engine::ArticleSpintax(ctx.Engine());
        } catch (const engine::FileError& e) {
            throw Failure(e.what());
        }
        // An empty error string means the file was written.
        const std::string error = exporter::WriteExportFile(opts->file, text);
        if (!error.empty()) throw Failure(error);
        std::printf("File Saved as %s\n", opts->file.c_str());
    });

    // words must already be registered; CLI11 throws when no such subcommand exists.
    CLI::App* words = app.get_subcommand("words");
    auto* imp = words->add_subcommand(
        "import-spintax",
        "Read a spintax file and, for every {...} group whose options are all single spinnable "
        "words, add the other options to each option's word file (after what it already holds; "
        "weights are dropped, [...] permutations left alone). Prints what changes; a syntax "
        "error names its line and column and imports nothing.");
    imp->add_option("FILE", opts->importFile, "the spintax file")->required();
    imp->add_flag("--dry-run", opts->dryRun, "only print what would change");
    imp->add_flag("--lenient", opts->lenient,
                  "read the spintax as other tools do: a '}' or ']' that closes nothing and a '{' "
                  "or '[' never closed are text (each noted on stderr)");
    imp->callback([&ctx, opts] {
        const std::string text = ReadSpintaxFile(opts->importFile);
        engine::Engine& eng = ctx.Engine();
        engine::SpintaxError error;
        std::optional<engine::ImportPlan> plan;
        std::vector<engine::SpintaxNote> notes;
        try {
            // This call only plans; no word file changes until ApplySpintaxImport runs. A syntax
            // error leaves plan empty and error filled.
            plan = engine::PlanSpintaxImport(
                eng, text, &error,
                opts->lenient ? engine::SpintaxReading::Lenient : engine::SpintaxReading::Strict,
                &notes);
        } catch (const engine::FileError& e) {
            throw Failure(e.what());
        }
        if (!plan) throw Failure(opts->importFile + ": " + error.Text() + "; nothing imported");
        for (const auto& note : notes)
            std::fprintf(stderr, "%s: %s\n", opts->importFile.c_str(), note.Text().c_str());
        // The planned changes are printed in both a dry run and a real run, before anything is
        // written.
        const std::string described = plan->Describe();
        std::fwrite(described.data(), 1, described.size(), stdout);
        if (opts->dryRun) return;
        // A non-empty string from the import is an error message.
        const std::string failed = engine::ApplySpintaxImport(eng, *plan);
        if (!failed.empty()) throw Failure(failed);
        // One word file per change in the plan, for example "Stored 1 word file" or "Stored 3 word
        // files".
        std::printf("Stored %zu word file%s\n", plan->changes.size(),
                    plan->changes.size() == 1 ? "" : "s");
    });
}

}  // namespace vm::cli
