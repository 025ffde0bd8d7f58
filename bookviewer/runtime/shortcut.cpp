/*
 * Builds a freedesktop launcher entry for the running viewer, saves it, and records in an ini file
 * that the offer was answered. SaveShortcut drives the main path. It derives the file name from
 * the title through ShortcutName, OneLine and ShortcutFileName, then composes the text with
 * DesktopEntryText, where EntryValue escapes plain keys and QuoteExecArgument the Exec key. It
 * writes the file atomically, marks it executable and calls ProvideViewerIcon. That function
 * writes the compiled-in SVG only when no hicolor copy exists in any XDG data folder. All folders
 * are read from HOME or the XDG variables on each call.
 */
#include "bookviewer/runtime/shortcut.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bookviewer/runtime/viewer_icon.h"
#include "common/fileio.h"
#include "common/profile.h"

namespace bv::viewer {

namespace {

// Uses $HOME when set and non-empty, otherwise the password entry of the effective user; the
// result is "" when neither is available.
std::string HomeFolder() {
    const char* h = std::getenv("HOME");
    std::string home;
    if (h != nullptr && h[0] != '\0') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) {
        home = pw->pw_dir;
    }
    // Trailing slashes are stripped so callers can append "/" without doubling it: "/home/u/"
    // becomes "/home/u", and "/" becomes "", which gives "/Desktop/" in ShortcutFolder.
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    return home;
}

// Blanks every control character, so a title can never add lines to the entry.
std::string OneLine(const std::string& s) {
    std::string out = s;
    // Bytes 0..31 and 127 become blanks; bytes from 128 up, such as UTF-8 sequences, are kept.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return out;
}

// Escapes a value of a desktop entry key (backslash first).
std::string EntryValue(const std::string& s) {
    std::string out;
    for (const char c : OneLine(s)) {
        if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

}  // namespace

// Only -2 and -1 select a place; 0, positive values and any other negative value give None.
ShortcutPlace PlaceForOffer(int shortcutOffer) {
    if (shortcutOffer == -2) return ShortcutPlace::Desktop;
    if (shortcutOffer == -1) return ShortcutPlace::Menu;
    return ShortcutPlace::None;
}

std::string PlaceFolderText(ShortcutPlace place) {
    switch (place) {
        case ShortcutPlace::Desktop:
            return "Desktop";
        case ShortcutPlace::Menu:
            return ".local/share/applications";
        case ShortcutPlace::None:
            break;
    }
    return {};
}

std::string PlaceDescription(ShortcutPlace place) {
    switch (place) {
        case ShortcutPlace::Desktop:
            return "on your desktop";
        case ShortcutPlace::Menu:
            return "in your applications menu";
        case ShortcutPlace::None:
            break;
    }
    return {};
}

std::string ShortcutQuestion(const std::string& title, ShortcutPlace place) {
    return "Would you like a shortcut to \"" + title + "\" " + PlaceDescription(place) +
           "?\n\nYou will not be asked again.";
}

// All other bytes are kept, so the result can consist of blanks only; SaveShortcut replaces such a
// name.
std::string ShortcutName(const std::string& title) {
    std::string out = title;
    for (char& c : out) {
        switch (c) {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '@':
            case '|':
            case '%':
            case '<':
            case '>':
            case '?':
                c = ' ';
                break;
            default:
                break;
        }
    }
    return out;
}

std::string ShortcutFolder(ShortcutPlace place) {
    return HomeFolder() + "/" + PlaceFolderText(place) + "/";
}

std::string ShortcutFileName(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The lower-cased copy is used only for the search, and the search looks anywhere in the name,
    // not just at its end: "Notes.DESKTOP" and "a.desktop b" are both returned unchanged.
    if (lower.find(".desktop") != std::string::npos) return name;
    return name + ".desktop";
}

// Example: /a$b%c gives "/a\$b%c" after the first pass and "/a\\$b%%c" after the second.
std::string QuoteExecArgument(const std::string& arg) {
    // Inside double quotes ", `, $ and \ are escaped with a backslash; the
    // key's value escape then doubles every backslash, and % is doubled for the field codes.
    std::string quoted = "\"";
    for (const char c : OneLine(arg)) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (const char c : quoted) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

std::string DesktopEntryText(const std::string& name, const std::string& program,
                             const std::string& workDir) {
    std::string t = "[Desktop Entry]\n";
    t += "Type=Application\n";
    t += "Version=1.0\n";
    t += "Name=" + EntryValue(name) + "\n";
    // Exec holds only the quoted program, with no arguments and no field codes.
    t += "Exec=" + QuoteExecArgument(program) + "\n";
    t += "Path=" + EntryValue(workDir) + "\n";
    t += "Icon=" + std::string(kViewerIconName) + "\n";
    t += "Terminal=false\n";
    t += "Categories=Education;Viewer;\n";
    return t;
}

std::vector<std::string> IconDataFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is absolute. This entry is always first, and
    // ProvideViewerIcon writes into it.
    folders.push_back((home != nullptr && home[0] == '/') ? std::string(home)
                                                          : HomeFolder() + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list =
        (dirs != nullptr && dirs[0] != '\0') ? std::string(dirs) : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // Using <= lets the segment after the last ':' be visited. When find returns npos, min clamps
    // it to the size and start becomes size+1, which ends the loop. Example: "/a::b:/c" yields
    // "/a" and "/c".
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string dir = list.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') folders.push_back(dir);  // relative entries are ignored
        start = end + 1;
    }
    return folders;
}

bool ViewerIconFound(const std::vector<std::string>& dataFolders) {
    namespace fs = std::filesystem;
    const std::string name = kViewerIconName;
    for (const std::string& folder : dataFolders) {
        std::error_code ec;
        // Every entry under hicolor is treated as a size folder, such as "48x48" or "scalable". A
        // missing hicolor folder sets ec and gives an empty iteration instead of throwing.
        for (const auto& size :
             fs::directory_iterator(fs::path(folder) / "icons" / "hicolor", ec)) {
            const fs::path apps = size.path() / "apps";
            if (fs::is_regular_file(apps / (name + ".svg"), ec) ||
                fs::is_regular_file(apps / (name + ".png"), ec))
                return true;
        }
    }
    return false;
}

std::string ProvideViewerIcon() {
    const std::vector<std::string> folders = IconDataFolders();
    if (ViewerIconFound(folders)) return {};
    const std::filesystem::path dir =
        std::filesystem::path(folders.front()) / "icons" / "hicolor" / "scalable" / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot create '" + dir.string() + "': " + ec.message();
    return vm::fileio::WriteFileAtomic((dir / (std::string(kViewerIconName) + ".svg")).string(),
                                       ViewerIconSvg());
}

std::string ViewerSettingsPath() {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules require.
    const std::string base =
        (x != nullptr && x[0] == '/') ? std::string(x) : HomeFolder() + "/.config";
    return base + "/bookviewer/bookviewer.ini";
}

bool ShortcutAlreadyAsked(const std::string& settingsPath, const std::string& bookName) {
    const std::string v = vm::profile::GetString(settingsPath, bookName, kShortcutAskedKey, "0", 32,
                                                 vm::profile::Unit::Bytes);
    // The value is read as at most 32 bytes with default "0", then parsed by atoi. So "1" or "7"
    // counts as asked, while a missing key or non-numeric text counts as not asked.
    return std::atoi(v.c_str()) != 0;
}

bool RememberShortcutAsked(const std::string& settingsPath, const std::string& bookName) {
    std::error_code ec;
    // A failure to create the folder is ignored here; the result of WriteString alone decides the
    // return value.
    std::filesystem::create_directories(std::filesystem::path(settingsPath).parent_path(), ec);
    return vm::profile::WriteString(settingsPath, bookName, std::string_view(kShortcutAskedKey),
                                    std::string_view("1"));
}

std::string SaveShortcut(ShortcutPlace place, const std::string& title, const std::string& program,
                         std::string* savedPath) {
    if (place == ShortcutPlace::None) return "no shortcut place";
    const std::string folder = ShortcutFolder(place);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return "cannot create '" + folder + "': " + ec.message();
    // OneLine runs after ShortcutName, so control bytes in the title also become blanks before the
    // name reaches the file name and the Name key.
    std::string name = OneLine(ShortcutName(title));
    // An empty title, or one made only of replaced characters, falls back to the name "Book".
    if (name.find_first_not_of(' ') == std::string::npos) name = "Book";
    const std::string path = folder + ShortcutFileName(name);
    // The entry's working directory is the program's own folder; a bare program name has no
    // parent, so "/" is used.
    std::string dir = std::filesystem::path(program).parent_path().string();
    if (dir.empty()) dir = "/";
    const std::string err = vm::fileio::WriteFileAtomic(path, DesktopEntryText(name, program, dir));
    if (!err.empty()) return err;
    ::chmod(path.c_str(), 0755);  // desktops start only entries marked executable
    ProvideViewerIcon();          // without it the entry still starts the book
    // savedPath is set only on success and left untouched on every error return.
    if (savedPath != nullptr) *savedPath = path;
    return {};
}

}  // namespace bv::viewer
