#pragma once
// Everything the command language needs from the viewer, as one abstract
// class without any toolkit. The viewer implements it over its window, its
// browser view and the platform services; tests use FakeHost
// (fake_host.h); the headless runner uses ConsoleHost (console_host.h).
// All calls happen on the user-interface thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/message_service.h"

namespace bv::script {

// A rectangle in pixels; all zero when the window or view does not exist.
struct HostRect {
    int left = 0;    // x of the left edge
    int top = 0;     // y of the top edge
    int width = 0;   // width
    int height = 0;  // height
};

// Local date and time.
struct HostTime {
    int year = 1970;  // four-digit year
    int month = 1;    // 1 .. 12
    int day = 1;      // 1 .. 31
    int hour = 0;     // 0 .. 23
    int minute = 0;   // 0 .. 59
    int second = 0;   // 0 .. 59
};

// How a started program's window is shown.
enum class ShowMode { Normal, Minimised, Maximised };

// A save-as file dialog. The read-only box is hidden and replacing an
// existing file is confirmed by the dialog itself.
struct SaveDialogRequest {
    std::string title;       // caption
    std::string folder;      // folder shown first
    std::string fileName;    // proposed file name
    std::string filter;      // "Description|pattern|Description|pattern" pairs
    std::string defaultExt;  // extension (without dot) added to a name typed without one
};

// The viewer as the interpreter sees it.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;

    // --- messages and dialogs ---
    // Shows a message box and returns the button the user pressed.
    virtual vm::platform::Answer ShowMessage(const vm::platform::Message& message) = 0;
    // Hands a text to the system's debug output (the System text command).
    virtual void DebugOutput(const std::string& text) = 0;
    // Sounds the default system beep.
    virtual void Beep() = 0;
    // Shows the save-as dialog; the chosen full path, or nothing when cancelled.
    virtual std::optional<std::string> SaveDialog(const SaveDialogRequest& request) = 0;
    // Shows the printer setup dialog.
    virtual void PrintSetup() = 0;

    // --- the browser view ---
    // Navigates the browser to a path or address.
    virtual void Navigate(const std::string& address) = 0;
    // Browser back.
    virtual void Back() = 0;
    // Browser forward.
    virtual void Forward() = 0;
    // Navigates to the book's home page.
    virtual void GoHome() = 0;
    // Reloads the current page.
    virtual void Refresh() = 0;
    // Stops loading the current page.
    virtual void StopLoading() = 0;
    // Prints the current page with default options.
    virtual void Print() = 0;
    // Copies the selection.
    virtual void Copy() = 0;
    // Selects the whole page.
    virtual void SelectAll() = 0;
    // Sets the text size, 0 (smallest) to 4 (largest).
    virtual void SetZoom(int level) = 0;
    // The browser's current address ("" when there is no view).
    virtual std::string CurrentUrl() = 0;
    // True when the address is an outside address (opened by the system's browser).
    virtual bool IsOutsideAddress(const std::string& address) = 0;
    // Writes html as the HTML text page of the extraction folder and returns its path.
    virtual std::string WriteHtmlPage(const std::string& html) = 0;
    // Shows the about page (the custom file in mode 2, otherwise the generated page).
    virtual void ShowAbout() = 0;
    // Shows the index page.
    virtual void ShowIndex() = 0;
    // Shows the search dialog and, unless cancelled, the results page.
    virtual void ShowSearchDialog() = 0;
    // Writes the results page for a query and returns its path.
    virtual std::string WriteSearchResults(const std::string& query, bool matchCase) = 0;
    // Tells the view whether a script command runs (navigations are then not intercepted).
    virtual void SetScriptRunning(bool running) = 0;

    // --- the main window ---
    // Asks the main window to close.
    virtual void CloseMainWindow() = 0;
    // Shows the main window maximised.
    virtual void Maximise() = 0;
    // Shows the main window minimised.
    virtual void Minimise() = 0;
    // Shows the main window normally.
    virtual void Restore() = 0;
    // Places the main window at (x, y) with the given size, as at start-up.
    virtual void PlaceWindow(int x, int y, int width, int height) = 0;
    // The main window's rectangle (zeros when there is no window).
    virtual HostRect WindowRect() = 0;
    // The view's rectangle (zeros when there is no view).
    virtual HostRect ViewRect() = 0;
    // The primary screen's size (left and top 0).
    virtual HostRect ScreenRect() = 0;
    // The main window's native handle for plug-ins (null before the window exists).
    virtual void* WindowHandle() = 0;

    // --- programs and the shell ---
    // Opens a file or address with the desktop's default handler; returns a
    // shell result code: above 32 success, else 0, 2 file not found, 3 path
    // not found, 5 access denied, 8 out of memory, 11 bad format, 26 .. 32
    // sharing, association and library failures.
    virtual int ShellOpen(const std::string& target) = 0;
    // Starts a program from a command line; returns a start result code: above
    // 31 success, else 0 out of resources, 2 file not found, 3 path not found,
    // 11 not an executable.
    virtual int StartProgram(const std::string& commandLine, ShowMode mode) = 0;

    // --- the environment ---
    // The extraction folder with a trailing '/'.
    virtual std::string ExtractionFolder() = 0;
    // Full path of the viewer's executable.
    virtual std::string ExecutablePath() = 0;
    // The viewer's command line arguments as one text.
    virtual std::string CommandLine() = 0;
    // The resource base of the generated pages.
    virtual std::string ResourceBase() = 0;
    // The fixed text the generated pages' resource markup uses beside the base.
    virtual std::string ResourceName() = 0;
    // The local date and time now.
    virtual HostTime Now() = 0;
};

}  // namespace bv::script
