#include "bookviewer/runtime/viewer_layout.h"

#include <algorithm>
#include <array>

namespace bv::viewer {

bool IsTextSizeCommand(int id) {
    return id >= kCmdTextLargest && id <= kCmdTextSmallest;
}

int ZoomForCommand(int id) {
    return kCmdTextSmallest - id;
}

int CommandForZoom(int level) {
    return kCmdTextSmallest - std::clamp(level, 0, 4);
}

std::string CommandString(int id) {
    switch (id) {
        case kCmdBack:
            return "Go back to the previous page\nBack";
        case kCmdForward:
            return "Go forward to the next page\nForward";
        case kCmdHome:
            return "Show the start page\nHome";
        case kCmdRefresh:
            return "Load the page again\nRefresh";
        case kCmdStop:
            return "Stop loading the page\nStop";
        case kCmdPrint:
            return "Print the page\nPrint";
        case kCmdCopy:
            return "Copy the selection\nCopy";
        case kCmdSelectAll:
            return "Select the whole page\nSelect all";
        case kCmdFind:
            return "Find text in this page\nFind";
        case kCmdTextSizeMenu:
            return "Change the text size\nText size";
        case kCmdSearch:
            return "Search the whole book\nSearch";
        case kCmdIndex:
            return "Show the index of the book\nIndex";
        case kCmdTopics:
            return "Choose a topic of the book\nTopics";
        case kCmdAbout:
            return "About this book\nAbout";
        case kCmdToggleToolbar:
            return "Show or hide the toolbar\nToolbar";
        case kCmdToggleStatusBar:
            return "Show or hide the status bar\nStatus bar";
        case kCmdTextLargest:
            return "Largest text\nLargest";
        case kCmdTextLarger:
            return "Larger text\nLarger";
        case kCmdTextMedium:
            return "Medium text\nMedium";
        case kCmdTextSmaller:
            return "Smaller text\nSmaller";
        case kCmdTextSmallest:
            return "Smallest text\nSmallest";
        case kCmdExit:
            return "Close the book\nExit";
        default:
            return {};
    }
}

std::string CommandLabel(int id) {
    const std::string s = CommandString(id);
    const auto nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}

std::string CommandStatusText(int id) {
    const std::string s = CommandString(id);
    return s.substr(0, s.find('\n'));
}

const std::vector<int>& ToolbarCommands() {
    static const std::vector<int> commands = {
        kCmdBack, kCmdForward,      kCmdStop,   kCmdRefresh, kCmdHome,   kCmdPrint, kCmdCopy,
        kCmdFind, kCmdTextSizeMenu, kCmdSearch, kCmdIndex,   kCmdTopics, kCmdAbout};
    return commands;
}

std::vector<int> KeptToolbarCommands(const std::vector<int>& keepFlags) {
    std::vector<int> buttons = ToolbarCommands();
    for (int i = 12; i >= 0; --i) {
        const bool keep = static_cast<std::size_t>(i) < keepFlags.size() && keepFlags[i] != 0;
        if (!keep) buttons.erase(buttons.begin() + i);
    }
    return buttons;
}

ToolbarPlacement PlaceToolbar(int toolbarDock) {
    switch (toolbarDock) {
        case 1:
            return {true, DockSide::Left};
        case 2:
            return {true, DockSide::Right};
        case 3:
            return {false, DockSide::Bottom};
        default:
            return {false, DockSide::Top};
    }
}

WindowPlacement PlaceWindow(int windowWidth, int windowHeight, int windowPosition, int screenWidth,
                            int screenHeight) {
    WindowPlacement p;
    if (windowWidth == -3) {
        p.defaultSize = true;
        return p;
    }
    if (windowWidth == -2 || windowWidth == -1) {
        p.defaultSize = true;
        p.mode = windowWidth == -2 ? ShowMode::Minimised : ShowMode::Maximised;
        return p;
    }
    if (windowWidth < 1 || windowHeight < 1) {
        // No usable size in the book: the frame keeps its default size.
        p.defaultSize = true;
        return p;
    }
    const int w = std::min(windowWidth, screenWidth);
    const int h = std::min(windowHeight, screenHeight);
    p.width = w;
    p.height = h;
    if (w == screenWidth && h == screenHeight) {
        p.mode = ShowMode::Maximised;
        return p;
    }
    const int freeW = screenWidth - w;
    const int freeH = screenHeight - h;
    switch (windowPosition) {
        case -8:
            p.x = 0;
            p.y = 0;
            break;
        case -7:
            p.x = 0;
            p.y = freeH / 2;
            break;
        case -6:
            p.x = 0;
            p.y = freeH;
            break;
        case -5:
            p.x = freeW / 2;
            p.y = freeH;
            break;
        case -4:
            p.x = freeW;
            p.y = freeH;
            break;
        case -3:
            p.x = freeW;
            p.y = freeH / 2;
            break;
        case -2:
            p.x = freeW;
            p.y = 0;
            break;
        case -1:
            p.x = freeW / 2;
            p.y = 0;
            break;
        default:
            p.x = freeW / 2;
            p.y = freeH / 2;
            break;
    }
    return p;
}

bool IsOutsideAddress(std::string_view address) {
    std::string s(address);
    s += "    ";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const std::array<std::string_view, 5> prefixes = {
        "http:", "https:", "ftps:", "news:", "ftp:"};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view p) { return s.compare(0, p.size(), p) == 0; });
}

std::string DecodeAddress(std::string_view address) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(address.size());
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (address[i] == '%' && i + 2 < address.size()) {
            const int hi = hexValue(address[i + 1]);
            const int lo = hexValue(address[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += address[i];
    }
    return out;
}

std::optional<BarSpan> ProgressBarSpan(int paneLeft, int paneWidth, int textWidth,
                                       int avgCharWidth) {
    const int start = paneLeft + textWidth + 2 * avgCharWidth;
    const int right = paneLeft + paneWidth;
    const int room = right - start;
    if (room < 20) return std::nullopt;
    const int width = std::min(room, 200);
    return BarSpan{right - width, width};
}

std::string PageScript() {
    return std::string(
               "(function(){\n"
               "  document.addEventListener('contextmenu', function(e) {\n"
               "    e.preventDefault();\n"
               "    try { window.") +
           kHostChannel +
           ".postMessage('contextmenu'); } catch (x) {}\n"
           "  }, true);\n"
           "  var ext = new Proxy({}, { get: function(t, n) {\n"
           "    return (typeof n === 'string' && n.substring(0, 3) === '" +
           kExternalPropertyPrefix + "') ? '" + kExternalText +
           "' : undefined; } });\n"
           "  try { Object.defineProperty(window, 'external', { value: ext, configurable: true }); "
           "}"
           " catch (x) {}\n"
           "})();\n";
}

const std::vector<MenuEntry>& MenuBar() {
    auto cmd = [](int id, bool checkable = false) {
        MenuEntry e;
        e.id = id;
        e.label = CommandLabel(id);
        e.checkable = checkable;
        return e;
    };
    auto sep = [] { return MenuEntry{}; };
    auto sub = [](std::string label, std::vector<MenuEntry> items) {
        MenuEntry e;
        e.label = std::move(label);
        e.items = std::move(items);
        return e;
    };
    static const std::vector<MenuEntry> bar = {
        sub("&File", {cmd(kCmdPrint), sep(), cmd(kCmdExit)}),
        sub("&Edit", {cmd(kCmdCopy), cmd(kCmdSelectAll), sep(), cmd(kCmdFind)}),
        sub("&View", {cmd(kCmdToggleToolbar, true), cmd(kCmdToggleStatusBar, true), sep(),
                      sub("Text size", {cmd(kCmdTextLargest, true), cmd(kCmdTextLarger, true),
                                        cmd(kCmdTextMedium, true), cmd(kCmdTextSmaller, true),
                                        cmd(kCmdTextSmallest, true)}),
                      sep(), cmd(kCmdRefresh), cmd(kCmdStop)}),
        sub("&Go", {cmd(kCmdBack), cmd(kCmdForward), cmd(kCmdHome), sep(), cmd(kCmdSearch),
                    cmd(kCmdIndex), cmd(kCmdTopics)}),
        sub("&Help", {cmd(kCmdAbout)}),
    };
    return bar;
}

}  // namespace bv::viewer
