/*
 * Keeps one viewer per book instance by holding an exclusive flock on a lock file and listening on
 * a Unix socket beside it, both named from InstanceKey inside RuntimeFolder or a given folder.
 * Acquire releases any earlier lock, tries the lock up to three times, and sends an activation
 * request through RequestActivation whenever the lock is busy. Once it holds the lock it binds a
 * non-blocking listening socket. PollActivation then drains any pending requests without waiting.
 * Release undoes all of this in a fixed order, and both the destructor and Acquire call it.
 */
#include "bookviewer/runtime/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bookviewer/runtime/extraction.h"

namespace bv::viewer {

namespace {

// The fixed first line of every activation request. PollActivation counts a connection only when
// its bytes begin with it, and RequestActivation always sends it before any message.
constexpr const char kActivate[] = "activate\n";

// Copies path together with its terminating NUL into the address. It returns false when path and
// NUL would not fit in sun_path, so an overlong folder makes the socket step fail instead of using
// a cut name.
bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::string RuntimeFolder(bool* created, std::string* why) {
    if (created != nullptr) *created = false;
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    // XDG_RUNTIME_DIR is used only when it is absolute and CheckPrivateFolder reports no problem;
    // any other value falls through to the per-user folder under TemporaryArea.
    if (x != nullptr && x[0] == '/' && CheckPrivateFolder(x).empty()) return x;
    const std::string own = TemporaryArea() + "/bookviewer-" + std::to_string(::geteuid()) + "-run";
    // EEXIST is accepted so that a folder already there is reused; CheckPrivateFolder then decides
    // whether it may be used.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why != nullptr) *why = "cannot create '" + own + "': " + std::strerror(errno);
        return {};
    }
    const std::string problem = CheckPrivateFolder(own);
    if (!problem.empty()) {
        if (why != nullptr) *why = problem;
        return {};
    }
    // Reported also when an earlier viewer made it: the last one to leave removes it.
    if (created != nullptr) *created = true;
    return own;
}

std::string InstanceKey(const std::string& instanceName) {
    // FNV-1a 64-bit hash over every byte of the name, so two names that SafeFolderName maps to the
    // same readable part still get different keys.
    std::uint64_t h = 1469598103934665603ULL;
    for (const char c : instanceName) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    std::string readable = SafeFolderName(instanceName);
    for (char& c : readable)
        if (c == ' ') c = '_';
    // The readable part is cut to 32 bytes while the hash always adds 16 hex digits; a 40-letter
    // name gives 32 letters, '-', then 16 digits.
    if (readable.size() > 32) readable.resize(32);
    static const char* hex = "0123456789abcdef";
    std::string tail;
    // Takes the nibbles from the highest (bits 60..63) down to the lowest, giving exactly 16
    // lowercase hex digits.
    for (int i = 60; i >= 0; i -= 4)
        tail += hex[(h >> i) & 0xF];
    return readable + "-" + tail;
}

InstanceLock::~InstanceLock() {
    Release();
}

// Each descriptor is reset to -1 and the folder name cleared after use, so a second call does
// nothing.
void InstanceLock::Release() {
    // The socket file is unlinked only when this object is listening on it, so an Acquire that
    // never bound leaves another viewer's socket alone.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) {
        // Unlink while still holding the lock, so no one can lock the old file meanwhile.
        ::unlink(lockPath_.c_str());
        ::close(lockFd_);
        lockFd_ = -1;
    }
    if (!createdFolder_.empty()) {
        ::rmdir(createdFolder_.c_str());  // fails harmlessly while other viewers use it
        createdFolder_.clear();
    }
}

bool InstanceLock::RequestActivation(const std::string& socketPath, const std::string& message) {
    sockaddr_un addr{};
    if (!FillAddress(socketPath, addr)) return false;
    // A message is appended only when it is non-empty, at most kMaxMessage bytes and free of
    // newlines; otherwise only the activation line is sent and the receiver gets no message.
    std::string request = kActivate;
    if (!message.empty() && message.size() <= kMaxMessage &&
        message.find('\n') == std::string::npos)
        request += message + "\n";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A failed connect, for example to a socket file nobody listens on, makes the result false,
    // which Acquire reads as a holder that did not answer.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    std::size_t sent = 0;
    while (ok && sent < request.size()) {
        // MSG_NOSIGNAL keeps a peer that closes early from raising SIGPIPE; partial sends continue
        // until the whole request is written or a send fails.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            ok = false;
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

InstanceLock::Result InstanceLock::Acquire(const std::string& instanceName,
                                           const std::string& folder, const std::string& message) {
    // Drops any lock this object held before, so one object can be reused for another Acquire.
    Release();
    error_.clear();
    bool created = false;
    std::string why;
    const std::string dir = folder.empty() ? RuntimeFolder(&created, &why) : folder;
    if (dir.empty()) {
        error_ = "no private runtime folder for the instance lock" + (why.empty() ? "" : ": " + why);
        return Result::Failed;
    }
    // Only a fallback folder reported by RuntimeFolder is remembered for removal; a folder passed
    // by the caller is never removed.
    if (created) createdFolder_ = dir;
    const std::string stem = dir + "/bookviewer-" + InstanceKey(instanceName);
    lockPath_ = stem + ".lock";
    socketPath_ = stem + ".sock";

    // A viewer that is just ending may hold the lock for a moment with its
    // socket already gone: try a few times before giving up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link at the lock path; a missing file is created with mode
        // 0600.
        const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error_ = "cannot open '" + lockPath_ + "': " + std::strerror(errno);
            return Result::Failed;
        }
        // Non-blocking exclusive lock: success means no other open description of this file holds
        // it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The file may have been unlinked by its last holder between open and flock.
            struct stat a {
            }, b{};
            // If the inode or device of the locked descriptor differs from the file now at
            // lockPath_, the lock is on an unlinked file, so the loop opens the path again.
            if (::fstat(fd, &a) != 0 || ::stat(lockPath_.c_str(), &b) != 0 ||
                a.st_ino != b.st_ino || a.st_dev != b.st_dev) {
                ::close(fd);
                continue;
            }
            lockFd_ = fd;
            break;
        }
        ::close(fd);
        // Lock busy: a holder that accepts the request ends this start as AlreadyRunning;
        // otherwise wait 100 ms before the next of at most three attempts.
        if (RequestActivation(socketPath_, message)) return Result::AlreadyRunning;
        ::usleep(100000);
    }
    if (lockFd_ < 0) {
        // Still held by someone who does not answer: stay out of its way.
        return Result::AlreadyRunning;
    }

    ::unlink(socketPath_.c_str());  // left over from a viewer that crashed
    sockaddr_un addr{};
    // Non-blocking, so the accept4 loop in PollActivation returns as soon as nothing is pending.
    const int lfd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A failure here still returns Acquired because the lock is held; requests simply cannot
    // arrive, and error_ records why.
    if (lfd >= 0 && FillAddress(socketPath_, addr) &&
        ::bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::listen(lfd, 4) == 0) {
        listenFd_ = lfd;
    } else if (lfd >= 0) {
        ::close(lfd);
        error_ = "cannot listen on '" + socketPath_ + "'";  // the lock still holds
    }
    return Result::Acquired;
}

int InstanceLock::PollActivation(std::vector<std::string>* messages) {
    if (listenFd_ < 0) return 0;
    int count = 0;
    // Length of the activation line without the NUL that ends kActivate.
    const std::size_t head = sizeof kActivate - 1;
    while (true) {
        // Accepts until accept4 fails, which on this non-blocking socket happens once no
        // connection is waiting.
        const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) break;
        // A 200 ms receive time-out bounds how long one silent client can hold up the poll.
        timeval tv{0, 200000};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // The request up to its end, a time-out or the size limit.
        std::string got;
        char buf[512];
        // Reading stops once more than head + kMaxMessage + 1 bytes are in, enough for the
        // activation line, the longest message and its newline.
        while (got.size() <= head + kMaxMessage + 1) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        ::close(c);
        // A connection without the activation line is ignored and not counted.
        if (got.size() < head || got.compare(0, head, kActivate) != 0) continue;
        ++count;
        // A message is kept only when it ends in a newline, is non-empty and is at most
        // kMaxMessage bytes; otherwise the request still counts but carries nothing.
        const std::size_t end = got.find('\n', head);
        if (messages != nullptr && end != std::string::npos && end > head &&
            end - head <= kMaxMessage)
            messages->push_back(got.substr(head, end - head));
    }
    return count;
}

}  // namespace bv::viewer
