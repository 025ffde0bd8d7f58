#pragma once
// The viewer's record of everything it wrote to disk: the files of the
// extraction folder, the generated pages and the folders it created. At exit
// CleanUp removes the recorded files, then the recorded folders in reverse
// order of creation, so the viewer leaves nothing behind. Only what was
// recorded is ever deleted.

#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace bv::viewer {

// Files and folders written by the viewer, removed again at exit. Files and
// folders may be recorded from any thread (the pages written in the
// background); CleanUp first stops that writing.
class TempRegistry {
  public:
    // Remembers the current directory (up to 1000 characters) for CleanUp.
    TempRegistry();

    // Records a file for deletion at exit (recording it twice keeps one entry).
    void AddFile(const std::string& path);
    // Records a folder created by the viewer; folders are removed in reverse order.
    void AddFolder(const std::string& path);
    // Forgets a file again (it was deleted by its owner already).
    void RemoveFile(const std::string& path);
    // Runs before the files are deleted (the plug-in host unloads its libraries here).
    void SetBeforeDelete(std::function<void()> hook) { beforeDelete_ = std::move(hook); }
    // Runs first in CleanUp: stops whatever still writes files that would be
    // recorded (the background page writer), so nothing is written after.
    void SetStopWriters(std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        stopWriters_ = std::move(hook);
    }

    // Makes the recorded directory current, deletes every recorded file, then
    // removes the recorded folders newest first (a folder that is not empty
    // stays). Returns the number of entries that could not be removed.
    int CleanUp();

    // The directory that was current when the registry was made.
    const std::string& RecordedDirectory() const { return recordedDir_; }
    // The recorded folders in order of creation.
    const std::vector<std::string>& Folders() const { return folders_; }
    // Whether path is recorded as a file.
    bool HasFile(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_.count(path) != 0;
    }
    // Number of recorded files.
    std::size_t FileCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_.size();
    }

  private:
    std::string recordedDir_;
    std::vector<std::string> folders_;
    std::unordered_set<std::string> files_{17};
    std::function<void()> beforeDelete_;
    std::function<void()> stopWriters_;
    mutable std::mutex mutex_;
};

// The process-wide registry, created on first use and living until exit.
TempRegistry& TheTempRegistry();

}  // namespace bv::viewer
