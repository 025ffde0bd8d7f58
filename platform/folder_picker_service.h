#pragma once
// The folder picker: lets the user choose a folder.

#include <optional>
#include <string>

namespace vm::platform {

// Asks the user for a folder.
class FolderPickerService {
  public:
    virtual ~FolderPickerService() = default;
    // The chosen folder's path, or nothing when the user cancels. title is
    // the prompt shown, initialDir the folder selected first ("" for none).
    virtual std::optional<std::string> PickFolder(const std::string& title,
                                                  const std::string& initialDir) = 0;
};

}  // namespace vm::platform
