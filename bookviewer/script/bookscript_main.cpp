// bookscript: runs BookViewer scripts without a window, for authors testing
// their books. Messages and dialogs are answered on the console; browser and
// window commands are printed.
//
//   bookscript [options] SCRIPT            run a script file
//   bookscript [options] --action TEXT     run an action text ("!!Message('hi')")
//   bookscript --book BOOK [options] NAME  run the page NAME of a book as a script
//   bookscript --book BOOK --start|--exit  run the book's start or exit action
//
// Options: --run-programs (Run commands really start programs), --open
// (Open commands really call xdg-open), --max-commands N (end a run after N
// commands), --plugins (load the book's plug-ins; with --book only).

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/script/console_run.h"
#include "bookviewer/script/expander.h"
#include "bookviewer/script/language.h"

namespace {

const char* const kUsage =
    "usage: bookscript [--run-programs] [--open] [--max-commands N] SCRIPT\n"
    "       bookscript [options] --action TEXT\n"
    "       bookscript --book BOOK [--plugins] [options] (NAME | --start | --exit)\n";

// A usage error: the usage lines on stderr, exit status 2.
int Usage() {
    std::cerr << kUsage;
    return 2;
}

// --help: what the program does and every option, on stdout.
int Help() {
    std::cout << "bookscript: runs BookViewer scripts without a window, for authors testing their "
                 "books\n\n"
              << kUsage
              << "\nMessages are printed and questions answered on standard input (an empty line\n"
                 "takes the default button); browser and window commands are printed as\n"
                 "\"-> ...\" lines.\n\n"
                 "Options:\n"
                 "  SCRIPT              a script file to run\n"
                 "  --action TEXT       run an action text (starting with !!, !: or !@)\n"
                 "  --book BOOK         load a book executable; NAME is then a page of the book\n"
                 "                      run as a script file\n"
                 "  --start             with --book: run the book's start action\n"
                 "  --exit              with --book: run the book's exit action\n"
                 "  --plugins           with --book: load the book's plug-ins\n"
                 "  --run-programs      Run commands start programs (else they are only printed)\n"
                 "  --open              Open commands open documents (else they are only printed)\n"
                 "  --max-commands N    end a run after N commands\n"
                 "  -h, --help          show this help and exit\n\n"
                 "Exit status: 0 success, 1 a command failed or the script could not be read,\n"
                 "2 usage error.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bv::script;
    ConsoleRun run;
    std::string book, script, action;
    bool start = false, exitAction = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--book") {
            if (!value(book)) return Usage();
        } else if (a == "--action") {
            if (!value(action)) return Usage();
        } else if (a == "--max-commands") {
            std::string n;
            if (!value(n)) return Usage();
            run.commandLimit = std::atol(n.c_str());
        } else if (a == "--run-programs") {
            run.options.runPrograms = true;
        } else if (a == "--open") {
            run.options.openDocuments = true;
        } else if (a == "--plugins") {
            run.loadPlugins = true;
        } else if (a == "--start") {
            start = true;
        } else if (a == "--exit") {
            exitAction = true;
        } else if (a == "--help" || a == "-h") {
            return Help();
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::cerr << "bookscript: unknown option " << a << "\n";
            return Usage();
        } else if (script.empty()) {
            script = a;
        } else {
            return Usage();
        }
    }
    run.commandLine = "";
    for (int i = 1; i < argc; ++i)
        run.commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    if (book.empty()) {
        if (start || exitAction || run.loadPlugins) return Usage();
        run.scriptPath = script;
        run.action = action;
        if (!script.empty() && !action.empty()) return Usage();
        const int rc = RunScriptConsole(run);
        return rc == 2 ? Usage() : rc;
    }

    // A book: load it, write its pages into a private temporary folder, run, clean up.
    bv::SetMarkupConversion(&bv::script::ToMarkup);
    bv::BookArchive archive;
    bv::ProjectContext context;
    if (!archive.Open(book) || !archive.LoadBook(context)) {
        const char* why = bv::LoadFailureMessage(archive.LastLoadFailure());
        std::cerr << "bookscript: " << book << ": " << (why && *why ? why : "")
                  << (archive.LastError().empty() ? "" : " (" + archive.LastError() + ")") << "\n";
        return 1;
    }
    std::string pattern = bv::SystemTempFolder() + "/bookscript-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::cerr << "bookscript: cannot create a temporary folder: " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    const std::string folder = pattern + "/";
    int rc = 0;
    for (std::size_t page = 0; page < context.Pages.size(); ++page)
        if (!archive.ExtractPage(context, page, folder))
            std::cerr << "bookscript: page " << context.Pages[page].FileName
                      << " was not written: " << archive.LastError() << "\n";
    run.context = &context;
    run.extractionFolder = folder;
    run.expandPages = true;
    if (start)
        run.action = context.Settings.StartAction;
    else if (exitAction)
        run.action = context.Settings.ExitAction;
    else if (!action.empty())
        run.action = action;
    else if (!script.empty())
        run.action = std::string(lang::kScriptMarkerOne) + script;
    if (run.action.empty()) {
        std::cout << "(nothing to run)\n";
    } else {
        rc = RunScriptConsole(run);
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);  // the folder made above, with the pages
    return rc == 2 ? 0 : rc;
}
