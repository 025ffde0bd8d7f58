#include "common/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace vm::fileio {

std::string ErrnoText(int e) {
    return std::strerror(e);
}

std::optional<std::string> ReadFile(const std::string& path, int* error) {
    auto fail = [&](int e) -> std::optional<std::string> {
        if (error) *error = e;
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(e);
    }
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return fail(e);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {

SyncFunction gSync = ::fsync;
SyncFunction gSyncAll = ::syncfs;

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write '" + ShortForMessage(path) + "': " + reason;
}

// Syncs fd; 0 or the errno value. EINVAL means the file cannot be synced
// at all (a file system without sync), which is not a failure.
int Sync(int fd) {
    while (gSync(fd) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL ? 0 : errno;
    }
    return 0;
}

std::filesystem::path FolderOf(const std::string& path) {
    const std::filesystem::path target(path);
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// Syncs a folder, so that the renames in it survive a crash; 0 or the errno value.
int SyncFolder(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int e = Sync(fd);
    ::close(fd);
    return e;
}

// Syncs everything written to the file system that holds the folder fd: one
// wait for many files. 0 or the errno value; ENOSYS when it cannot be done.
int SyncAll(int fd) {
    while (gSyncAll(fd) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL ? ENOSYS : errno;
    }
    return 0;
}

// Creates a new temporary file beside path; sets *tmp to its name, *fd to
// the open file and *mode to the permission bits the target should get.
// "" or what failed (then no temporary file is left).
std::string OpenTemporary(const std::string& path, std::string* tmp, int* fd, mode_t* mode) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = FolderOf(path);
    *mode = 0666;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "'" + ShortForMessage(path) + "' is a folder";
        *mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        *mode = 0666 & ~mask;
    }
    // The temporary name is cut short, so a name the folder cannot hold
    // would only fail at the rename: refuse it before writing anything.
    const long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (target.filename().string().size() > static_cast<std::size_t>(nameMax > 0 ? nameMax : 255))
        return CannotWrite(path, ErrnoText(ENAMETOOLONG));
    static std::mt19937_64 gen{std::random_device{}()};
    *fd = -1;
    for (int attempt = 0; attempt < 20 && *fd < 0; ++attempt) {
        *tmp = (dir / ("." + target.filename().string().substr(0, 100) + ".tmp" +
                       std::to_string(gen() % 1000000000ULL)))
                   .string();
        *fd = ::open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (*fd < 0 && errno != EEXIST) break;
    }
    if (*fd < 0) return CannotWrite(path, ErrnoText(errno));
    return {};
}

// Writes all of bytes to fd; 0 or the errno value.
int WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Starts writing fd's data to disk without waiting for it, so that the one
// sync of a batch finds little left to wait for. Only a hint: failures are
// found by that sync.
void StartWriteback(int fd) {
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// Gives the finished temporary file its mode, syncs it when `sync` and
// closes it; "" or what failed (then the temporary file is removed).
std::string CloseTemporary(const std::string& path, const std::string& tmp, int fd, mode_t mode,
                           bool sync) {
    // A permission that cannot be kept is not worth losing the text over.
    (void)::fchmod(fd, mode);
    if (!sync) StartWriteback(fd);
    // Data the disk did not take (an I/O error, a full thin-provisioned
    // volume) shows only here: such a file must not replace the old one.
    if (sync)
        if (const int e = Sync(fd)) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return CannotWrite(path, ErrnoText(e) + " (while saving it to disk)");
        }
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return CannotWrite(path, ErrnoText(e));
    }
    return {};
}

// Writes bytes into a new temporary file beside path (synced when `sync`)
// and sets *tmp to its name; "" or what failed (then no temporary file is left).
std::string WriteTemporary(const std::string& path, std::string_view bytes, std::string* tmp,
                           bool sync = true) {
    int fd = -1;
    mode_t mode = 0;
    if (std::string error = OpenTemporary(path, tmp, &fd, &mode); !error.empty()) return error;
    if (const int e = WriteAll(fd, bytes)) {
        ::close(fd);
        ::unlink(tmp->c_str());
        return CannotWrite(path, ErrnoText(e));
    }
    return CloseTemporary(path, *tmp, fd, mode, sync);
}

}  // namespace

std::string ShortForMessage(std::string_view value, std::size_t max) {
    if (value.size() <= max) return std::string(value);
    const std::size_t head = max * 2 / 3, tail = max - head;
    // Cut on character boundaries: never inside a UTF-8 sequence.
    std::size_t h = head;
    while (h > 0 && (static_cast<unsigned char>(value[h]) & 0xC0) == 0x80)
        --h;
    std::size_t t = value.size() - tail;
    while (t < value.size() && (static_cast<unsigned char>(value[t]) & 0xC0) == 0x80)
        ++t;
    return std::string(value.substr(0, h)) + "... (" + std::to_string(t - h) +
           " bytes left out) ..." + std::string(value.substr(t));
}

SyncFunction SetSyncFunction(SyncFunction sync) {
    const SyncFunction old = gSync;
    const bool reset = !sync || sync == &::fsync;
    gSync = reset ? &::fsync : sync;
    gSyncAll = reset ? &::syncfs : sync;
    return old;
}

std::string WriteFileAtomic(const std::string& path, std::string_view bytes) {
    std::string tmp;
    if (std::string error = WriteTemporary(path, bytes, &tmp); !error.empty()) return error;
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return CannotWrite(path, ErrnoText(e));
    }
    if (const int e = SyncFolder(FolderOf(path)))
        return CannotWrite(path, ErrnoText(e) + " (while saving its folder to disk)");
    return {};
}

FileBatch::~FileBatch() {
    Abandon();
}

void FileBatch::Keep(std::string tmp, const std::string& path) {
    const auto [it, added] = index_.try_emplace(path, pending_.size());
    if (added) {
        pending_.push_back({std::move(tmp), path});
        return;
    }
    // The path was added before: its newer bytes take the place of the older.
    ::unlink(pending_[it->second].tmp.c_str());
    pending_[it->second].tmp = std::move(tmp);
}

std::string FileBatch::Add(const std::string& path, std::string_view bytes) {
    std::string tmp;
    // Synced all together at Commit.
    std::string error = WriteTemporary(path, bytes, &tmp, false);
    if (error.empty()) Keep(std::move(tmp), path);
    return error;
}

namespace {
// Bytes gathered before one write to the file between Begin and End.
constexpr std::size_t kStreamBuffer = 1 << 18;
}  // namespace

std::string FileBatch::Begin(const std::string& path) {
    if (openFd_ >= 0) return CannotWrite(path, "another file of the batch is still open");
    mode_t mode = 0;
    std::string tmp;
    int fd = -1;
    if (std::string error = OpenTemporary(path, &tmp, &fd, &mode); !error.empty()) return error;
    // The mode is given now: End has no other use for it.
    (void)::fchmod(fd, mode);
    openFd_ = fd;
    openTmp_ = std::move(tmp);
    openPath_ = path;
    buffer_.clear();
    return {};
}

std::string FileBatch::Append(std::string_view bytes) {
    if (openFd_ < 0) return CannotWrite(openPath_, "the file was not begun");
    if (buffer_.size() + bytes.size() < kStreamBuffer) {
        buffer_ += bytes;
        return {};
    }
    int e = WriteAll(openFd_, buffer_);
    buffer_.clear();
    if (!e) e = WriteAll(openFd_, bytes);
    if (!e) {
        StartWriteback(openFd_);
        return {};
    }
    ::close(openFd_);
    ::unlink(openTmp_.c_str());
    openFd_ = -1;
    return CannotWrite(openPath_, ErrnoText(e));
}

std::string FileBatch::End() {
    if (openFd_ < 0) return CannotWrite(openPath_, "the file was not begun");
    const int fd = openFd_;
    openFd_ = -1;
    const int e = WriteAll(fd, buffer_);
    buffer_.clear();
    buffer_.shrink_to_fit();
    if (!e) StartWriteback(fd);
    if (e) {
        ::close(fd);
        ::unlink(openTmp_.c_str());
        return CannotWrite(openPath_, ErrnoText(e));
    }
    if (::close(fd) != 0) {
        const int c = errno;
        ::unlink(openTmp_.c_str());
        return CannotWrite(openPath_, ErrnoText(c));
    }
    Keep(std::move(openTmp_), openPath_);
    return {};
}

std::string FileBatch::TemporaryOf(const std::string& path) const {
    const auto it = index_.find(path);
    return it == index_.end() ? std::string() : pending_[it->second].tmp;
}

std::string FileBatch::Commit() {
    std::vector<std::filesystem::path> folders;
    for (const Pending& p : pending_) {
        const auto dir = FolderOf(p.path);
        if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(dir);
    }
    // The data of every file reaches the disk before any old file is
    // replaced: one sync of the file system, or one per file where that
    // cannot be done. A failure leaves every old file as it was.
    // A single file is synced by itself: a sync of the whole file system
    // would also wait for everything else written to it.
    const bool oneFile = pending_.size() == 1;
    for (const auto& dir : folders) {
        const int fd = oneFile ? -1 : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int e = oneFile ? ENOSYS : fd < 0 ? errno : SyncAll(fd);
        if (fd >= 0) ::close(fd);
        std::string failed;
        for (const Pending& p : pending_) {
            if (FolderOf(p.path) != dir) continue;
            if (failed.empty()) failed = p.path;
            if (e != ENOSYS) break;
            const int f = ::open(p.tmp.c_str(), O_RDONLY | O_CLOEXEC);
            e = f < 0 ? errno : Sync(f);
            if (f >= 0) ::close(f);
            failed = p.path;
            if (e) break;
            e = ENOSYS;
        }
        if (e && e != ENOSYS) {
            Abandon();
            return CannotWrite(failed, ErrnoText(e) + " (while saving it to disk)");
        }
    }
    if (!journal_.empty() && !pending_.empty())
        if (std::string error = WriteJournal(); !error.empty()) {
            Abandon();
            return error;
        }
    std::string error;
    std::size_t done = 0;
    for (; done < pending_.size(); ++done) {
        const Pending& p = pending_[done];
        if (::rename(p.tmp.c_str(), p.path.c_str()) != 0) {
            error = CannotWrite(p.path, ErrnoText(errno)) + " (" + std::to_string(done) + " of " +
                    std::to_string(pending_.size()) + " files were replaced)";
            break;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
    Abandon();
    for (const auto& dir : folders)
        if (const int e = SyncFolder(dir); e && error.empty())
            error = CannotWrite(dir.string(), ErrnoText(e) + " (while saving the folder to disk)");
    // Every rename is done (or one failed and the rest never will be: the
    // temporary files are gone), so nothing is left for the journal to finish.
    if (!journal_.empty()) ::unlink(journal_.c_str());
    return error;
}

namespace {
// The journal: "tmp NUL target NUL" for every rename, then the end mark.
constexpr std::string_view kJournalEnd{"end\0", 4};
}  // namespace

std::string FileBatch::WriteJournal() const {
    std::string text;
    for (const Pending& p : pending_) {
        text += p.tmp;
        text += '\0';
        text += p.path;
        text += '\0';
    }
    text += kJournalEnd;
    const int fd = ::open(journal_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return CannotWrite(journal_, ErrnoText(errno));
    int e = WriteAll(fd, text);
    if (!e) e = Sync(fd);
    if (::close(fd) != 0 && !e) e = errno;
    if (!e) e = SyncFolder(FolderOf(journal_));
    if (e) {
        ::unlink(journal_.c_str());
        return CannotWrite(journal_, ErrnoText(e) + " (while saving it to disk)");
    }
    return {};
}

std::string FinishInterruptedCommit(const std::string& path) {
    int readError = 0;
    const std::optional<std::string> text = ReadFile(path, &readError);
    if (!text) return readError == ENOENT ? std::string() : CannotWrite(path, ErrnoText(readError));
    std::string error;
    if (text->ends_with(kJournalEnd)) {
        std::vector<std::filesystem::path> folders;
        std::size_t at = 0;
        const std::size_t end = text->size() - kJournalEnd.size();
        while (at < end) {
            const std::size_t a = text->find('\0', at);
            const std::size_t b = a == std::string::npos ? a : text->find('\0', a + 1);
            if (b == std::string::npos || b > end) break;
            const std::string tmp = text->substr(at, a - at), target = text->substr(a + 1, b - a - 1);
            at = b + 1;
            struct stat st {};
            // Gone: renamed before the commit was cut short.
            if (::lstat(tmp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (::rename(tmp.c_str(), target.c_str()) != 0 && error.empty())
                error = CannotWrite(target, ErrnoText(errno));
            const auto dir = FolderOf(target);
            if (std::find(folders.begin(), folders.end(), dir) == folders.end())
                folders.push_back(dir);
        }
        for (const auto& dir : folders)
            if (const int e = SyncFolder(dir); e && error.empty())
                error = CannotWrite(dir.string(), ErrnoText(e) + " (while saving the folder to disk)");
    }
    // A journal cut short was written before any rename: nothing to finish.
    if (error.empty()) ::unlink(path.c_str());
    return error;
}

void FileBatch::Abandon() {
    if (openFd_ >= 0) {
        ::close(openFd_);
        ::unlink(openTmp_.c_str());
        openFd_ = -1;
    }
    for (const Pending& p : pending_)
        ::unlink(p.tmp.c_str());
    pending_.clear();
    index_.clear();
}

std::size_t RemoveLeftoverTemporaries(const std::string& folder,
                                      const std::function<bool(std::string_view)>& belongs) {
    namespace fs = std::filesystem;
    std::vector<fs::path> leftovers;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 6 || name[0] != '.') continue;
        const std::size_t mark = name.rfind(".tmp");
        if (mark == std::string::npos || mark < 2 || mark + 4 == name.size()) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark + 4), name.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code ec2;
        if (!it->is_regular_file(ec2) || it->is_symlink(ec2)) continue;
        if (belongs(std::string_view(name).substr(1, mark - 1))) leftovers.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const auto& p : leftovers)
        if (::unlink(p.c_str()) == 0) ++removed;
    return removed;
}

std::size_t RemoveLeftoverTemporariesOf(const std::string& path) {
    // A temporary file's name carries at most 100 bytes of its target's name.
    const std::string name = std::filesystem::path(path).filename().string().substr(0, 100);
    if (name.empty()) return 0;
    return RemoveLeftoverTemporaries(FolderOf(path).string(),
                                     [&name](std::string_view target) { return target == name; });
}

}  // namespace vm::fileio
