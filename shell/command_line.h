#pragma once
// The desktop program's command line:
//
//   verbamill [--app-dir DIR] [--article FILE | FILE]
//
//   --app-dir DIR      the application folder (else VERBAMILL_APP_DIR, the
//                      program's folder when it is a portable install, or
//                      the per-user data folder)
//   --article FILE     opens on the article of a text file: its first line is
//                      the title, the rest (after one empty line) the contents;
//                      a FILE given without the option means the same
//   --help             prints this summary

#include <string>
#include <vector>

namespace vm::shell {

// What the command line asked for.
struct CommandLine {
    std::string appDir;     // --app-dir ("" when not given)
    std::string article;    // --article ("" when not given)
    bool help = false;      // --help
};

// The usage text printed by --help.
std::string Usage();

// Parses args (without the program name); on a bad command line returns
// false and sets *error to a one-line message.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

}  // namespace vm::shell
