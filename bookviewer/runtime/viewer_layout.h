#pragma once
// The viewer's fixed tables: command ids, the 13 toolbar buttons, the menu,
// toolbar docking, window size and place, text sizes, the outside-address
// rule, and the geometry of the status-bar progress bar. Plain data and pure
// functions shared by the window models and the views.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv::viewer {

// Command ids of the menu and toolbar (text sizes use their fixed ids).
enum CommandId : int {
    kCmdBack = 32771,
    kCmdForward = 32772,
    kCmdHome = 32773,
    kCmdRefresh = 32774,
    kCmdStop = 32775,
    kCmdPrint = 32776,
    kCmdCopy = 32777,
    kCmdSelectAll = 32778,
    kCmdFind = 32779,
    kCmdTextSizeMenu = 32780,
    kCmdSearch = 32781,
    kCmdIndex = 32782,
    kCmdTopics = 32783,
    kCmdAbout = 32784,
    kCmdToggleToolbar = 32785,
    kCmdToggleStatusBar = 32786,
    kCmdTextLargest = 32787,   // zoom 4
    kCmdTextLarger = 32788,    // zoom 3
    kCmdTextMedium = 32789,    // zoom 2
    kCmdTextSmaller = 32790,   // zoom 1
    kCmdTextSmallest = 32791,  // zoom 0
    kCmdExit = 32800,
    kCmdNextHit = 32801,    // next highlighted search hit (F3)
    kCmdPrevHit = 32802,    // previous highlighted search hit (Shift+F3)
    kCmdDarkPages = 32803,  // the dark reading mode on or off
    kCmdContents = 32804,   // the book's contents page (books that name one)
    kCmdLast = kCmdContents,
};

// Ids of the view's context menu and the topics popup.
enum PopupId : int {
    kCtxBack = 100,
    kCtxForward = 101,
    kCtxCopy = 300,
    kCtxSelectAll = 301,
    kCtxPrint = 400,
    kTopicsIndexItem = 100,
    kTopicsContentsItem = 99,
    kTopicsFirstItem = 1000,
};

// True for the five text-size command ids.
bool IsTextSizeCommand(int id);
// The zoom level (0 smallest .. 4 largest) a text-size command sets.
int ZoomForCommand(int id);
// The text-size command that sets a zoom level (level clamped to 0..4).
int CommandForZoom(int level);

// The text of a command as a string resource: "status text\nlabel".
std::string CommandString(int id);
// The part after the last newline of CommandString (the button or menu label).
std::string CommandLabel(int id);
// The part before the first newline (the fly-by status text).
std::string CommandStatusText(int id);

// The toolbar's 13 buttons in resource order (index 0 .. 12).
const std::vector<int>& ToolbarCommands();
// The buttons that remain when each button whose keep flag is 0 is deleted
// (deleted from index 12 down to 0, so indices refer to resource order).
std::vector<int> KeptToolbarCommands(const std::vector<int>& keepFlags);

// Where the toolbar sits.
enum class DockSide { Top, Left, Right, Bottom };
// Toolbar placement for a ToolbarDock setting.
struct ToolbarPlacement {
    bool vertical = false;          // buttons stacked vertically
    DockSide side = DockSide::Top;  // frame side holding the toolbar
};
// The placement table: 1 left, 2 right (both vertical), 3 bottom, anything else top.
ToolbarPlacement PlaceToolbar(int toolbarDock);

// How the frame is first shown.
enum class ShowMode { Normal, Minimised, Maximised };
// The frame's first size and place.
struct WindowPlacement {
    ShowMode mode = ShowMode::Normal;  // normal, minimised or maximised
    bool defaultSize = false;          // keep the frame's own default size and place
    int x = 0;                         // left edge
    int y = 0;                         // top edge
    int width = 0;                     // width in pixels
    int height = 0;                    // height in pixels
};
// The size-and-place table for WindowWidth, WindowHeight and WindowPosition
// on a screen of screenWidth × screenHeight pixels.
WindowPlacement PlaceWindow(int windowWidth, int windowHeight, int windowPosition, int screenWidth,
                            int screenHeight);

// True when the address leads outside the book: lower-cased, with four
// blanks appended, it starts with "http:", "https:", "ftps:", "news:" or "ftp:".
bool IsOutsideAddress(std::string_view address);

// The address as the action runner sees it: every %XX escape decoded.
std::string DecodeAddress(std::string_view address);

// The progress bar's place inside the status bar's first pane: after the
// message text plus two average character widths, at most 200 pixels wide,
// flush right; none when fewer than 20 pixels remain.
struct BarSpan {
    int x = 0;      // left edge
    int width = 0;  // width
};
// The progress bar span, or nothing when it does not fit.
std::optional<BarSpan> ProgressBarSpan(int paneLeft, int paneWidth, int textWidth,
                                       int avgCharWidth);

// The page scripting object: pages read window.external.<name>, and every
// name whose first three characters are kExternalPropertyPrefix gives kExternalText.
inline constexpr const char* kExternalPropertyPrefix = "ver";
// The identifying text the page scripting object answers (at most eight characters).
inline constexpr const char* kExternalText = "BookView";
// The name of the view's script message channel (window.bvhost.postMessage).
inline constexpr const char* kHostChannel = "bvhost";
// The script the view injects into every page: the message channel object
// (window.bvhost) when the page has none, the page scripting object,
// the context-menu request sent over the message channel instead of the
// browser's own menu, the dark-mode class on the root element (set when
// darkPages, switched by window.__bvSetDark(on)), and the highlighting of the
// words a hit fragment names (window.__bvHits.go(+1 / -1) moves between them
// and every move reports "hits:CURRENT:COUNT" over the channel).
std::string PageScript(bool darkPages = false);
// The script that moves to the next (delta 1) or previous (-1) hit of the page shown.
std::string MoveHitScript(int delta);
// The script that switches the page shown to or from the dark reading mode.
std::string DarkModeScript(bool on);

// One entry of the menu bar: a command, a separator (id 0) or a submenu.
struct MenuEntry {
    int id = 0;                    // command id, 0 for a separator or submenu
    std::string label;             // text ("" for a separator)
    std::vector<MenuEntry> items;  // submenu entries (non-empty for a submenu)
    bool checkable = false;        // shows a check mark
};
// A command's menu text: its label with a mnemonic ('&' before the letter)
// and, after a tab, its keyboard shortcut (none for the two bar toggles).
std::string MenuLabel(int id);
// The menu bar: File, Edit, View, Go, Help.
const std::vector<MenuEntry>& MenuBar();

}  // namespace bv::viewer
