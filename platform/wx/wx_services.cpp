/*
 * Implements the platform services on wxWidgets and GTK, passing strings as UTF-8 through W and U
 * and parenting dialogs to the shown top window. WxServices registers every implementation in one
 * registry and links timers to the program service, so the program's hooks run after each timer
 * callback as well as before each event pump.
 */
#include "platform/wx/wx_services.h"

#include "common/text.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace vm::platform::wx {

namespace {

// UTF-8 std::string to wxString; U converts back, so non-ASCII paths and text survive.
wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}
std::string U(const wxString& s) {
    return std::string(s.utf8_str());
}


// The app's top window only while it is shown, otherwise no parent, so boxes still appear before
// the main window opens or after it is hidden.
wxWindow* Parent() {
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return top && top->IsShown() ? top : nullptr;
}

}  // namespace

Answer WxMessageService::Show(const Message& m) {
    long style = 0;
    switch (m.icon) {
        case Icon::None:
            style |= wxICON_NONE;
            break;
        case Icon::Information:
            style |= wxICON_INFORMATION;
            break;
        case Icon::Exclamation:
            style |= wxICON_EXCLAMATION;
            break;
        case Icon::Question:
            style |= wxICON_QUESTION;
            break;
        case Icon::Critical:
            style |= wxICON_ERROR;
            break;
    }
    // Every set is mapped onto wx's OK / Cancel / Yes / No buttons, relabelled where needed.
    switch (m.buttons) {
        case Buttons::Ok:
            style |= wxOK;
            break;
        case Buttons::OkCancel:
        case Buttons::RetryCancel:
            style |= wxOK | wxCANCEL;
            break;
        case Buttons::YesNo:
            style |= wxYES_NO;
            break;
        case Buttons::YesNoCancel:
        case Buttons::AbortRetryIgnore:
            style |= wxYES_NO | wxCANCEL;
            break;
    }
    const bool twoButtons = m.buttons == Buttons::OkCancel || m.buttons == Buttons::RetryCancel ||
                            m.buttons == Buttons::YesNo;
    // Button 2 is Cancel in the OK/Cancel layouts but No in the Yes/No ones; button 3 is Cancel
    // for every set. Example: RetryCancel with 2 gets wxCANCEL_DEFAULT, AbortRetryIgnore with 2
    // gets wxNO_DEFAULT, the slot relabelled Retry.
    if (m.defaultButton == 2)
        style |= twoButtons && m.buttons != Buttons::YesNo ? wxCANCEL_DEFAULT : wxNO_DEFAULT;
    if (m.defaultButton == 3) style |= wxCANCEL_DEFAULT;

    wxMessageDialog dialog(Parent(), W(text::ToLf(m.text)), W(m.caption), style | wxCENTRE);
    if (m.buttons == Buttons::RetryCancel) dialog.SetOKCancelLabels("&Retry", "Cancel");
    if (m.buttons == Buttons::AbortRetryIgnore)
        dialog.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
    // wx leaves a GTK message box untitled when its caption is wx's own
    // default text, "Message", which is the caption of many of our boxes.
    // The GTK window exists once the box is up: title it then.
    dialog.CallAfter([&dialog, caption = m.caption] {
        if (auto* w = static_cast<GtkWidget*>(dialog.GetHandle()); w && GTK_IS_WINDOW(w))
            gtk_window_set_title(GTK_WINDOW(w), caption.c_str());
    });
    const int r = dialog.ShowModal();
    // Codes map back through the same relabelling: for AbortRetryIgnore the Yes slot is Abort, No
    // is Retry, and anything else, closing the box included, is Ignore.
    switch (m.buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return r == wxID_OK ? Answer::Ok : Answer::Cancel;
        case Buttons::RetryCancel:
            return r == wxID_OK ? Answer::Retry : Answer::Cancel;
        case Buttons::YesNo:
            return r == wxID_YES ? Answer::Yes : Answer::No;
        case Buttons::YesNoCancel:
            return r == wxID_YES ? Answer::Yes : r == wxID_NO ? Answer::No : Answer::Cancel;
        case Buttons::AbortRetryIgnore:
            return r == wxID_YES ? Answer::Abort : r == wxID_NO ? Answer::Retry : Answer::Ignore;
    }
    return Answer::Cancel;
}

std::optional<std::string> WxFileDialogService::ShowOpen(const FileDialogRequest& r) {
    wxFileDialog dialog(Parent(), W(r.title), W(r.initialDir), W(r.fileName), W(r.filter),
                        wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    std::string path = U(dialog.GetPath());
    // A name typed without extension means the file with the default one, when that exists.
    std::error_code ec;
    const std::string withExt = WithDefaultExtension(path, r.defaultExt);
    // Example: the user types notes with defaultExt txt; when notes is missing but notes.txt
    // exists, notes.txt is returned. A filesystem error makes exists false, so the path stays as
    // typed.
    if (!std::filesystem::exists(path, ec) && std::filesystem::exists(withExt, ec)) path = withExt;
    return path;
}

std::optional<std::string> WxFileDialogService::ShowSave(const FileDialogRequest& r) {
    wxFileDialog dialog(Parent(), W(r.title), W(r.initialDir), W(r.fileName), W(r.filter),
                        wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    // The extension is added whenever the last part has none, whether or not that file exists;
    // without wxFD_OVERWRITE_PROMPT no replace question is asked.
    return WithDefaultExtension(U(dialog.GetPath()), r.defaultExt);
}

std::optional<std::string> WxFolderPickerService::PickFolder(const std::string& title,
                                                             const std::string& initialDir) {
    wxDirDialog dialog(Parent(), W(title), W(initialDir), wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return U(dialog.GetPath());
}

bool WxShellOpenService::Open(const std::string& target) {
    // Targets containing :// or starting with mailto: are addresses; anything else is a file path,
    // made absolute and turned into a file URI by GLib.
    const bool address =
        target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
    // The desktop's own choice of program (its "open with" settings), asked
    // directly, so that no helper command needs to be installed; the
    // toolkit's launcher is the fallback.
    std::string uri = target;
    if (!address) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(target, ec);
        // If absolute fails the raw target is converted; if the conversion fails, uri stays the
        // raw target.
        gchar* u = g_filename_to_uri(ec ? target.c_str() : absolute.c_str(), nullptr, nullptr);
        if (u) {
            uri = u;
            g_free(u);
        }
    }
    GError* error = nullptr;
    // GLib's default handler comes first; its error is freed, and wx's browser or application
    // launcher decides the result.
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return true;
    if (error) g_error_free(error);
    return address ? wxLaunchDefaultBrowser(W(target)) : wxLaunchDefaultApplication(W(target));
}

class WxTimerService::Tick : public wxTimer {
  public:
    explicit Tick(std::function<void()> f) : f_(std::move(f)) {}
    void Notify() override {
        if (f_) f_();
    }

  private:
    std::function<void()> f_;
};

WxTimerService::WxTimerService() = default;
WxTimerService::~WxTimerService() {
    for (auto& [id, t] : running_)
        t->Stop();
}

TimerService::TimerId WxTimerService::Start(int intervalMs, bool oneShot,
                                            std::function<void()> onTick) {
    stopped_.clear();
    const TimerId id = ++lastId_;
    // A one-shot timer leaves the running set before its callback runs.
    auto wrapped = [this, id, oneShot, f = std::move(onTick)] {
        if (oneShot) Stop(id);
        if (f) f();
        // Runs after every callback; WxServices sets it to run the program hooks.
        if (afterTick) afterTick();
    };
    auto tick = std::make_unique<Tick>(std::move(wrapped));
    if (oneShot)
        tick->StartOnce(intervalMs);
    else
        tick->Start(intervalMs);
    running_[id] = std::move(tick);
    return id;
}

void WxTimerService::Stop(TimerId id) {
    const auto it = running_.find(id);
    if (it == running_.end()) return;
    it->second->Stop();
    // A stopped timer is parked in stopped_ instead of destroyed, because a one-shot timer stops
    // itself from inside its own Notify; the next Start frees the parked ones.
    stopped_.push_back(std::move(it->second));
    running_.erase(it);
}

// Flushes every C stdio stream, since _exit ends the process without atexit handlers, destructors
// or stream flushing.
void WxProgramService::EndProgram(int code) {
    std::fflush(nullptr);
    ::_exit(code);
}

void WxProgramService::RunHooks() {
    // inHooks_ blocks re-entry, so a hook that pumps events or a timer firing meanwhile does not
    // restart the hooks; looping over a copy lets a hook add or remove hooks.
    if (inHooks_) return;
    inHooks_ = true;
    const auto copy = hooks_;
    for (const auto& [id, hook] : copy)
        hook();
    inHooks_ = false;
}

void WxProgramService::ProcessPendingEvents() {
    RunHooks();
    // Yields for all event categories on the active loop; without one it falls back to the app's
    // Yield, and with no app only the hooks run.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    else if (wxTheApp)
        wxTheApp->Yield(true);
}

int WxProgramService::AddHook(std::function<void()> hook) {
    hooks_[++lastHook_] = std::move(hook);
    return lastHook_;
}

void WxProgramService::RemoveHook(int id) {
    hooks_.erase(id);
}

WxServices::WxServices() {
    timers.afterTick = [this] { program.RunHooks(); };
    services.Provide<MessageService>(messages);
    services.Provide<FileDialogService>(files);
    services.Provide<FolderPickerService>(folders);
    services.Provide<ShellOpenService>(shell);
    services.Provide<TimerService>(timers);
    services.Provide<ProgramService>(program);
}

}  // namespace vm::platform::wx
