/*
 * Pure tables and helpers for the viewer's commands. Command ids map to status text, labels and
 * menu labels with mnemonics and shortcuts, and the toolbar list can be filtered by keep flags.
 * Book settings map to toolbar and window placement, and there are helpers for address decoding,
 * progress-bar geometry and the JavaScript put into pages. The only state is two function-local
 * statics, the toolbar list and the menu bar, built on first call and shared after that.
 * PageScript installs page hooks (window.__bvSetDark, window.__bvHits) that DarkModeScript and
 * MoveHitScript call later, so those two scripts act only on a page that ran PageScript.
 */
#include "bookviewer/runtime/viewer_layout.h"

#include "bookviewer/script/language.h"

#include <algorithm>
#include <array>

namespace bv::viewer {

// Relies on the five text-size ids being contiguous, from kCmdTextLargest up to kCmdTextSmallest.
bool IsTextSizeCommand(int id) {
    return id >= kCmdTextLargest && id <= kCmdTextSmallest;
}

// Counts down from the smallest id, so kCmdTextLargest (32787) gives 32791 - 32787 = 4. The result
// is meaningful only when IsTextSizeCommand(id) holds.
int ZoomForCommand(int id) {
    return kCmdTextSmallest - id;
}

// The inverse of ZoomForCommand. Out-of-range levels are clamped first, so level 7 gives 32791 - 4
// = kCmdTextLargest and level -1 gives kCmdTextSmallest.
int CommandForZoom(int level) {
    return kCmdTextSmallest - std::clamp(level, 0, 4);
}

// Each text is "status\nlabel", split by CommandLabel and CommandStatusText. Unknown ids give an
// empty string, which both splitters turn into empty results.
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
        case kCmdContents:
            return "Show the contents of the book\nContents";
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
        case kCmdNextHit:
            return "Show the next place the search words occur\nNext hit";
        case kCmdPrevHit:
            return "Show the previous place the search words occur\nPrevious hit";
        case kCmdDarkPages:
            return "Show the pages in dark colours\nDark pages";
        default:
            return {};
    }
}

// Takes the text after the last newline. With no newline (including the empty string for unknown
// ids) the whole string is returned.
std::string CommandLabel(int id) {
    const std::string s = CommandString(id);
    const auto nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}

// find returns npos when there is no newline, and substr(0, npos) then keeps the whole string.
std::string CommandStatusText(int id) {
    const std::string s = CommandString(id);
    return s.substr(0, s.find('\n'));
}

// Built once on first call and shared by reference. KeptToolbarCommands depends on there being
// exactly 13 entries in this order.
const std::vector<int>& ToolbarCommands() {
    static const std::vector<int> commands = {
        kCmdBack, kCmdForward,      kCmdStop,   kCmdRefresh, kCmdHome,   kCmdPrint, kCmdCopy,
        kCmdFind, kCmdTextSizeMenu, kCmdSearch, kCmdIndex,   kCmdTopics, kCmdAbout};
    return commands;
}

// Erasing from the highest index down keeps the lower indices valid, so flag i always refers to
// the button at resource index i. Missing flags count as 0. For example, flags {1,1} keep only
// Back and Forward.
std::vector<int> KeptToolbarCommands(const std::vector<int>& keepFlags) {
    std::vector<int> buttons = ToolbarCommands();
    for (int i = 12; i >= 0; --i) {
        const bool keep = static_cast<std::size_t>(i) < keepFlags.size() && keepFlags[i] != 0;
        if (!keep) buttons.erase(buttons.begin() + i);
    }
    return buttons;
}

// Only the left and right docks make the toolbar vertical. Any unlisted value, including 0 or a
// negative one, docks it on top.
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

// The book settings are read by value. -3, -2 and -1 in windowWidth are special modes. Otherwise
// the size is clipped to the screen and windowPosition picks one of eight edge or corner spots, or
// the centre.
WindowPlacement PlaceWindow(int windowWidth, int windowHeight, int windowPosition, int screenWidth,
                            int screenHeight) {
    WindowPlacement p;
    // -3 keeps the default size and the normal show mode.
    if (windowWidth == -3) {
        p.defaultSize = true;
        return p;
    }
    if (windowWidth == -2 || windowWidth == -1) {
        p.defaultSize = true;
        p.mode = windowWidth == -2 ? ShowMode::Minimised : ShowMode::Maximised;
        return p;
    }
    // Checked after the special widths, so any other non-positive width or height falls back to
    // the default size.
    if (windowWidth < 1 || windowHeight < 1) {
        // No usable size in the book: the frame keeps its default size.
        p.defaultSize = true;
        return p;
    }
    const int w = std::min(windowWidth, screenWidth);
    const int h = std::min(windowHeight, screenHeight);
    p.width = w;
    p.height = h;
    // A size that fills the screen in both directions, whether asked for or clipped to it, is
    // shown maximised and skips positioning.
    if (w == screenWidth && h == screenHeight) {
        p.mode = ShowMode::Maximised;
        return p;
    }
    // Leftover space decides the offsets. On a 1920×1080 screen with an 800×600 window, freeW =
    // 1120 and freeH = 480. Position -5 then gives x = 560 and y = 480, bottom centre, and the
    // default case gives 560, 240, centred.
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

// Delegates to the script language's rule, so the viewer and the action runner judge addresses the
// same way.
bool IsOutsideAddress(std::string_view address) {
    return script::lang::IsOutsideAddress(address);
}

// Decodes each %XX escape in either hex case, so "a%20b" becomes "a b". A '%' without two hex
// digits after it, as in "%zz" or a trailing "%4", is copied as is. A decoded byte may be any
// value, including 0.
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
        // i + 2 < size makes sure both hex digits exist before they are read.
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

// Example: paneLeft 0, paneWidth 500, textWidth 150 and avgCharWidth 7 give start 164 and room
// 336. The width is capped at 200, so the bar spans x = 300 to 500. A room of 19 or less gives
// nothing.
std::optional<BarSpan> ProgressBarSpan(int paneLeft, int paneWidth, int textWidth,
                                       int avgCharWidth) {
    const int start = paneLeft + textWidth + 2 * avgCharWidth;
    const int right = paneLeft + paneWidth;
    const int room = right - start;
    if (room < 20) return std::nullopt;
    const int width = std::min(room, 200);
    return BarSpan{right - width, width};
}

// The three constants are pasted into single-quoted JavaScript strings, so they must not contain a
// quote or a backslash. DARK is only the starting state; the page can change it later through
// window.__bvSetDark. In the script, the hit fragment has the form #bv-hits=HEX[&bv-case=1], where
// each pair of characters becomes one %XX escape before decodeURIComponent runs. Words are split
// on spaces. Without match-case, both words and text are upper-cased for letters a–z only, so
// their lengths and offsets stay aligned with the original text. Overlapping or touching hits in a
// text node are merged into one mark. highlight runs only from the DOMContentLoaded listener.
// go(d) starts at the first mark whatever d is, then wraps in both directions, and posts hits:0:0
// when there are no marks.
std::string PageScript(bool darkPages) {
    std::string js = std::string("(function(){\n  var DARK = ") + (darkPages ? "true" : "false") +
                     ";\n  var CHANNEL = '" + kHostChannel + "';\n" + "  var PREFIX = '" +
                     kExternalPropertyPrefix + "', TEXT = '" + kExternalText + "';\n";
    js += R"(  // The channel object, also when the view has replaced its scripts (which
  // drops the one the web view set up): the registered handler stays.
  try {
    if (!window[CHANNEL] && window.webkit && window.webkit.messageHandlers[CHANNEL]) {
      var handler = window.webkit.messageHandlers[CHANNEL];
      window[CHANNEL] = { postMessage: function (m) { handler.postMessage(m); } };
    }
  } catch (x) {}
  function post(m) { try { window[CHANNEL].postMessage(m); } catch (x) {} }
  function setDark(on) {
    var r = document.documentElement;
    if (r) { if (on) r.classList.add('bv-dark'); else r.classList.remove('bv-dark'); }
  }
  window.__bvSetDark = function (on) { DARK = !!on; setDark(DARK); };
  setDark(DARK);
  document.addEventListener('contextmenu', function (e) {
    e.preventDefault();
    post('contextmenu');
  }, true);
  var ext = new Proxy({}, { get: function (t, n) {
    return (typeof n === 'string' && n.substring(0, 3) === PREFIX) ? TEXT : undefined; } });
  try { Object.defineProperty(window, 'external', { value: ext, configurable: true }); }
  catch (x) {}
  function up(s) { return s.replace(/[a-z]/g, function (c) { return c.toUpperCase(); }); }
  function highlight() {
    var h = location.hash, p = '#bv-hits=';
    if (h.indexOf(p) !== 0 || !document.body) return;
    var rest = h.substring(p.length), matchCase = false, amp = rest.indexOf('&');
    if (amp >= 0) { matchCase = rest.substring(amp) === '&bv-case=1'; rest = rest.substring(0, amp); }
    var enc = '';
    for (var i = 0; i + 1 < rest.length; i += 2) enc += '%' + rest.substr(i, 2);
    var q;
    try { q = decodeURIComponent(enc); } catch (x) { return; }
    var words = q.split(' ').filter(function (w) { return w.length > 0; });
    if (!matchCase) words = words.map(up);
    var skip = { SCRIPT: 1, STYLE: 1, TEXTAREA: 1, NOSCRIPT: 1, TITLE: 1 };
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
      acceptNode: function (n) {
        return (n.parentNode && skip[n.parentNode.nodeName]) ? NodeFilter.FILTER_REJECT
                                                             : NodeFilter.FILTER_ACCEPT; } });
    var nodes = [], marks = [];
    while (walker.nextNode()) nodes.push(walker.currentNode);
    nodes.forEach(function (node) {
      var text = node.nodeValue, cmp = matchCase ? text : up(text), spans = [];
      words.forEach(function (w) {
        for (var at = cmp.indexOf(w); at >= 0; at = cmp.indexOf(w, at + w.length))
          spans.push([at, at + w.length]);
      });
      if (!spans.length) return;
      spans.sort(function (a, b) { return a[0] - b[0]; });
      var merged = [];
      spans.forEach(function (s) {
        var last = merged[merged.length - 1];
        if (last && s[0] <= last[1]) last[1] = Math.max(last[1], s[1]);
        else merged.push([s[0], s[1]]);
      });
      var frag = document.createDocumentFragment(), at = 0;
      merged.forEach(function (s) {
        if (s[0] > at) frag.appendChild(document.createTextNode(text.substring(at, s[0])));
        var m = document.createElement('mark');
        m.className = 'bv-hit';
        m.textContent = text.substring(s[0], s[1]);
        frag.appendChild(m);
        marks.push(m);
        at = s[1];
      });
      if (at < text.length) frag.appendChild(document.createTextNode(text.substring(at)));
      node.parentNode.replaceChild(frag, node);
    });
    var style = document.createElement('style');
    style.textContent = 'mark.bv-hit{background:#ffe564;color:#000;border-radius:2px}' +
      'mark.bv-hit.bv-hit-current{background:#ff9a3c;outline:2px solid #c75000}' +
      'html.bv-dark mark.bv-hit{background:#7a6500;color:#fff}' +
      'html.bv-dark mark.bv-hit.bv-hit-current{background:#b05a00}';
    (document.head || document.documentElement).appendChild(style);
    var current = -1;
    window.__bvHits = { go: function (d) {
      if (!marks.length) { post('hits:0:0'); return; }
      if (current >= 0) marks[current].classList.remove('bv-hit-current');
      current = ((current < 0 ? 0 : current + d) % marks.length + marks.length) % marks.length;
      marks[current].classList.add('bv-hit-current');
      marks[current].scrollIntoView({ block: 'center' });
      post('hits:' + (current + 1) + ':' + marks.length);
    } };
    window.__bvHits.go(1);
  }
  document.addEventListener('DOMContentLoaded', function () { setDark(DARK); highlight(); });
})();
)";
    return js;
}

// Any negative delta moves back one and any other value, including 0, moves forward one. The guard
// makes the script do nothing on pages that installed no hit navigator.
std::string MoveHitScript(int delta) {
    return std::string("window.__bvHits && window.__bvHits.go(") + (delta < 0 ? "-1" : "1") + ");";
}

// Does nothing on a page where PageScript did not define window.__bvSetDark.
std::string DarkModeScript(bool on) {
    return std::string("window.__bvSetDark && window.__bvSetDark(") + (on ? "true" : "false") +
           ");";
}

// Commands not listed here, such as kCmdTextSizeMenu, fall back to their plain CommandLabel, with
// no mnemonic or shortcut.
std::string MenuLabel(int id) {
    switch (id) {
        case kCmdPrint:
            return "&Print\tCtrl+P";
        case kCmdExit:
            return "E&xit\tCtrl+Q";
        case kCmdCopy:
            return "&Copy\tCtrl+C";
        case kCmdSelectAll:
            return "Select &all\tCtrl+A";
        case kCmdFind:
            return "&Find\tCtrl+F";
        case kCmdNextHit:
            return "&Next hit\tF3";
        case kCmdPrevHit:
            return "&Previous hit\tShift+F3";
        case kCmdToggleToolbar:
            return "&Toolbar";
        case kCmdToggleStatusBar:
            return "&Status bar";
        case kCmdDarkPages:
            return "&Dark pages\tCtrl+D";
        case kCmdTextLargest:
            return "Lar&gest\tCtrl+5";
        case kCmdTextLarger:
            return "&Larger\tCtrl+4";
        case kCmdTextMedium:
            return "&Medium\tCtrl+3";
        case kCmdTextSmaller:
            return "&Smaller\tCtrl+2";
        case kCmdTextSmallest:
            return "Sm&allest\tCtrl+1";
        case kCmdRefresh:
            return "&Refresh\tF5";
        case kCmdStop:
            return "St&op\tEsc";
        case kCmdBack:
            return "&Back\tAlt+Left";
        case kCmdForward:
            return "&Forward\tAlt+Right";
        case kCmdHome:
            return "&Home\tAlt+Home";
        case kCmdSearch:
            return "&Search\tCtrl+Shift+F";
        case kCmdIndex:
            return "&Index\tCtrl+I";
        case kCmdTopics:
            return "&Topics\tCtrl+T";
        case kCmdContents:
            return "&Contents\tCtrl+Shift+C";
        case kCmdAbout:
            return "&About\tF1";
        default:
            return CommandLabel(id);
    }
}

// The helper lambdas create the three entry shapes. A command has a nonzero id and a label. A
// separator is a default MenuEntry with id 0 and an empty label. A submenu has id 0, a label and
// items.
const std::vector<MenuEntry>& MenuBar() {
    auto cmd = [](int id, bool checkable = false) {
        MenuEntry e;
        e.id = id;
        e.label = MenuLabel(id);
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
    // Built once on first call and then shared by reference. The text-size submenu is nested
    // inside View, and its entries are checkable like the toolbar, status-bar and dark-page
    // toggles.
    static const std::vector<MenuEntry> bar = {
        sub("&File", {cmd(kCmdPrint), sep(), cmd(kCmdExit)}),
        sub("&Edit", {cmd(kCmdCopy), cmd(kCmdSelectAll), sep(), cmd(kCmdFind), cmd(kCmdNextHit),
                      cmd(kCmdPrevHit)}),
        sub("&View", {cmd(kCmdToggleToolbar, true), cmd(kCmdToggleStatusBar, true), sep(),
                      cmd(kCmdDarkPages, true), sep(),
                      sub("Text si&ze", {cmd(kCmdTextLargest, true), cmd(kCmdTextLarger, true),
                                         cmd(kCmdTextMedium, true), cmd(kCmdTextSmaller, true),
                                         cmd(kCmdTextSmallest, true)}),
                      sep(), cmd(kCmdRefresh), cmd(kCmdStop)}),
        sub("&Go", {cmd(kCmdBack), cmd(kCmdForward), cmd(kCmdHome), sep(), cmd(kCmdSearch),
                    cmd(kCmdContents), cmd(kCmdIndex), cmd(kCmdTopics)}),
        sub("&Help", {cmd(kCmdAbout)}),
    };
    return bar;
}

}  // namespace bv::viewer
