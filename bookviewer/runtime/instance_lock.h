#pragma once
// One running viewer per book instance. The first viewer of a book takes an
// exclusive lock on a lock file and listens on a local socket, both in the
// user's runtime folder ($XDG_RUNTIME_DIR, or a private folder in the
// temporary area when that is not set). A second start of the same book finds
// the lock taken, sends an activation request over the socket and ends; the
// first viewer polls the socket and brings its window to the front.

#include <string>
#include <vector>

namespace bv::viewer {

// The user's runtime folder for lock files and sockets: $XDG_RUNTIME_DIR when
// it is a private folder of this user, else <temporary area>/bookviewer-<uid>-run.
// "" when neither can be used (a folder of that name that is a link or belongs to
// someone else is never used); *why then says so. *created is set when the
// fallback folder is used (it is removed again when the lock goes).
std::string RuntimeFolder(bool* created = nullptr, std::string* why = nullptr);

// The file-name stem used for an instance name: a readable part and a hash of all its bytes.
std::string InstanceKey(const std::string& instanceName);

// The single-instance lock of one book instance.
class InstanceLock {
  public:
    // What Acquire found.
    enum class Result {
        Acquired,        // this is the first viewer of the book
        AlreadyRunning,  // another viewer holds the lock (it was asked to come to the front)
        Failed           // no lock could be made (Error() says why; the viewer does not start)
    };

    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Releases the lock and removes the lock file and the socket.
    ~InstanceLock();

    // Takes the lock for instanceName in folder ("" = RuntimeFolder()). When
    // another viewer holds it, sends it an activation request first, carrying
    // message (one line, at most kMaxMessage bytes; "" for none).
    Result Acquire(const std::string& instanceName, const std::string& folder = std::string(),
                   const std::string& message = std::string());
    // Number of activation requests that arrived since the last call (never
    // blocks); the messages they carried are appended to messages when given.
    int PollActivation(std::vector<std::string>* messages = nullptr);
    // Why Acquire failed ("" otherwise).
    const std::string& Error() const { return error_; }
    // The lock file's path ("" before Acquire).
    const std::string& LockPath() const { return lockPath_; }

    // Sends an activation request (with an optional one-line message) to the
    // viewer listening at socketPath.
    static bool RequestActivation(const std::string& socketPath,
                                  const std::string& message = std::string());
    // The longest message an activation request carries.
    static constexpr std::size_t kMaxMessage = 2048;

  private:
    void Release();

    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string lockPath_;
    std::string socketPath_;
    std::string createdFolder_;
    std::string error_;
};

}  // namespace bv::viewer
