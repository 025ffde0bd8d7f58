#pragma once
// The desktop services' fakes together (file dialogs, folder picker, shell
// open, timers), next to the message and program fakes of FakeServices.
//
//     platform::fake::FakeServices fakes;
//     platform::fake::FakeDesktopServices desktop(fakes.services);

#include "platform/fake/fake_file_dialog.h"
#include "platform/fake/fake_folder_picker.h"
#include "platform/fake/fake_shell_open.h"
#include "platform/fake/fake_timer.h"
#include "platform/services.h"

namespace vm::platform::fake {

// Holds one fake of each desktop service and registers them in `services`.
struct FakeDesktopServices {
    // Registers the fakes below in services.
    explicit FakeDesktopServices(Services& services) {
        services.Provide<FileDialogService>(files);
        services.Provide<FolderPickerService>(folders);
        services.Provide<ShellOpenService>(shell);
        services.Provide<TimerService>(timers);
    }
    FakeFileDialogService files;      // file open and save dialogs
    FakeFolderPickerService folders;  // folder picker
    FakeShellOpenService shell;       // shell open
    FakeTimerService timers;          // timers
};

}  // namespace vm::platform::fake
