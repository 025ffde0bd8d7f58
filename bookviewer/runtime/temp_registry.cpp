/*
 * Keeps the set of files and the ordered list of folders the viewer wrote, behind one mutex so
 * that pages written on other threads can record their paths. CleanUp works in a fixed order: it
 * takes and runs the stop-writers hook, returns to the directory recorded at construction, runs
 * the before-delete hook, then unlinks the files and removes the folders newest first. Only
 * failures other than a missing entry are counted.
 */
#include "bookviewer/runtime/temp_registry.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace bv::viewer {

TempRegistry::TempRegistry() {
    // A current directory longer than the buffer makes getcwd fail, which leaves recordedDir_
    // empty, and CleanUp then skips the chdir.
    char buf[1001];
    if (::getcwd(buf, sizeof buf) != nullptr) recordedDir_ = buf;
}

void TempRegistry::AddFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!path.empty()) files_.insert(path);
}

void TempRegistry::AddFolder(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The linear search keeps each folder once, at its first position, so the reverse walk in
    // CleanUp still follows the order of creation.
    if (std::find(folders_.begin(), folders_.end(), path) == folders_.end())
        folders_.push_back(path);
}

void TempRegistry::RemoveFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
}

int TempRegistry::CleanUp() {
    std::function<void()> stop;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The hook is taken and cleared under the lock, so a second CleanUp does not stop the
        // writers again.
        stop = std::move(stopWriters_);
        stopWriters_ = nullptr;
    }
    if (stop) stop();  // outside the lock: the writer records its last files
    int failures = 0;
    if (!recordedDir_.empty() && ::chdir(recordedDir_.c_str()) != 0) {
        // The old current directory is gone; relative paths are not used here.
    }
    if (beforeDelete_) {
        auto hook = std::move(beforeDelete_);
        beforeDelete_ = nullptr;
        hook();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& f : files_) {
        // A file that is already gone (ENOENT) does not count as a failure.
        if (::unlink(f.c_str()) != 0 && errno != ENOENT) ++failures;
    }
    files_.clear();
    // Walking newest first removes nested folders before their parents; a folder that is still not
    // empty makes rmdir fail and is counted.
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
        if (::rmdir(it->c_str()) != 0 && errno != ENOENT) ++failures;
    }
    folders_.clear();
    return failures;
}

TempRegistry& TheTempRegistry() {
    static TempRegistry registry;
    return registry;
}

}  // namespace bv::viewer
