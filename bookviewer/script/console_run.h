#pragma once
// Running a book's scripts without a window: the entry point behind the
// `bookscript` program and the authoring tool's run command.

#include <iostream>
#include <string>

#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/script/console_host.h"

namespace bv::script {

// One headless run.
struct ConsoleRun {
    ProjectContext* context = nullptr;  // the loaded book (null: an empty book)
    std::string extractionFolder;       // folder holding the book's pages ("" = current folder)
    std::string scriptPath;             // a script file to run, or
    std::string action;                 // an action text (sequence, script reference, program)
    bool loadPlugins = false;           // load the "*.bvplugin" files of the extraction folder
    bool expandPages = false;           // expand the written pages marked ExpandVariables first
    ConsoleOptions options;             // whether programs and documents are really started
    long commandLimit = 0;              // end the run after this many commands (0: no limit)
    std::string commandLine;            // value of the CommandLine variable
    std::istream* in = &std::cin;       // where answers are read
    std::ostream* out = &std::cout;     // where messages and actions are printed
};

// Runs the script or action of run with messages and dialogs on the console.
// Returns 0 when it ended normally or by Stop, 1 when a command failed or the
// script could not be loaded, 2 when there was nothing to run.
int RunScriptConsole(const ConsoleRun& run);

}  // namespace bv::script
