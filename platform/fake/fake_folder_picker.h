#pragma once
// Scripted fake of the folder picker.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_picker_service.h"

namespace vm::platform::fake {

// Answers from a queue (cancel when empty) and records the prompts.
class FakeFolderPickerService : public FolderPickerService {
  public:
    std::optional<std::string> PickFolder(const std::string& title,
                                          const std::string& initialDir) override {
        prompts.push_back(title);
        initialDirs.push_back(initialDir);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    // Queues the folder the user will choose next (nullopt: cancel).
    void Queue(std::optional<std::string> folder) { answers.push_back(std::move(folder)); }

    std::vector<std::string> prompts;                // the title of every picker shown
    std::vector<std::string> initialDirs;            // the initial folder of every picker
    std::deque<std::optional<std::string>> answers;  // answers still to give
};

}  // namespace vm::platform::fake
