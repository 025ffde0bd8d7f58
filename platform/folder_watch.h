#pragma once
// Tells what changed in one folder since the last look, without blocking:
// the names of the entries written, created, deleted, moved in or out or
// whose attributes changed. Built on the kernel's file change notification;
// when the notifications cannot be trusted (the queue overflowed, the folder
// itself went away or was replaced, the folder sits on a file system whose
// changes made by other machines are not reported) the watch says so and
// the caller treats everything as changed.

#include <string>
#include <vector>

namespace vm::platform {

class FolderWatch {
  public:
    // What one look at the folder found.
    struct Changes {
        bool everything = false;         // anything may have changed: forget all
        std::vector<std::string> names;  // entries named by a change (when not everything)
    };

    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts watching folder (ending an earlier watch). False when it cannot
    // be watched (no such folder, no watch available, an unreliable file
    // system); then Watching() is false and nothing can be kept.
    bool Start(const std::string& folder);
    // Ends the watch.
    void Stop();
    // True while a watch is in place.
    bool Watching() const { return fd_ >= 0; }
    // The changes since Start or the last Take, read without waiting. When
    // the watch is lost (overflow, the folder deleted, moved or replaced at
    // its path), reports everything and stops; the caller may Start again.
    Changes Take();

  private:
    std::string folder_;
    int fd_ = -1;
    unsigned long long dev_ = 0, ino_ = 0;  // the watched folder's identity
};

}  // namespace vm::platform
