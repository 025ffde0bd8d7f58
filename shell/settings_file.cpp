/*
 * Builds the path of SETTINGS.INI under the application folder and reads one key from it: the
 * whole file is read, converted from the ANSI code page, searched by section and key, and the
 * value cut to 79 code points.
 */
#include "shell/settings_file.h"

#include "common/appdir.h"
#include "common/codepage.h"
#include "common/fileio.h"
#include "common/profile.h"

namespace vm::shell {

std::string SettingsFilePath(const std::string& appFolder) {
    return appdir::Join(appFolder, "SETTINGS.INI");
}

std::string ReadINISetting(const std::string& section, const std::string& key,
                           const std::string& file) {
    // An 80-character buffer holds at most 79 characters and the terminator.
    constexpr std::size_t kBuffer = 80;
    const auto bytes = fileio::ReadFile(file);
    // A missing or unreadable file gives the same empty result as a missing key.
    if (!bytes) return {};
    const auto value = profile::FindValue(codepage::FromAnsi(*bytes), section, key);
    if (!value) return {};
    return profile::Truncate(*value, kBuffer - 1, profile::Unit::CodePoints);
}

}  // namespace vm::shell
