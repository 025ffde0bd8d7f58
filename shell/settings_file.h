#pragma once
// The installation's settings file "SETTINGS.INI" in the application folder:
// a few read-only texts (banner, support and web-site addresses, company
// name, template address). Nothing is cached; every use reads the file again.

#include <string>

namespace vm::shell {

// The path of SETTINGS.INI under the application folder, built anew for each read.
std::string SettingsFilePath(const std::string& appFolder);

// The value of key in section of file (names compared without regard to case,
// blanks around the value dropped, at most 79 characters), or "" when the
// file, the section or the key is missing or unreadable.
std::string ReadINISetting(const std::string& section, const std::string& key,
                           const std::string& file);

}  // namespace vm::shell
