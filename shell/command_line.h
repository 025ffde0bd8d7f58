#pragma once
// The desktop program's command line:
//
//   verbamill [--app-dir DIR] [--article FILE] [--quit-after STEP]
//
//   --app-dir DIR      the application folder (else VERBAMILL_APP_DIR, the
//                      program's folder when it is a portable install, or
//                      the per-user data folder)
//   --article FILE     opens on the article of a text file: its first line is
//                      the title, the rest (after one empty line) the contents
//   --quit-after STEP  for tests: quits cleanly after STEP, one of "splash"
//                      (main window loaded, splash showing) or "main" (main
//                      window shown) or "verify" (main window shown, then
//                      Next, Ok, ReGenerate and Go Back pressed through the
//                      window's buttons), printing the window state to stdout;
//                      the environment variable VERBAMILL_QUIT_AFTER does the same
//   --help             prints this summary

#include <string>
#include <vector>

namespace vm::shell {

// What the command line asked for.
struct CommandLine {
    std::string appDir;     // --app-dir ("" when not given)
    std::string article;    // --article ("" when not given)
    std::string quitAfter;  // --quit-after ("" when not given)
    bool help = false;      // --help
};

// The usage text printed by --help.
std::string Usage();

// Parses args (without the program name); on a bad command line returns
// false and sets *error to a one-line message.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

}  // namespace vm::shell
