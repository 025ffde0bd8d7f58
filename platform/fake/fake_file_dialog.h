#pragma once
// Scripted fake of the file dialogs: answers from a queue, records every request.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog_service.h"

namespace vm::platform::fake {

// Answers open and save dialogs from one queue (cancel when it is empty).
class FakeFileDialogService : public FileDialogService {
  public:
    std::optional<std::string> ShowOpen(const FileDialogRequest& request) override {
        opens.push_back(request);
        return Next();
    }
    std::optional<std::string> ShowSave(const FileDialogRequest& request) override {
        saves.push_back(request);
        auto r = Next();
        if (r) r = WithDefaultExtension(*r, request.defaultExt);
        return r;
    }
    // Queues the path the user will choose next.
    void QueuePath(const std::string& path) { answers.emplace_back(path); }
    // Queues a cancelled dialog.
    void QueueCancel() { answers.emplace_back(std::nullopt); }

    std::vector<FileDialogRequest> opens;            // every open dialog shown
    std::vector<FileDialogRequest> saves;            // every save dialog shown
    std::deque<std::optional<std::string>> answers;  // answers still to give

  private:
    std::optional<std::string> Next() {
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace vm::platform::fake
