#pragma once
// The wxWidgets implementations of the platform services, for the desktop
// programs. This header needs no wx header itself; the implementations do.
//
//     vm::platform::wx::WxServices wx;          // after wxApp has started
//     frmMain main(appFolder, wx.services);

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog_service.h"
#include "platform/folder_picker_service.h"
#include "platform/message_service.h"
#include "platform/program_service.h"
#include "platform/services.h"
#include "platform/shell_open_service.h"
#include "platform/timer_service.h"

namespace vm::platform::wx {

// Message boxes as wxMessageDialog: caption, text, buttons, icon and default
// button exactly as asked (Retry/Abort/Ignore get their own button labels).
class WxMessageService : public MessageService {
  public:
    Answer Show(const Message& message) override;
};

// wxFileDialog for opening and saving; never asks about replacing a file.
class WxFileDialogService : public FileDialogService {
  public:
    std::optional<std::string> ShowOpen(const FileDialogRequest& request) override;
    std::optional<std::string> ShowSave(const FileDialogRequest& request) override;
};

// wxDirDialog.
class WxFolderPickerService : public FolderPickerService {
  public:
    std::optional<std::string> PickFolder(const std::string& title,
                                          const std::string& initialDir) override;
};

// Addresses go to the default browser, files to their default program
// (xdg-open on this desktop, through wx).
class WxShellOpenService : public ShellOpenService {
  public:
    bool Open(const std::string& target) override;
};

// wxTimer-based timers.
class WxTimerService : public TimerService {
  public:
    WxTimerService();
    ~WxTimerService() override;
    TimerId Start(int intervalMs, bool oneShot, std::function<void()> onTick) override;
    void Stop(TimerId id) override;
    // Runs after every timer callback (the views refresh from the models).
    std::function<void()> afterTick;

    class Tick;  // one running wxTimer

  private:
    std::map<TimerId, std::unique_ptr<Tick>> running_;
    std::vector<std::unique_ptr<Tick>> stopped_;  // deleted later: Stop may run inside Notify
    TimerId lastId_ = 0;
};

// Ends the process at once; pumping runs the registered refresh hooks (so
// views show what the models changed) and then lets wx process its events.
class WxProgramService : public ProgramService {
  public:
    [[noreturn]] void EndProgram(int code) override;
    void ProcessPendingEvents() override;
    // Adds a hook that runs before every pump; returns its number for RemoveHook.
    int AddHook(std::function<void()> hook);
    // Removes a hook added earlier.
    void RemoveHook(int id);
    // Runs every hook now (what a pump does first).
    void RunHooks();

  private:
    std::map<int, std::function<void()>> hooks_;
    int lastHook_ = 0;
    bool inHooks_ = false;
};

// All wx services, registered in one registry.
struct WxServices {
    WxServices();
    WxMessageService messages;      // message boxes
    WxFileDialogService files;      // open and save dialogs
    WxFolderPickerService folders;  // folder picker
    WxShellOpenService shell;       // shell open
    WxTimerService timers;          // timers
    WxProgramService program;       // ending the program, pumping events
    Services services;              // registry holding the services above
};

}  // namespace vm::platform::wx
