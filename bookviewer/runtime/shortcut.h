#pragma once
// The shortcut offer: once per book the viewer may offer to put a launcher
// for itself on the desktop or into the applications menu. A launcher is a
// freedesktop ".desktop" entry; whether the question was answered is kept in
// the viewer's settings file so it is asked only once.

#include <string>
#include <vector>

namespace bv::viewer {

// Where an offered shortcut goes (ShortcutOffer -2 or -1), or no offer.
enum class ShortcutPlace { None, Desktop, Menu };

// The place selected by a ShortcutOffer setting (-2 desktop, -1 menu, else none).
ShortcutPlace PlaceForOffer(int shortcutOffer);

// The folder text of a place relative to the home folder ("Desktop" or
// ".local/share/applications"); "" for None.
std::string PlaceFolderText(ShortcutPlace place);

// How the place is described to the user in the question.
std::string PlaceDescription(ShortcutPlace place);

// The question shown before the shortcut is made.
std::string ShortcutQuestion(const std::string& title, ShortcutPlace place);

// Title with each of \ / : * @ | % < > ? replaced by a blank.
std::string ShortcutName(const std::string& title);

// The shortcut folder: $HOME (or the password entry's home when unset; a
// root "/" loses its separator) + "/" + the place's folder text + "/".
std::string ShortcutFolder(ShortcutPlace place);

// The file name of the shortcut: name with ".desktop" appended unless the
// lower-cased name already contains it.
std::string ShortcutFileName(const std::string& name);

// A value quoted as one argument of a desktop entry's Exec key.
std::string QuoteExecArgument(const std::string& arg);

// The text of the desktop entry that starts program in folder workDir under
// the given name, with the viewer's icon.
std::string DesktopEntryText(const std::string& name, const std::string& program,
                             const std::string& workDir);

// The folders an icon theme is looked up in: $XDG_DATA_HOME (default
// ~/.local/share), then each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
std::vector<std::string> IconDataFolders();

// Whether one of the data folders holds the viewer's icon in the hicolor theme
// (icons/hicolor/<size>/apps/bookviewer.svg or .png).
bool ViewerIconFound(const std::vector<std::string>& dataFolders);

// Makes sure the desktop finds the viewer's icon: when no data folder holds it
// (a book run where no viewer is installed), writes the compiled-in SVG into
// the user's hicolor theme. Returns "" when the icon is there, else why not.
std::string ProvideViewerIcon();

// The viewer's settings file: $XDG_CONFIG_HOME/bookviewer/bookviewer.ini
// (default ~/.config/bookviewer/bookviewer.ini).
std::string ViewerSettingsPath();

// The key, in the section named after BookName, that records an answered offer.
inline constexpr const char* kShortcutAskedKey = "ShortcutAsked";

// Whether the offer for bookName was answered already (the key is non-zero).
bool ShortcutAlreadyAsked(const std::string& settingsPath, const std::string& bookName);

// Records the answer so the question is not asked again. Returns false when it cannot be written.
bool RememberShortcutAsked(const std::string& settingsPath, const std::string& bookName);

// Writes the desktop entry (executable, through a temporary file) into the
// place's folder, creating the folder when it is missing, and provides the
// viewer's icon (a missing icon does not fail the shortcut). Returns "" on
// success, otherwise why it failed.
std::string SaveShortcut(ShortcutPlace place, const std::string& title, const std::string& program,
                         std::string* savedPath = nullptr);

}  // namespace bv::viewer
