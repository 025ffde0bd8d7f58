#pragma once
// The application folder: the folder whose "SETTINGS.INI", "data",
// "templates", "Help" and "config.txt" the program uses. Chosen in this order:
//   1. the folder given on the command line;
//   2. the environment variable VERBAMILL_APP_DIR;
//   3. the program's own folder, when it is a portable install (it holds a
//      SETTINGS.INI and is writable);
//   4. $XDG_DATA_HOME/verbamill (default ~/.local/share/verbamill), seeded on
//      first use with the shipped SETTINGS.INI, templates and help.
// The program never writes into a system folder.

#include <string>

namespace vm::appdir {

// The folder that holds the running program file.
std::string ProgramFolder();

// The folder with the shipped SETTINGS.INI, templates and Help (the install's
// share folder, or the source tree's assets when run from a build tree).
std::string ShippedDataFolder();

// Resolves the application folder as described above. An explicit folder
// must exist. On failure returns "" and sets *error to a one-line message.
std::string Resolve(const std::string& explicitDir, std::string* error);

// Copies the shipped files that are missing in folder (never overwrites).
void Seed(const std::string& folder);

// folder + "/" + relative, with any backslashes of relative turned into slashes.
std::string Join(const std::string& folder, const std::string& relative);

}  // namespace vm::appdir
