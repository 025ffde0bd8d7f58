#pragma once
// The viewer as the command language's host: every host service mapped onto
// the browser view model, the main window and the platform services. Built
// before the window exists (plug-ins and page expansion run first); until the
// window and view are attached, window values are zero and the address empty.

#include <string>

#include "bookviewer/runtime/viewer_browser_model.h"
#include "bookviewer/runtime/viewer_services.h"
#include "bookviewer/script/host.h"
#include "bookviewer/script/interpreter.h"
#include "platform/services.h"

namespace bv::viewer {

// The viewer's implementation of the command language's host.
class ViewerScriptHost : public bv::script::ScriptHost {
  public:
    // A host over the services (MessageService, ShellOpenService); folder
    // gives the extraction folder and resourceBase the generated pages' base.
    ViewerScriptHost(vm::platform::Services& services, std::function<std::string()> folder,
                     std::function<std::string()> resourceBase, std::string commandLine);

    // Attaches the browser view model and the window once they exist (null detaches).
    void Attach(BrowserViewModel* view, ViewerWindow* window) {
        view_ = view;
        window_ = window;
    }

    vm::platform::Answer ShowMessage(const vm::platform::Message& message) override;
    void DebugOutput(const std::string& text) override;
    void Beep() override;
    std::optional<std::string> SaveDialog(const bv::script::SaveDialogRequest& request) override;
    void PrintSetup() override;
    void Navigate(const std::string& address) override;
    void Back() override;
    void Forward() override;
    void GoHome() override;
    void Refresh() override;
    void StopLoading() override;
    void Print() override;
    void Copy() override;
    void SelectAll() override;
    void SetZoom(int level) override;
    std::string CurrentUrl() override;
    bool IsOutsideAddress(const std::string& address) override;
    std::string WriteHtmlPage(const std::string& html) override;
    void ShowAbout() override;
    void ShowIndex() override;
    void ShowSearchDialog() override;
    std::string WriteSearchResults(const std::string& query, bool matchCase) override;
    void SetScriptRunning(bool running) override;
    void CloseMainWindow() override;
    void Maximise() override;
    void Minimise() override;
    void Restore() override;
    void PlaceWindow(int x, int y, int width, int height) override;
    bv::script::HostRect WindowRect() override;
    bv::script::HostRect ViewRect() override;
    bv::script::HostRect ScreenRect() override;
    void* WindowHandle() override;
    int ShellOpen(const std::string& target) override;
    int StartProgram(const std::string& commandLine, bv::script::ShowMode mode) override;
    std::string ExtractionFolder() override;
    std::string ExecutablePath() override;
    std::string CommandLine() override;
    std::string ResourceBase() override;
    std::string ResourceName() override;
    bv::script::HostTime Now() override;

  private:
    vm::platform::Services& services_;
    std::function<std::string()> folder_;
    std::function<std::string()> resourceBase_;
    std::string commandLine_;
    BrowserViewModel* view_ = nullptr;
    ViewerWindow* window_ = nullptr;
};

// Asked after each command budget of a long script run.
inline constexpr const char* kStopScriptQuestion =
    "The book's script has been running for a long time (%ld commands so far).\n\n"
    "Do you want to stop it?";

// The viewer's guard for long script runs: every pumpEvery commands pump
// processes the window's pending events (false when the window is closing,
// which ends the run); after each budget the reader is asked with a Yes/No
// question (caption from caption()) whether to stop the script, and Yes stops it.
bv::script::Interpreter::RunGuard ViewerRunGuard(vm::platform::Services& services,
                                                 std::function<std::string()> caption,
                                                 std::function<bool()> pump,
                                                 long budget = 1000000, long pumpEvery = 256);

}  // namespace bv::viewer
