// bookpack: makes a book executable from a manifest and a folder of pages,
// lists or extracts what a book holds, and runs a book's scripts on the
// console.
// Exit codes: 0 success, 1 failure (one line on stderr), 2 usage error (one
// line on stderr).

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "bookviewer/bookpack/import_command.h"
#include "bookviewer/bookpack/manifest.h"
#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/archive/archive_writer.h"
#include "bookviewer/script/console_run.h"
#include "bookviewer/script/expander.h"
#include "bookviewer/script/language.h"
#include "common/fileio.h"

namespace fs = std::filesystem;

namespace {

int Failure(const std::string& text) {
    std::cerr << "bookpack: " << text << "\n";
    return 1;
}

std::string OwnFolder() {
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return ".";
    return fs::path(std::string(buf, static_cast<std::size_t>(n))).parent_path().string();
}

// The viewer executable: the given path; else the stripped copy the build
// makes ("bookviewer-stripped", beside bookpack or a folder up), since books
// need no symbols; else "bookviewer" beside bookpack (installed, already
// stripped), a folder up or in ../app.
std::string FindViewer(const std::string& given) {
    if (!given.empty()) return given;
    std::error_code ec;
    fs::path own = OwnFolder();
    for (fs::path candidate :
         {own / "bookviewer-stripped", own / ".." / "bookviewer-stripped", own / "bookviewer",
          own / ".." / "bookviewer", own / ".." / "app" / "bookviewer"}) {
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
    return "";
}

int Build(const std::string& manifestPath, const std::string& out, const std::string& viewerOpt) {
    bookpack::Manifest manifest;
    std::string error;
    if (!bookpack::ReadManifest(manifestPath, manifest, error)) return Failure(error);
    bv::BookInput book;
    bookpack::CollectReport report;
    const bool collected = bookpack::CollectBook(manifest, book, error, &report);
    for (const std::string& warning : report.Warnings)
        std::cerr << "bookpack: warning: " << warning << "\n";
    if (report.SkippedLinks > 0)
        std::cerr << "bookpack: " << report.SkippedLinks
                  << (report.SkippedLinks == 1 ? " symbolic link was" : " symbolic links were")
                  << " skipped\n";
    if (!collected) return Failure(manifestPath + ": " + error);
    std::string viewer = FindViewer(viewerOpt);
    if (viewer.empty())
        return Failure("cannot find the bookviewer executable beside bookpack; give --viewer PATH");
    if (!bv::WriteBook(viewer, book, out, &error)) return Failure(error);
    std::cout << "wrote " << out << ": " << book.Pages.size() << " pages, " << book.Constants.size()
              << " constants" << (book.SplashBitmap.empty() ? "" : ", splash image") << "\n";
    return 0;
}

// Loads a book. With convert, constants of the text kinds are converted to
// markup while loading, as the viewer does; without it they stay as stored.
bool Load(const std::string& path, bv::BookArchive& archive, bv::ProjectContext& context,
          std::string& error, bool convert = true) {
    bv::SetMarkupConversion(convert ? &bv::script::ToMarkup : nullptr);
    if (!archive.Open(path) || !archive.LoadBook(context)) {
        error = path + ": " + archive.LastError();
        return false;
    }
    return true;
}

int List(const std::string& path) {
    bv::BookArchive archive;
    bv::ProjectContext context;
    std::string error;
    // The stored values are listed, so that the output can serve as a manifest;
    // the markup the viewer makes of a text constant is shown as a comment.
    if (!Load(path, archive, context, error, false)) return Failure(error);
    std::cout << "[book]\n";
    std::cout << "InstanceName = " << bookpack::QuoteValue(context.Trailer.InstanceName) << "\n";
    std::cout << "ConstantsFlag = " << context.ConstantsFlag << "\n";
    for (const std::string& line : bookpack::SettingsLines(context.Settings))
        std::cout << line << "\n";
    std::cout << "# splash image: "
              << (context.Trailer.HasSplash()
                      ? std::to_string(context.Trailer.SplashSize) + " bytes stored"
                      : std::string("none"))
              << "\n\n# pages: " << context.Pages.size() << "\n";
    for (std::size_t i = 0; i < context.Pages.size(); ++i) {
        const bv::PageEntry& e = context.Pages[i];
        std::string content;
        std::string size = archive.ReadPage(context, i, content)
                               ? std::to_string(content.size())
                               : "unreadable (" + archive.LastError() + ")";
        std::cout << "[page " << bookpack::QuoteValue(e.FileName) << "]\n"
                  << "# size " << size << ", stored " << e.StoredSize << "\n"
                  << "Searchable = " << e.Searchable << "\nListed = " << e.Listed
                  << "\nCompressed = " << e.Compressed
                  << "\nExpandVariables = " << e.ExpandVariables
                  << "\nPageTitle = " << bookpack::QuoteValue(e.PageTitle)
                  << "\nDescription = " << bookpack::QuoteValue(e.Description)
                  << "\nKeywords = " << bookpack::QuoteValue(e.Keywords)
                  << "\nSortKey = " << bookpack::QuoteValue(e.SortKey) << "\n\n";
    }
    std::cout << "# constants: " << context.Constants.size() << "\n";
    for (const bv::BookConstant& k : context.Constants) {
        std::cout << "[constant " << bookpack::QuoteValue(k.Name) << "]\n"
                  << "Value = " << bookpack::QuoteValue(k.Value) << "\nKind = " << k.Kind << "\n";
        if (k.Kind == 1 || k.Kind == 3)
            std::cout << "# the viewer shows: "
                      << bookpack::QuoteValue(bv::script::ToMarkup(k.Value)) << "\n";
        if (!k.SecondText.empty())
            std::cout << "Text = " << bookpack::QuoteValue(k.SecondText) << "\n";
        std::cout << "\n";
    }
    return 0;
}

int Extract(const std::string& path, const std::string& dir, const std::string& splashOut) {
    bv::BookArchive archive;
    bv::ProjectContext context;
    std::string error;
    if (!Load(path, archive, context, error)) return Failure(error);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return Failure("cannot create the folder " + dir);
    // Every page (and the splash image) is written to a temporary file beside
    // its name; at the end one sync puts them all on disk and only then are
    // they renamed over the old files. A page that fails (or a kill, or a full
    // disk) leaves the old file of that name whole, and a hard link in the
    // folder is replaced, not written through.
    // Temporary files a killed extract left beside the pages go first: one
    // look at each folder for the names of the pages in it.
    std::map<std::string, std::set<std::string, std::less<>>> pageNames;
    for (const bv::PageEntry& e : context.Pages) {
        std::string relative, why;
        if (!bv::CheckPageName(e.FileName, &relative, &why)) continue;
        const fs::path target = fs::path(dir) / relative;
        pageNames[target.parent_path().string()].insert(target.filename().string().substr(0, 100));
    }
    for (const auto& [folder, names] : pageNames)
        vm::fileio::RemoveLeftoverTemporaries(
            folder, [&names](std::string_view n) { return names.find(n) != names.end(); });
    vm::fileio::FileBatch batch;
    archive.SetBatch(&batch);
    std::size_t failed = 0;
    for (std::size_t i = 0; i < context.Pages.size(); ++i) {
        if (!archive.ExtractPage(context, i, dir)) {
            ++failed;
            std::cerr << "bookpack: skipped " << archive.LastError() << "\n";
        }
    }
    archive.SetBatch(nullptr);
    if (!splashOut.empty()) {
        std::string image;
        if (!archive.ReadSplash(context.Trailer, image)) {
            ++failed;
            std::cerr << "bookpack: splash image: " << archive.LastError() << "\n";
        } else if (!context.Trailer.HasSplash()) {
            std::cerr << "bookpack: the book has no splash image\n";
        } else if (const std::string why = batch.Add(splashOut, image); !why.empty()) {
            ++failed;
            std::cerr << "bookpack: " << why << "\n";
        }
    }
    if (const std::string why = batch.Commit(); !why.empty())
        return Failure(why);
    if (failed > 0)
        return Failure(std::to_string(failed) + " of the book's items could not be extracted");
    std::cout << "extracted " << context.Pages.size() << " pages to " << dir << "\n";
    return 0;
}

// What `run` was asked to do.
struct RunOptions {
    std::string book;            // the book executable
    std::string script;          // a page of the book to run as a script, or an action text
    bool plugins = false;        // load the book's plug-ins
    bool runPrograms = false;    // Run commands really start programs
    bool openDocuments = false;  // Open commands really open documents
    long maxCommands = 0;        // end the run after this many commands (0: no limit)
    std::string commandLine;     // the CommandLine variable
};

// Loads the book, writes its pages into a private temporary folder (expanding
// the pages marked for it), runs the script with messages and dialogs on the
// console, and removes the folder again. Returns 0 or 1.
int Run(const RunOptions& o) {
    bv::BookArchive archive;
    bv::ProjectContext context;
    std::string error;
    if (!Load(o.book, archive, context, error)) return Failure(error);
    std::string pattern = bv::SystemTempFolder() + "/bookpack-run-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return Failure("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    const std::string folder = pattern + "/";
    for (std::size_t i = 0; i < context.Pages.size(); ++i)
        if (!archive.ExtractPage(context, i, folder))
            std::cerr << "bookpack: skipped " << archive.LastError() << "\n";

    bv::script::ConsoleRun run;
    run.context = &context;
    run.extractionFolder = folder;
    run.expandPages = true;
    run.loadPlugins = o.plugins;
    run.options.runPrograms = o.runPrograms;
    run.options.openDocuments = o.openDocuments;
    run.commandLimit = o.maxCommands;
    run.commandLine = o.commandLine;
    // An action text is run as it is; anything else names a page of the book.
    const std::string head = o.script.substr(0, 2);
    const bool action = head == bv::script::lang::kCommandMarker ||
                        head == bv::script::lang::kScriptMarkerOne ||
                        head == bv::script::lang::kScriptMarkerTwo;
    run.action = action ? o.script : std::string(bv::script::lang::kScriptMarkerOne) + o.script;
    // Whatever ends the run, the folder with the pages goes.
    int rc = 1;
    try {
        rc = bv::script::RunScriptConsole(run);
    } catch (const std::exception& e) {
        std::cerr << "bookpack: the run stopped: " << e.what() << "\n";
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);  // the folder made above, with the pages
    return rc == 1 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"bookpack: builds a book executable from a manifest and lists or extracts books"};
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "help for every command");
    app.failure_message(CLI::FailureMessage::simple);

    std::string manifest, out, viewer;
    CLI::App* build = app.add_subcommand("build", "make a book executable from a manifest");
    build->add_option("MANIFEST", manifest, "the book's manifest file")->required();
    build->add_option("-o,--output", out, "the book executable to write")->required();
    build->add_option("--viewer", viewer,
                      "the bookviewer executable to use as base (default: the stripped one beside bookpack)");

    std::string book;
    CLI::App* list = app.add_subcommand("list", "show a book's settings, pages and constants");
    list->add_option("BOOK", book, "the book executable")->required();

    std::string dir, splash;
    CLI::App* extract = app.add_subcommand("extract", "write a book's pages into a folder");
    extract->add_option("BOOK", book, "the book executable")->required();
    extract->add_option("DIR", dir, "the folder to write the pages into")->required();
    extract->add_option("--splash", splash, "also write the splash bitmap to this file");

    std::string importFile;
    CLI::App* import = app.add_subcommand(
        "import", "make a book from an EPUB book or a CHM help file");
    import->add_option("FILE", importFile, "the .epub or .chm file")->required();
    import->add_option("-o,--output", out, "the book executable to write")->required();
    import->add_option("--viewer", viewer,
                       "the bookviewer executable to use as base (default: the stripped one beside bookpack)");

    RunOptions runOptions;
    CLI::App* run = app.add_subcommand(
        "run", "run a page of a book as a script, messages and dialogs on the console");
    run->add_option("BOOK", runOptions.book, "the book executable")->required();
    run->add_option("SCRIPT", runOptions.script,
                    "the page to run as a script (or an action text starting with !!, !: or !@)")
        ->required();
    run->add_flag("--plugins", runOptions.plugins, "load the book's plug-ins");
    run->add_flag("--run-programs", runOptions.runPrograms,
                  "Run commands start programs (else they are only printed)");
    run->add_flag("--open", runOptions.openDocuments,
                  "Open commands open documents (else they are only printed)");
    run->add_option("--max-commands", runOptions.maxCommands,
                    "end the run after this many commands");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // A usage error: its own message on one line.
        std::string text = e.what();
        for (char& c : text)
            if (c == '\n') c = ' ';
        std::cerr << "bookpack: " << text << " (see bookpack --help)\n";
        return 2;
    }
    if (*build) return Build(manifest, out, viewer);
    if (*import) return bookpack::ImportCommand(importFile, out, FindViewer(viewer));
    if (*list) return List(book);
    if (*extract) return Extract(book, dir, splash);
    if (*run) {
        for (int i = 1; i < argc; ++i)
            runOptions.commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
        return Run(runOptions);
    }
    return 2;
}
