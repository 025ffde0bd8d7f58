// The fixed tables: window size and place, toolbar buttons and docking, text
// sizes, outside addresses and the progress bar's place.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bookviewer/runtime/viewer_layout.h"

namespace bv::viewer {
namespace {

// Codes -3, -2 and -1 choose the default size, minimised and maximised; any other width and height
// are clamped to the screen, and a window too large in both directions is maximised instead.
TEST(WindowPlace, SizeCodesAndClamping) {
    EXPECT_TRUE(PlaceWindow(-3, 0, 0, 1024, 768).defaultSize);
    EXPECT_EQ(PlaceWindow(-3, 0, 0, 1024, 768).mode, ShowMode::Normal);
    EXPECT_EQ(PlaceWindow(-2, 0, 0, 1024, 768).mode, ShowMode::Minimised);
    EXPECT_EQ(PlaceWindow(-1, 0, 0, 1024, 768).mode, ShowMode::Maximised);
    EXPECT_EQ(PlaceWindow(5000, 5000, 0, 1024, 768).mode, ShowMode::Maximised);
    // Width 5000 is clamped to the 1024-pixel screen, so x is 0; the height of 300 fits, and
    // position code 0 centres it: y = (768 - 300) / 2 = 234.
    const WindowPlacement p = PlaceWindow(5000, 300, 0, 1024, 768);
    EXPECT_EQ(p.mode, ShowMode::Normal);
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 300);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 234);
    // A width of 0 gives nothing to clamp into a window, so the default size is used.
    EXPECT_TRUE(PlaceWindow(0, 300, 0, 1024, 768).defaultSize);  // no usable width
}

TEST(WindowPlace, PositionTable) {
    // 1024x768 screen, 401x301 window: free 623 x 467, halves round toward zero.
    const struct {
        // Codes -8 to -1 go round the screen from the top-left corner down the left edge, along
        // the bottom, up the right edge and back to the top middle; 0 and any unknown code, such
        // as 5 or -9, centre the window.
        int code, x, y;
    } cases[] = {{-8, 0, 0},     {-7, 0, 233},   {-6, 0, 467},  {-5, 311, 467},
                 {-4, 623, 467}, {-3, 623, 233}, {-2, 623, 0},  {-1, 311, 0},
                 {0, 311, 233},  {5, 311, 233},  {-9, 311, 233}};
    for (const auto& c : cases) {
        const WindowPlacement p = PlaceWindow(401, 301, c.code, 1024, 768);
        EXPECT_EQ(p.x, c.x) << c.code;
        EXPECT_EQ(p.y, c.y) << c.code;
        // Whatever the code, the window must stay wholly on the 1024x768 screen.
        EXPECT_EQ(p.x + p.width <= 1024 && p.y + p.height <= 768, true) << c.code;
    }
}

TEST(Toolbar, ButtonsDeletedByTheirFlagsInResourceOrder) {
    const std::vector<int>& all = ToolbarCommands();
    ASSERT_EQ(all.size(), 13u);
    // Any nonzero flag keeps its button, and kept buttons keep the order of ToolbarCommands.
    EXPECT_EQ(KeptToolbarCommands(std::vector<int>(13, 1)), all);
    EXPECT_TRUE(KeptToolbarCommands(std::vector<int>(13, 0)).empty());
    std::vector<int> flags(13, 0);
    // A flag of 7 keeps its button just as 1 does; only zero removes one.
    flags[0] = flags[5] = flags[12] = 7;
    EXPECT_EQ(KeptToolbarCommands(flags), (std::vector<int>{all[0], all[5], all[12]}));
    for (int id : all)
        EXPECT_FALSE(CommandLabel(id).empty()) << id;
    EXPECT_EQ(CommandLabel(kCmdBack), "Back");
    EXPECT_EQ(CommandStatusText(kCmdBack), "Go back to the previous page");
}

TEST(Toolbar, DockTable) {
    const struct {
        int dock;
        bool vertical;
        DockSide side;
    } cases[] = {{0, false, DockSide::Top},  {1, true, DockSide::Left},
                 {2, true, DockSide::Right}, {3, false, DockSide::Bottom},
                 {4, false, DockSide::Top},  {-1, false, DockSide::Top}};
    // Docks 1 and 2 give vertical toolbars on the left and right; 0, 3 and any value out of range
    // give horizontal bars, and out-of-range values fall back to the top.
    for (const auto& c : cases) {
        EXPECT_EQ(PlaceToolbar(c.dock).vertical, c.vertical) << c.dock;
        EXPECT_EQ(PlaceToolbar(c.dock).side, c.side) << c.dock;
    }
}

TEST(TextSize, CommandsAndZoomLevels) {
    // Five consecutive command ids run from the largest text (zoom 4) down to the smallest (zoom
    // 0); the ids just outside that run are not text-size commands.
    const int ids[] = {32787, 32788, 32789, 32790, 32791};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(IsTextSizeCommand(ids[i]));
        EXPECT_EQ(ZoomForCommand(ids[i]), 4 - i);
        EXPECT_EQ(CommandForZoom(4 - i), ids[i]);
    }
    EXPECT_FALSE(IsTextSizeCommand(32786));
    EXPECT_FALSE(IsTextSizeCommand(32792));
    // A zoom level above the range maps to the largest-text command.
    EXPECT_EQ(CommandForZoom(9), 32787);
}

TEST(Addresses, OutsideAndDecoded) {
    const struct {
        const char* address;
        bool outside;
    } cases[] = {{"http://x.org", true}, {"HTTPS://x.org", true}, {"ftp:", true},
                 {"ftps://h", true},     {"news:comp", true},     {"file:///tmp/a.html", false},
                 {"http", false},        {"!!Go('x')", false},    {"", false},
                 {"mailto:a@b", false}};
    // Only the scheme decides, in either case, and it needs its colon: "http" alone is not
    // outside, and mailto and file addresses stay inside.
    for (const auto& c : cases)
        EXPECT_EQ(IsOutsideAddress(c.address), c.outside) << c.address;
    // Percent escapes with two hex digits are decoded; a lone or malformed percent sign, as in
    // "100%" or "%zz%4", passes through unchanged.
    EXPECT_EQ(DecodeAddress("file:///b/!!Cmd('a%20b%22')"), "file:///b/!!Cmd('a b\"')");
    EXPECT_EQ(DecodeAddress("100%"), "100%");
    EXPECT_EQ(DecodeAddress("%zz%4"), "%zz%4");
}

TEST(Progress, BarPlacement) {
    // By the expected numbers, the bar begins no earlier than the first argument plus the third
    // plus twice the fourth, ends at the first plus the second, is at most 200 wide and sits flush
    // right: 600 - 200 = 400.
    const auto span = ProgressBarSpan(0, 600, 100, 7);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->width, 200);
    EXPECT_EQ(span->x, 400);                               // flush right
    // Start 10 + 100 + 2 * 7 = 124 and end 10 + 150 = 160, so only 36 pixels remain and the bar
    // takes all of them.
    const auto narrow = ProgressBarSpan(10, 150, 100, 7);  // starts at 124, 36 pixels left
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->x, 124);
    EXPECT_EQ(narrow->width, 36);
    // With fewer than 20 pixels left there is no bar at all.
    EXPECT_FALSE(ProgressBarSpan(0, 133, 100, 7));  // 19 pixels remain
    EXPECT_TRUE(ProgressBarSpan(0, 134, 100, 7));   // 20 pixels remain
}

// Every command of the toolbar, the text sizes and the hit and page commands
// sit in the menu with a shortcut; each menu has distinct mnemonics, and no
// shortcut is used twice.
TEST(Menu, EveryCommandIsReachableByKeyboard) {
    std::map<int, std::string> inMenu;  // id -> menu text
    std::map<std::string, int> shortcuts;
    // Recursive, so submenus are checked too; each call has its own mnemonic set, so letters need
    // only differ within one menu, while shortcuts are counted across the whole menu bar.
    std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& items) {
        std::set<char> mnemonics;
        for (const MenuEntry& e : items) {
            if (e.id == 0 && e.items.empty()) continue;  // separator
            const auto amp = e.label.find('&');
            ASSERT_NE(amp, std::string::npos) << e.label;
            // The mnemonic is the character after the first '&', compared without regard to case.
            const char m = static_cast<char>(std::tolower(static_cast<unsigned char>(e.label[amp + 1])));
            EXPECT_TRUE(mnemonics.insert(m).second) << "mnemonic used twice: " << e.label;
            if (!e.items.empty()) {
                walk(e.items);
                continue;
            }
            inMenu[e.id] = e.label;
            const auto tab = e.label.find('\t');
            if (tab != std::string::npos) ++shortcuts[e.label.substr(tab + 1)];
        }
    };
    walk(MenuBar());
    std::vector<int> needShortcut = ToolbarCommands();
    needShortcut.insert(needShortcut.end(), {kCmdSelectAll, kCmdExit, kCmdNextHit, kCmdPrevHit,
                                             kCmdDarkPages, kCmdTextLargest, kCmdTextLarger,
                                             kCmdTextMedium, kCmdTextSmaller, kCmdTextSmallest});
    for (const int id : needShortcut) {
        if (id == kCmdTextSizeMenu) {
            // The toolbar's popup; the menu holds the five sizes instead.
            continue;
        }
        ASSERT_TRUE(inMenu.count(id)) << CommandLabel(id) << " is not in the menu";
        EXPECT_NE(inMenu[id].find('\t'), std::string::npos) << inMenu[id] << " has no shortcut";
    }
    // A count above one means two menu items share the same keys.
    for (const auto& [keys, uses] : shortcuts) EXPECT_EQ(uses, 1) << keys;
    // The visible text of a menu item is the command's label.
    for (const auto& [id, label] : inMenu) {
        std::string shown = label.substr(0, label.find('\t'));
        // Dropping the shortcut after the tab and the '&' leaves the text a reader sees, which
        // must equal the command's label.
        shown.erase(shown.find('&'), 1);
        EXPECT_EQ(shown, CommandLabel(id));
    }
}

}  // namespace
}  // namespace bv::viewer
