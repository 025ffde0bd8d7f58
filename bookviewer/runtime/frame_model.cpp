/*
 * Keeps the main window and the splash window as plain state for a view to mirror. MainFrameModel
 * copies the book settings once, derives the window flags and toolbar button order from them, and
 * calls the changed callback after every mutation. Begin, Step and End make it the status-bar
 * progress indicator. SplashModel deletes its image file on the first Close, which the destructor
 * also calls.
 */
#include "bookviewer/runtime/frame_model.h"

#include <unistd.h>

#include <algorithm>

namespace bv::viewer {

MainFrameModel::MainFrameModel(const BookSettings& settings, bool hasContents)
    : settings_(settings) {
    title = settings.Title;
    resizable = settings.Resizable != 0;
    minimizeBox = settings.MinimizeBox != 0;
    maximizeBox = settings.MaximizeBox != 0;
    toolbarText = settings.ToolbarText != 0;
    toolbarToggleEnabled = settings.ToolbarToggleEnabled != 0;
    statusBarToggleEnabled = settings.StatusBarToggleEnabled != 0;
    std::vector<int> keep;
    for (int i = 0; i < 13; ++i)
        keep.push_back(settings.ToolbarButton(i));
    toolbarButtons = KeptToolbarCommands(keep);
    // The two hit buttons sit beside Find and are kept with it.
    const auto find = std::find(toolbarButtons.begin(), toolbarButtons.end(), kCmdFind);
    // Prev and Next hit are inserted right after Find, so they exist only when Find was kept.
    if (find != toolbarButtons.end()) toolbarButtons.insert(find + 1, {kCmdPrevHit, kCmdNextHit});
    // A toolbar the book emptied stays empty.
    if (hasContents && !toolbarButtons.empty()) {
        // Example: with Index, Find and About kept and no Topics, Contents goes after Index. With
        // only About it goes before About. With none of the three, at is end and Contents goes
        // last.
        auto at = std::find(toolbarButtons.begin(), toolbarButtons.end(), kCmdTopics);
        if (at == toolbarButtons.end())
            at = std::find(toolbarButtons.begin(), toolbarButtons.end(), kCmdIndex);
        if (at != toolbarButtons.end())
            ++at;
        else
            at = std::find(toolbarButtons.begin(), toolbarButtons.end(), kCmdAbout);
        toolbarButtons.insert(at, kCmdContents);
    }
    toolbarPlacement = PlaceToolbar(settings.ToolbarDock);
}

void MainFrameModel::ApplyViewOptions() {
    // Each option can only switch something off or make the frame topmost; nothing here turns a
    // hidden part back on.
    if (settings_.ShowMenu == 0) menuVisible = false;
    if (settings_.AlwaysOnTop != 0) alwaysOnTop = true;
    if (settings_.ShowToolbar == 0) toolbarVisible = false;
    if (settings_.ShowStatusBar == 0) statusBarVisible = false;
    Changed();
}

void MainFrameModel::ToggleToolbar() {
    if (!toolbarToggleEnabled) return;
    toolbarVisible = !toolbarVisible;
    Changed();
}

void MainFrameModel::ToggleStatusBar() {
    if (!statusBarToggleEnabled) return;
    statusBarVisible = !statusBarVisible;
    Changed();
}

void MainFrameModel::ShowFlyBy(int commandId) {
    // While busy, the status pane holds the progress text, so fly-by text is ignored.
    if (progress.busy) return;
    const std::string text = commandId == 0 ? std::string() : CommandStatusText(commandId);
    // Command 0, or a command with no status text, restores the idle message.
    statusText = text.empty() ? kIdleStatusText : text;
    Changed();
}

std::string MainFrameModel::ButtonLabel(int commandId) const {
    return toolbarText ? CommandLabel(commandId) : std::string();
}

void MainFrameModel::Begin(const std::string& text) {
    statusText = text;
    // Resetting first drops any bar and percent left from an earlier run.
    progress = ProgressState{};
    progress.busy = true;
    Changed();
}

void MainFrameModel::Step(int percent) {
    progress.barShown = true;
    // Out-of-range steps are clamped, e.g. 150 shows 100 and -5 shows 0.
    progress.percent = std::clamp(percent, 0, 100);
    Changed();
}

void MainFrameModel::End() {
    progress = ProgressState{};
    statusText = kIdleStatusText;
    Changed();
}

WindowPlacement MainFrameModel::Placement(int screenWidth, int screenHeight) const {
    return PlaceWindow(settings_.WindowWidth, settings_.WindowHeight, settings_.WindowPosition,
                       screenWidth, screenHeight);
}

SplashModel::SplashModel(std::string imagePath) : path_(std::move(imagePath)) {
    pending_ = !path_.empty();
}

bool SplashModel::Close() {
    // A second Close returns false and does not unlink again, because the path is cleared after
    // the first.
    const bool wasOpen = pending_;
    pending_ = false;
    shown_ = false;
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
    return wasOpen;
}

SplashModel::~SplashModel() {
    Close();
}

}  // namespace bv::viewer
