#pragma once
// The common file dialog for opening and saving files.

#include <optional>
#include <string>

namespace vm::platform {

// What a file dialog shows.
struct FileDialogRequest {
    std::string title;  // the dialog's caption
    // File types as display text and pattern alternately, separated by "|":
    // "*.txt Text Files|*.txt|*.* All Files|*.*".
    std::string filter;
    std::string defaultExt;  // extension (without dot) added to a name typed without one
    std::string initialDir;  // folder shown first ("" for the dialog's own choice)
    std::string fileName;    // name proposed in the name field
};

// Asks the user for a file to open or a file name to save under.
class FileDialogService {
  public:
    virtual ~FileDialogService() = default;
    // The chosen existing file, or nothing when the user cancels.
    virtual std::optional<std::string> ShowOpen(const FileDialogRequest& request) = 0;
    // The chosen path to save under (the default extension added when the
    // name has none), or nothing when the user cancels. Never asks about
    // replacing an existing file.
    virtual std::optional<std::string> ShowSave(const FileDialogRequest& request) = 0;
};

// The name with ".ext" appended when its last path part has no extension and ext is not empty.
inline std::string WithDefaultExtension(const std::string& path, const std::string& ext) {
    if (ext.empty()) return path;
    const auto slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty() || last.find('.') != std::string::npos) return path;
    return path + "." + ext;
}

}  // namespace vm::platform
