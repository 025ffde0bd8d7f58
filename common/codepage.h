#pragma once
// The "ANSI code page" of the programs' files. By default it is the code page
// of the user's locale, which is UTF-8 on any current system, and conversion
// is the identity. Setting the environment variable VERBAMILL_CODEPAGE to a
// single-byte code page name known to iconv (for example "CP1252" for a data
// folder brought from Windows) makes every file read and written by Verbamill
// use that code page instead.

#include <string>
#include <string_view>

namespace vm::codepage {

// The active code page name ("UTF-8" unless configured otherwise).
const std::string& Active();

// Chooses the code page for this process; "" or "UTF-8" restores the default.
// Returns false (and keeps the old one) when iconv does not know the name.
bool SetActive(const std::string& name);

// Converts program text (UTF-8) to file bytes; unrepresentable characters become "?".
std::string ToAnsi(std::string_view utf8);

// Converts file bytes to program text (UTF-8).
std::string FromAnsi(std::string_view bytes);

}  // namespace vm::codepage
