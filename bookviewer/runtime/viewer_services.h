#pragma once
// What the viewer's window models need from the toolkit, as small interfaces:
// the browser control, popup menus at the cursor, the search dialog and the
// status-bar progress indicator. The wx views implement them; tests use the
// fakes in tests/viewer_fakes.h.

#include <optional>
#include <string>
#include <vector>

namespace bv::viewer {

// A browser command whose availability the browser reports.
enum class BrowserCommand { Refresh, Stop, Copy, SelectAll, Find };

// The web browser control as the browser view model uses it.
class BrowserControl {
  public:
    virtual ~BrowserControl() = default;
    // Loads an address (file:// for pages on disk).
    virtual void LoadAddress(const std::string& address) = 0;
    // Goes back in the history.
    virtual void GoBack() = 0;
    // Goes forward in the history.
    virtual void GoForward() = 0;
    // Loads the current page again.
    virtual void Reload() = 0;
    // Stops loading.
    virtual void StopLoading() = 0;
    // Prints the page with default options.
    virtual void Print() = 0;
    // Copies the selection.
    virtual void Copy() = 0;
    // Selects the whole page.
    virtual void SelectAll() = 0;
    // Opens the find-in-page bar or dialog.
    virtual void Find() = 0;
    // Sets the zoom level, 0 (smallest) to 4 (largest).
    virtual void SetZoomLevel(int level) = 0;
    // True when the browser reports the command enabled.
    virtual bool IsEnabled(BrowserCommand command) const = 0;
    // The address of the page shown ("" when none).
    virtual std::string CurrentAddress() const = 0;
    // Runs a script in the page shown (its result is not waited for).
    virtual void RunPageScript(const std::string& script) = 0;
    // Replaces the script injected into every page loaded from now on.
    virtual void SetPageScript(const std::string& script) = 0;
};

// One entry of a popup menu; id 0 is a separator.
struct PopupItem {
    int id = 0;            // the id returned when chosen (0: separator)
    std::string label;     // the text shown (ampersands already doubled where needed)
    bool enabled = true;   // selectable
    bool checked = false;  // shows a check mark
};

// Popup menus shown at the mouse cursor.
class PopupMenuService {
  public:
    virtual ~PopupMenuService() = default;
    // Shows the menu at the cursor and returns the chosen id, 0 when none was chosen.
    virtual int ShowPopup(const std::vector<PopupItem>& items) = 0;
};

// What the search dialog returns.
struct SearchRequest {
    std::string query;       // the words to look for (1 .. 255 characters)
    bool matchCase = false;  // compare letters exactly
    bool bestMatches = false;  // results in the best-matches order (else the usual one)
};

// The book search dialog: an edit field of at most 255 characters, a
// match-case box, a "Best matches" box, OK (enabled while the field is not
// empty) and Cancel.
class SearchDialogService {
  public:
    virtual ~SearchDialogService() = default;
    // Shows the dialog with the "Best matches" box as given; nothing when cancelled.
    virtual std::optional<SearchRequest> AskSearch(bool bestMatches) = 0;
};

// The status-bar progress indicator used while searching and building lists.
class ProgressIndicator {
  public:
    virtual ~ProgressIndicator() = default;
    // Shows text in the status bar and puts the program into its wait state.
    virtual void Begin(const std::string& text) = 0;
    // Shows the bar (on the first step) at percent 0..100.
    virtual void Step(int percent) = 0;
    // Removes the bar, restores the idle message and leaves the wait state.
    virtual void End() = 0;
};

// A rectangle in screen pixels.
struct WindowRect {
    int left = 0;    // x of the left edge
    int top = 0;     // y of the top edge
    int width = 0;   // width
    int height = 0;  // height
};

// The main window as the command language drives it.
class ViewerWindow {
  public:
    virtual ~ViewerWindow() = default;
    // Asks the window to close (as its close box does).
    virtual void RequestClose() = 0;
    // Shows the window maximised.
    virtual void ShowMaximised() = 0;
    // Shows the window minimised.
    virtual void ShowMinimised() = 0;
    // Shows the window normally.
    virtual void ShowNormal() = 0;
    // Places the window at (x, y) with the given size.
    virtual void PlaceAt(int x, int y, int width, int height) = 0;
    // The window's rectangle.
    virtual WindowRect FrameRect() const = 0;
    // The browser view's rectangle.
    virtual WindowRect BrowserRect() const = 0;
    // The primary screen's size (left and top 0).
    virtual WindowRect ScreenSize() const = 0;
    // The native window handle for plug-ins.
    virtual void* NativeHandle() const = 0;
    // Sounds the system beep.
    virtual void SoundBeep() = 0;
    // Shows the printer setup dialog.
    virtual void ShowPrintSetup() = 0;
    // A save-as dialog (title, folder, file name, "Text|pattern|..." filter, default
    // extension); the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> AskSavePath(const std::string& title,
                                                   const std::string& folder,
                                                   const std::string& fileName,
                                                   const std::string& filter,
                                                   const std::string& defaultExt) = 0;
};

}  // namespace bv::viewer
