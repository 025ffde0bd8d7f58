/*
 * Picks and prepares the application folder. Resolve tries, in order, an explicit folder, the
 * VERBAMILL_APP_DIR variable, the program's own folder and then a per-user data folder, which it
 * creates and fills through Seed. Seed copies SETTINGS.INI, templates and Help from the folder
 * ShippedDataFolder finds. ProgramFolder reads /proc/self/exe, and Join builds paths inside the
 * chosen folder.
 */
#include "common/appdir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vm::appdir {

std::string ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current folder is used instead, or "" if that also fails.
    if (ec) return fs::current_path(ec).string();
    return exe.parent_path().string();
}

std::string ShippedDataFolder() {
    std::error_code ec;
#ifdef VM_INSTALLED_DATA_RELATIVE
    const fs::path installed = fs::path(ProgramFolder()) / VM_INSTALLED_DATA_RELATIVE;
#else
    const fs::path installed = fs::path(ProgramFolder()) / ".." / "share" / "verbamill";
#endif
    // The installed folder counts only if it holds SETTINGS.INI. When no candidate has one, the
    // result is "" and Seed copies nothing.
    if (fs::exists(installed / "SETTINGS.INI", ec))
        return fs::weakly_canonical(installed, ec).string();
#ifdef VM_SOURCE_ASSETS
    if (fs::exists(fs::path(VM_SOURCE_ASSETS) / "SETTINGS.INI", ec)) return VM_SOURCE_ASSETS;
#endif
    return {};
}

void Seed(const std::string& folder) {
    const std::string from = ShippedDataFolder();
    if (from.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const char* name : {"SETTINGS.INI", "templates", "Help"}) {
        const fs::path src = fs::path(from) / name;
        const fs::path dst = fs::path(folder) / name;
        // An item that already exists in folder is skipped, even if it is incomplete, so user
        // files are never overwritten.
        if (!fs::exists(src, ec) || fs::exists(dst, ec)) continue;
        fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    }
}

std::string Resolve(const std::string& explicitDir, std::string* error) {
    std::error_code ec;
    auto usable = [&](const std::string& d, const char* what) -> std::string {
        if (!fs::is_directory(d, ec)) {
            if (error) *error = std::string(what) + " '" + d + "' is not a folder";
            return {};
        }
        // The same ec serves every check. A usable folder comes back absolute and normalized, for
        // example "a/./b" becomes "/cwd/a/b".
        return fs::absolute(d, ec).lexically_normal().string();
    };
    if (!explicitDir.empty()) return usable(explicitDir, "application folder");
    if (const char* env = std::getenv("VERBAMILL_APP_DIR"); env && *env)
        return usable(env, "VERBAMILL_APP_DIR");
    std::string prog = ProgramFolder();
    // A portable install also needs write access, because the program writes into this folder.
    if (fs::exists(fs::path(prog) / "SETTINGS.INI", ec) && ::access(prog.c_str(), W_OK) == 0)
        return prog;
    std::string base;
    // A relative XDG_DATA_HOME is ignored, and the HOME fallback is used instead.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute()) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.local/share";
    } else {
        if (error) *error = "cannot find a data folder: HOME is not set; use --app-dir";
        return {};
    }
    std::string folder = base + "/verbamill";
    fs::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot create the data folder '" + folder + "': " + ec.message();
        return {};
    }
    Seed(folder);
    return folder;
}

std::string Join(const std::string& folder, const std::string& relative) {
    std::string rel = relative;
    for (char& c : rel)
        if (c == '\\') c = '/';
    // Leading slashes are stripped, so the relative part cannot turn into an absolute path. For
    // example, Join("/a/", "\\data\\x.txt") gives "/a/data/x.txt".
    while (!rel.empty() && rel.front() == '/')
        rel.erase(0, 1);
    if (folder.empty()) return rel;
    if (folder.back() == '/') return folder + rel;
    return folder + "/" + rel;
}

}  // namespace vm::appdir
