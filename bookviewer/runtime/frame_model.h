#pragma once
// The main window (MainFrame) and the splash window as plain state. The frame
// model is made from the book settings: window styles, menu, toolbar with its
// kept buttons, docking and labels, status bar with its progress indicator,
// the toggles, and the first size and place. The wx frame mirrors it.

#include <functional>
#include <string>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/runtime/viewer_layout.h"
#include "bookviewer/runtime/viewer_services.h"

namespace bv::viewer {

// The status-bar message when nothing is going on.
inline constexpr const char* kIdleStatusText = "Ready";

// The state of the status-bar progress indicator.
struct ProgressState {
    bool busy = false;      // between Begin and End (wait cursor)
    bool barShown = false;  // the bar exists (after the first step)
    int percent = 0;        // bar position 0..100
};

// The main window's state.
class MainFrameModel : public ProgressIndicator {
  public:
    // Builds the frame state from the book settings (before the view exists).
    // A book with a contents page gets a Contents button after Topics (after
    // Index, or before About, when those are not kept; else last).
    explicit MainFrameModel(const BookSettings& settings, bool hasContents = false);

    // The window title (the book's Title).
    std::string title;
    bool resizable = true;               // sizing border
    bool minimizeBox = true;             // minimise box
    bool maximizeBox = true;             // maximise box
    bool alwaysOnTop = false;            // topmost (set by ApplyViewOptions)
    bool menuVisible = true;             // menu bar present
    bool toolbarVisible = true;          // toolbar band shown
    bool statusBarVisible = true;        // status bar shown
    bool toolbarText = false;            // buttons carry text labels
    bool toolbarToggleEnabled = true;    // the toolbar menu item is enabled
    bool statusBarToggleEnabled = true;  // the status bar menu item is enabled
    std::vector<int> toolbarButtons;    // ids of the kept buttons in order (hit buttons after Find)
    ToolbarPlacement toolbarPlacement;  // where the toolbar sits
    std::string statusText = kIdleStatusText;  // first pane's message
    ProgressState progress;                    // the progress indicator
    // Runs whenever the state changed (the view mirrors it at once).
    std::function<void()> changed;

    // After the view's first update: removes the menu, hides the toolbar and
    // the status bar, and makes the frame topmost, as the book asks.
    void ApplyViewOptions();
    // The toolbar menu item: shows or hides the toolbar (when enabled).
    void ToggleToolbar();
    // The status bar menu item: shows or hides the status bar (when enabled).
    void ToggleStatusBar();
    // The fly-by status text of a command while the mouse is over it ("" restores the idle text).
    void ShowFlyBy(int commandId);
    // The label a toolbar button shows ("" when ToolbarText is off).
    std::string ButtonLabel(int commandId) const;

    // ProgressIndicator: Begin, Step and End of the status-bar progress indicator.
    void Begin(const std::string& text) override;
    void Step(int percent) override;
    void End() override;

    // The first size and place for a screen of the given size.
    WindowPlacement Placement(int screenWidth, int screenHeight) const;

  private:
    void Changed() {
        if (changed) changed();
    }
    BookSettings settings_;
};

// The splash window: shown at start when the book has a splash image, closed
// by its 750 ms timer or by a click or key press, deleting the image file.
class SplashModel {
  public:
    // The splash timer interval.
    static constexpr int kIntervalMs = 750;
    // Starts pending when imagePath is not empty.
    explicit SplashModel(std::string imagePath);
    // The extracted image ("" when none).
    const std::string& ImagePath() const { return path_; }
    // True while the splash should be shown or is shown.
    bool Pending() const { return pending_; }
    // The frame shows the splash (call when the window appears).
    void Shown() { shown_ = true; }
    // True while the splash is on screen.
    bool IsShown() const { return shown_ && pending_; }
    // The timer fired, or the user clicked or pressed a key: closes the
    // splash and deletes the image file. Returns true when it was open.
    bool Close();
    // Closes without showing (no window could be made); deletes the file.
    ~SplashModel();

  private:
    std::string path_;
    bool pending_ = false;
    bool shown_ = false;
};

}  // namespace bv::viewer
