#include "platform/folder_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vm::platform {

namespace {
// Everything that can change what a file of the folder reads as, or which
// file a name finds: data written (closed or still open), entries made,
// removed or renamed, attributes (permissions decide whether it can be read).
constexpr std::uint32_t kEntryEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE |
                                       IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
// The folder itself deleted, moved, unmounted, or the watch removed.
constexpr std::uint32_t kLostEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// File systems shared with other machines, or served by a process of their
// own: changes made there do not reach this kernel's notifications.
bool ChangesGoUnreported(long type) {
    switch (static_cast<unsigned long>(type)) {
        case 0x6969UL:      // network file system
        case 0x517BUL:      // old-style Windows shares
        case 0xFF534D42UL:  // Windows shares
        case 0xFE534D42UL:  // Windows shares, version 2
        case 0x65735546UL:  // file systems in user space
        case 0x01021997UL:  // Plan 9 shares
        case 0x00C36400UL:  // distributed object stores
        case 0x5346414FUL:  // distributed file system
        case 0x73757245UL:  // distributed file system
        case 0x47504653UL:  // cluster file system
            return true;
        default:
            return false;
    }
}
}  // namespace

FolderWatch::~FolderWatch() {
    Stop();
}

bool FolderWatch::Start(const std::string& folder) {
    Stop();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    struct statfs fsInfo {};
    if (::statfs(folder.c_str(), &fsInfo) != 0 || ChangesGoUnreported(fsInfo.f_type)) return false;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    if (::inotify_add_watch(fd, folder.c_str(), kEntryEvents | IN_DELETE_SELF | IN_MOVE_SELF |
                                                    IN_ONLYDIR) < 0) {
        ::close(fd);
        return false;
    }
    // The folder may have been replaced between the stat and the watch.
    struct stat again {};
    if (::stat(folder.c_str(), &again) != 0 || again.st_dev != st.st_dev ||
        again.st_ino != st.st_ino) {
        ::close(fd);
        return false;
    }
    folder_ = folder;
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return true;
}

void FolderWatch::Stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

FolderWatch::Changes FolderWatch::Take() {
    Changes changes;
    if (fd_ < 0) {
        changes.everything = true;
        return changes;
    }
    bool lost = false;
    // The path may now lead elsewhere (the folder or one above it renamed or
    // replaced) without any event on the watched folder.
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) lost = true;

    alignas(struct inotify_event) char buffer[16384];
    while (!lost) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) {
            lost = true;
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
            if (e->mask & IN_Q_OVERFLOW) changes.everything = true;
            if (e->mask & kLostEvents) lost = true;
            if (e->len > 0 && !changes.everything) changes.names.emplace_back(e->name);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
        }
    }
    if (lost) {
        Stop();
        changes.everything = true;
    }
    if (changes.everything) changes.names.clear();
    return changes;
}

}  // namespace vm::platform
