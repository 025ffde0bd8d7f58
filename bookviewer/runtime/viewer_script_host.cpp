/*
 * Connects the script interpreter to the viewer. ViewerRunGuard builds a run guard that pumps
 * events and asks the user, through the message service, whether to stop a long-running script.
 * ViewerScriptHost forwards each host call to the view, the window or a platform service. The
 * window_ and view_ pointers may be null, and every method that uses them then does nothing or
 * returns an empty value. The extraction folder and resource base come from functions that are
 * called each time they are asked for, so they give current values rather than those at
 * construction.
 */
#include "bookviewer/runtime/viewer_script_host.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "bookviewer/runtime/generated_pages.h"
#include "bookviewer/runtime/viewer_layout.h"
#include "bookviewer/script/console_host.h"
#include "platform/message_service.h"
#include "platform/shell_open_service.h"

namespace bv::viewer {

namespace {
// Copies the four fields in order; the two rectangle types share the left, top, width and height
// layout.
bv::script::HostRect ToHost(const bv::viewer::WindowRect& r) {
    return {r.left, r.top, r.width, r.height};
}
}  // namespace

// budget and pumpEvery are passed through to the interpreter's guard unchanged. askStop holds
// services by reference, so the services must outlive the guard.
bv::script::Interpreter::RunGuard ViewerRunGuard(vm::platform::Services& services,
                                                 std::function<std::string()> caption,
                                                 std::function<bool()> pump, long budget,
                                                 long pumpEvery) {
    bv::script::Interpreter::RunGuard guard;
    guard.pumpEvery = pumpEvery;
    guard.budget = budget;
    guard.pump = std::move(pump);
    guard.askStop = [&services, caption = std::move(caption)](long executed) {
        char text[512];
        // The question text is cut off at 511 characters by the fixed buffer.
        std::snprintf(text, sizeof text, kStopScriptQuestion, executed);
        vm::platform::Message m;
        const std::string c = caption ? caption() : std::string();
        // Falls back to the fixed caption when no caption function was given or it returns an
        // empty string.
        m.caption = c.empty() ? std::string("BookViewer") : c;
        m.text = text;
        m.buttons = vm::platform::Buttons::YesNo;
        m.icon = vm::platform::Icon::Question;
        // Only a Yes answer stops the script; No, or any other answer, lets it go on.
        return services.Get<vm::platform::MessageService>().Show(m) == vm::platform::Answer::Yes;
    };
    return guard;
}

ViewerScriptHost::ViewerScriptHost(vm::platform::Services& services,
                                   std::function<std::string()> folder,
                                   std::function<std::string()> resourceBase,
                                   std::string commandLine)
    : services_(services),
      folder_(std::move(folder)),
      resourceBase_(std::move(resourceBase)),
      commandLine_(std::move(commandLine)) {}

vm::platform::Answer ViewerScriptHost::ShowMessage(const vm::platform::Message& message) {
    return services_.Get<vm::platform::MessageService>().Show(message);
}

void ViewerScriptHost::DebugOutput(const std::string& text) {
    std::fprintf(stderr, "bookviewer: %s\n", text.c_str());
}

void ViewerScriptHost::Beep() {
    if (window_ != nullptr) window_->SoundBeep();
}

std::optional<std::string> ViewerScriptHost::SaveDialog(const bv::script::SaveDialogRequest& r) {
    if (window_ == nullptr) return std::nullopt;
    return window_->AskSavePath(r.title, r.folder, r.fileName, r.filter, r.defaultExt);
}

void ViewerScriptHost::PrintSetup() {
    if (window_ != nullptr) window_->ShowPrintSetup();
}

void ViewerScriptHost::Navigate(const std::string& address) {
    if (view_ != nullptr) view_->Navigate(address);
}
void ViewerScriptHost::Back() {
    if (view_ != nullptr) view_->OnCommand(kCmdBack);
}
void ViewerScriptHost::Forward() {
    if (view_ != nullptr) view_->OnCommand(kCmdForward);
}
void ViewerScriptHost::GoHome() {
    if (view_ != nullptr) view_->GoHome();
}
void ViewerScriptHost::Refresh() {
    if (view_ != nullptr) view_->OnCommand(kCmdRefresh);
}
void ViewerScriptHost::StopLoading() {
    if (view_ != nullptr) view_->OnCommand(kCmdStop);
}
void ViewerScriptHost::Print() {
    if (view_ != nullptr) view_->OnCommand(kCmdPrint);
}
void ViewerScriptHost::Copy() {
    if (view_ != nullptr) view_->OnCommand(kCmdCopy);
}
void ViewerScriptHost::SelectAll() {
    if (view_ != nullptr) view_->OnCommand(kCmdSelectAll);
}
void ViewerScriptHost::SetZoom(int level) {
    if (view_ != nullptr) view_->SetZoom(level);
}
std::string ViewerScriptHost::CurrentUrl() {
    return view_ != nullptr ? view_->CurrentUrl() : "";
}
bool ViewerScriptHost::IsOutsideAddress(const std::string& address) {
    return bv::viewer::IsOutsideAddress(address);
}
std::string ViewerScriptHost::WriteHtmlPage(const std::string& html) {
    return view_ != nullptr ? view_->ShowHtmlText(html) : std::string();
}
void ViewerScriptHost::ShowAbout() {
    // A script may show the about page also when the book hides it from the
    // menu: the custom file in mode 2, the generated page in any other mode.
    if (view_ != nullptr) view_->Navigate(view_->AboutPagePath());
}
void ViewerScriptHost::ShowIndex() {
    if (view_ != nullptr) view_->ShowIndex();
}
void ViewerScriptHost::ShowSearchDialog() {
    if (view_ != nullptr) view_->ShowSearchDialog();
}
std::string ViewerScriptHost::WriteSearchResults(const std::string& query, bool matchCase) {
    return view_ != nullptr ? view_->ShowSearchResults(query, matchCase) : std::string();
}
void ViewerScriptHost::SetScriptRunning(bool running) {
    if (view_ != nullptr) view_->ScriptRunning = running;
}
void ViewerScriptHost::CloseMainWindow() {
    if (window_ != nullptr) window_->RequestClose();
}
void ViewerScriptHost::Maximise() {
    if (window_ != nullptr) window_->ShowMaximised();
}
void ViewerScriptHost::Minimise() {
    if (window_ != nullptr) window_->ShowMinimised();
}
void ViewerScriptHost::Restore() {
    if (window_ != nullptr) window_->ShowNormal();
}
void ViewerScriptHost::PlaceWindow(int x, int y, int width, int height) {
    if (window_ != nullptr) window_->PlaceAt(x, y, width, height);
}
bv::script::HostRect ViewerScriptHost::WindowRect() {
    return window_ != nullptr ? ToHost(window_->FrameRect()) : bv::script::HostRect{};
}
bv::script::HostRect ViewerScriptHost::ViewRect() {
    return window_ != nullptr ? ToHost(window_->BrowserRect()) : bv::script::HostRect{};
}
bv::script::HostRect ViewerScriptHost::ScreenRect() {
    return window_ != nullptr ? ToHost(window_->ScreenSize()) : bv::script::HostRect{};
}
void* ViewerScriptHost::WindowHandle() {
    return window_ != nullptr ? window_->NativeHandle() : nullptr;
}

int ViewerScriptHost::ShellOpen(const std::string& target) {
    if (!services_.Has<vm::platform::ShellOpenService>()) return 0;
    // Returns 0 when no shell-open service is registered, 33 when Open succeeds and 2 when it
    // fails.
    return services_.Get<vm::platform::ShellOpenService>().Open(target) ? 33 : 2;
}

// The requested show mode is ignored.
int ViewerScriptHost::StartProgram(const std::string& commandLine, bv::script::ShowMode) {
    // The program is started directly, never through a shell, so that the
    // characters of an expanded command line are never taken as shell syntax.
    return bv::script::SpawnCommandLine(commandLine);
}

std::string ViewerScriptHost::ExtractionFolder() {
    return folder_ ? folder_() : std::string();
}

// Reads the /proc/self/exe link, which the Linux kernel provides. Any error gives an empty string
// instead of an exception.
std::string ViewerScriptHost::ExecutablePath() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ViewerScriptHost::CommandLine() {
    return commandLine_;
}
std::string ViewerScriptHost::ResourceBase() {
    return resourceBase_ ? resourceBase_() : std::string();
}
std::string ViewerScriptHost::ResourceName() {
    return kViewerName;
}

// localtime_r fills a local copy, so concurrent calls do not share the static buffer. Year and
// month are shifted to calendar values: tm_year counts from 1900 and tm_mon from 0.
bv::script::HostTime ViewerScriptHost::Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace bv::viewer
