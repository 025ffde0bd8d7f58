#include "common/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// Sets *mode to the permission bits a new file at path should get (those of
// the file there, else the default ones); "" or why path cannot be written
// through a temporary file beside it.
std::string TargetMode(const std::string& path, mode_t* mode) {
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
    return {};
}

// Creates a new temporary file beside path; sets *tmp to its name, *fd to
// the open file and *mode to the permission bits the target should get.
// "" or what failed (then no temporary file is left).
std::string OpenTemporary(const std::string& path, std::string* tmp, int* fd, mode_t* mode) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = FolderOf(path);
    if (std::string error = TargetMode(path, mode); !error.empty()) return error;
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

namespace {
// Bytes gathered before one write to the file between Begin and End.
constexpr std::size_t kStreamBuffer = 1 << 18;
// Bytes of the list of renames held before they go to the list file.
constexpr std::size_t kListBuffer = 1 << 16;
// The list: "tmp NUL target NUL" for every rename, then the end mark.
constexpr std::string_view kJournalEnd{"end\0", 4};

// A temporary file's name carries at most this many bytes of its target's name.
constexpr std::size_t kNameInTemporary = 100;

// Digits of a hash of name, which tell apart long names whose first
// kNameInTemporary bytes are the same.
std::string NameHashDigits(std::string_view name) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return std::to_string(h % 10000000000ULL);
}

// Calls fn(tmp, target) for each whole entry in text[0, end); returns how
// many bytes it used (the start of an entry cut short), or npos when fn
// asked to stop.
std::size_t ParseEntries(std::string_view text,
                         const std::function<bool(const std::string&, const std::string&)>& fn) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t a = text.find('\0', at);
        const std::size_t b = a == std::string_view::npos ? a : text.find('\0', a + 1);
        if (b == std::string_view::npos) break;
        if (!fn(std::string(text.substr(at, a - at)), std::string(text.substr(a + 1, b - a - 1))))
            return std::string_view::npos;
        at = b + 1;
    }
    return at;
}

// Reads the entries of the list in fd's bytes [0, end) in pieces; "" or the
// errno text of a failed read.
std::string ReadEntries(int fd, off_t end,
                        const std::function<bool(const std::string&, const std::string&)>& fn) {
    std::string carry;
    std::vector<char> buf(kListBuffer);
    off_t offset = 0;
    while (offset < end) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(end - offset, static_cast<off_t>(buf.size())));
        const ssize_t n = ::pread(fd, buf.data(), want, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrnoText(errno);
        }
        if (n == 0) break;
        offset += n;
        carry.append(buf.data(), static_cast<std::size_t>(n));
        const std::size_t used = ParseEntries(carry, fn);
        if (used == std::string_view::npos) return {};
        carry.erase(0, used);
    }
    return {};
}

// Adds dir to folders unless it is there.
void NoteFolder(std::vector<std::string>& folders, std::string dir) {
    if (!folders.empty() && folders.back() == dir) return;
    if (std::find(folders.begin(), folders.end(), dir) == folders.end())
        folders.push_back(std::move(dir));
}
}  // namespace

FileBatch::FileBatch() {
    static std::mt19937_64 gen{std::random_device{}()};
    // Eighteen digits: no other batch, now or left from an earlier run, draws the same.
    token_ = std::to_string(100000000000000000ULL + gen() % 900000000000000000ULL);
}

FileBatch::~FileBatch() {
    Abandon();
}

std::string FileBatch::SlotOf(const std::string& path) const {
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    std::string slot = "." + name.substr(0, kNameInTemporary) + ".tmp" + token_;
    if (name.size() > kNameInTemporary) slot += NameHashDigits(name);
    return (FolderOf(path) / slot).string();
}

std::string FileBatch::OpenSlot(const std::string& path, std::string* slot, std::string* file,
                                int* fd, bool* replacing) {
    mode_t mode = 0;
    if (std::string error = TargetMode(path, &mode); !error.empty()) return error;
    *slot = SlotOf(path);
    *replacing = false;
    *fd = ::open(slot->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (*fd >= 0) {
        *file = *slot;
    } else {
        if (errno != EEXIST) return CannotWrite(path, ErrnoText(errno));
        // Added before: the new bytes go to a file of their own that takes
        // the slot's place once written, so a failure keeps the earlier ones.
        *replacing = true;
        if (std::string error = OpenTemporary(path, file, fd, &mode); !error.empty()) return error;
    }
    // A permission that cannot be kept is not worth losing the text over.
    (void)::fchmod(*fd, mode);
    return {};
}

std::string FileBatch::Keep(const std::string& slot, const std::string& file, bool replacing,
                            const std::string& path) {
    if (replacing) {
        if (::rename(file.c_str(), slot.c_str()) != 0) {
            const int e = errno;
            ::unlink(file.c_str());
            return CannotWrite(path, ErrnoText(e));
        }
        return {};
    }
    if (std::string error = AppendToList(slot, path); !error.empty()) {
        ::unlink(slot.c_str());
        return error;
    }
    NoteFolder(folders_, FolderOf(path).string());
    return {};
}

std::string FileBatch::Add(const std::string& path, std::string_view bytes) {
    std::string slot, file;
    int fd = -1;
    bool replacing = false;
    if (std::string error = OpenSlot(path, &slot, &file, &fd, &replacing); !error.empty())
        return error;
    if (const int e = WriteAll(fd, bytes)) {
        ::close(fd);
        ::unlink(file.c_str());
        return CannotWrite(path, ErrnoText(e));
    }
    // Synced all together at Commit.
    StartWriteback(fd);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(file.c_str());
        return CannotWrite(path, ErrnoText(e));
    }
    return Keep(slot, file, replacing, path);
}

std::string FileBatch::Begin(const std::string& path) {
    if (openFd_ >= 0) return CannotWrite(path, "another file of the batch is still open");
    int fd = -1;
    bool replacing = false;
    std::string slot, file;
    if (std::string error = OpenSlot(path, &slot, &file, &fd, &replacing); !error.empty())
        return error;
    openFd_ = fd;
    openReplacing_ = replacing;
    openSlot_ = std::move(slot);
    openFile_ = std::move(file);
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
    ::unlink(openFile_.c_str());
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
        ::unlink(openFile_.c_str());
        return CannotWrite(openPath_, ErrnoText(e));
    }
    if (::close(fd) != 0) {
        const int c = errno;
        ::unlink(openFile_.c_str());
        return CannotWrite(openPath_, ErrnoText(c));
    }
    return Keep(openSlot_, openFile_, openReplacing_, openPath_);
}

std::string FileBatch::TemporaryOf(const std::string& path) const {
    const std::string slot = SlotOf(path);
    // The slot of a file still being written is not waiting for Commit yet.
    if (openFd_ >= 0 && slot == openSlot_ && !openReplacing_) return {};
    struct stat st {};
    return ::lstat(slot.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? slot : std::string();
}

std::string FileBatch::AppendToList(const std::string& tmp, const std::string& path) {
    listBuffer_ += tmp;
    listBuffer_ += '\0';
    listBuffer_ += path;
    listBuffer_ += '\0';
    ++entries_;
    // With a journal the list is written as it grows, so that it is on disk
    // by the one sync of the commit; without one only what outgrows the buffer.
    if (listBuffer_.size() < kListBuffer) return {};
    if (std::string error = FlushList(true); !error.empty()) {
        // The entry is not on the list: the file is not part of the batch.
        listBuffer_.resize(listBuffer_.size() - tmp.size() - path.size() - 2);
        --entries_;
        return error;
    }
    return {};
}

std::string FileBatch::FlushList(bool open) {
    if (listBuffer_.empty()) return {};
    if (listFd_ < 0) {
        if (!open) return {};
        if (!journal_.empty()) {
            // Beside the journal, named as a temporary file of it: a build
            // killed before its commit leaves it to be removed with the others.
            listPath_ = SlotOf(journal_);
            listFd_ = ::open(listPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (listFd_ < 0) {
                listPath_.clear();
                return CannotWrite(journal_, ErrnoText(errno));
            }
        } else {
            // Unnamed, in the folder of the files: it goes when it is closed.
            const std::string dir = folders_.empty() ? std::string(".") : folders_.front();
            listFd_ = ::open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
            if (listFd_ < 0) {
                std::string name;
                mode_t mode = 0;
                if (std::string error = OpenTemporary((std::filesystem::path(dir) / "list").string(),
                                                      &name, &listFd_, &mode);
                    !error.empty())
                    return error;
                ::close(listFd_);
                listFd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
                const int e = errno;
                ::unlink(name.c_str());
                if (listFd_ < 0) return CannotWrite(name, ErrnoText(e));
            }
        }
    }
    const off_t at = ::lseek(listFd_, 0, SEEK_END);
    if (const int e = at < 0 ? errno : WriteAll(listFd_, listBuffer_)) {
        // What was written of it is cut off again, so the list stays whole entries.
        if (at >= 0) (void)::ftruncate(listFd_, at);
        return CannotWrite(listPath_.empty() ? std::string("the list of files") : listPath_,
                           ErrnoText(e));
    }
    listBuffer_.clear();
    return {};
}

std::string FileBatch::ForEachEntry(
    const std::function<bool(const std::string&, const std::string&)>& fn) {
    if (listFd_ < 0) {
        (void)ParseEntries(listBuffer_, fn);
        return {};
    }
    if (std::string error = FlushList(false); !error.empty()) return error;
    struct stat st {};
    if (::fstat(listFd_, &st) != 0) return ErrnoText(errno);
    // Once the journal is written, its end mark follows the entries.
    const bool ended = !journal_.empty() && listPath_ == journal_;
    const off_t end = st.st_size - (ended ? static_cast<off_t>(kJournalEnd.size()) : 0);
    return ReadEntries(listFd_, end, fn);
}

std::string FileBatch::WriteJournal() {
    // Everything of the list reaches its file, then the end mark.
    if (std::string error = FlushList(true); !error.empty()) return error;
    const off_t at = ::lseek(listFd_, 0, SEEK_END);
    int e = at < 0 ? errno : WriteAll(listFd_, kJournalEnd);
    if (!e) e = Sync(listFd_);
    if (!e && ::rename(listPath_.c_str(), journal_.c_str()) != 0) e = errno;
    if (!e) {
        listPath_ = journal_;
        e = SyncFolder(FolderOf(journal_));
    }
    if (e) return CannotWrite(journal_, ErrnoText(e) + " (while saving it to disk)");
    return {};
}

std::string FileBatch::Commit() {
    if (entries_ == 0) {
        DropList();
        if (!journal_.empty()) ::unlink(journal_.c_str());
        return {};
    }
    // The data of every file reaches the disk before any old file is
    // replaced: one sync of the file system, or one per file where that
    // cannot be done. A failure leaves every old file as it was.
    // A single file is synced by itself: a sync of the whole file system
    // would also wait for everything else written to it.
    const bool oneFile = entries_ == 1;
    for (const std::string& dir : folders_) {
        const int fd = oneFile ? -1 : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int e = oneFile ? ENOSYS : fd < 0 ? errno : SyncAll(fd);
        if (fd >= 0) ::close(fd);
        std::string failed;
        if (e == ENOSYS) {
            e = 0;
            std::string readError = ForEachEntry([&](const std::string& tmp, const std::string& path) {
                if (FolderOf(path).string() != dir) return true;
                const int f = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
                e = f < 0 ? errno : Sync(f);
                if (f >= 0) ::close(f);
                failed = path;
                return e == 0;
            });
            if (!readError.empty()) {
                Abandon();
                return CannotWrite(dir, readError + " (while reading back the list of files)");
            }
        } else if (e) {
            (void)ForEachEntry([&](const std::string&, const std::string& path) {
                if (FolderOf(path).string() != dir) return true;
                failed = path;
                return false;
            });
        }
        if (e) {
            Abandon();
            return CannotWrite(failed.empty() ? dir : failed,
                               ErrnoText(e) + " (while saving it to disk)");
        }
    }
    if (!journal_.empty())
        if (std::string error = WriteJournal(); !error.empty()) {
            Abandon();
            if (listPath_ == journal_) ::unlink(journal_.c_str());
            return error;
        }
    std::string error;
    std::size_t done = 0;
    const std::size_t total = entries_;
    const std::string readError = ForEachEntry([&](const std::string& tmp, const std::string& path) {
        if (!error.empty()) {
            // A rename failed: the files after it are not replaced.
            ::unlink(tmp.c_str());
            return true;
        }
        if (::rename(tmp.c_str(), path.c_str()) != 0) {
            error = CannotWrite(path, ErrnoText(errno)) + " (" + std::to_string(done) + " of " +
                    std::to_string(total) + " files were replaced)";
            ::unlink(tmp.c_str());
            return true;
        }
        ++done;
        return true;
    });
    if (!readError.empty() && error.empty())
        error = "cannot read back the list of files: " + readError + " (" + std::to_string(done) +
                " of " + std::to_string(total) + " files were replaced)";
    const std::vector<std::string> folders = std::move(folders_);
    // The list is not read again: what it names is renamed or gone (a list
    // that could not be read to its end is left to the journal).
    const bool keepJournal = !readError.empty() && !journal_.empty();
    if (listPath_ == journal_ && !journal_.empty()) listPath_.clear();
    DropList();
    for (const auto& dir : folders)
        if (const int e = SyncFolder(dir); e && error.empty())
            error = CannotWrite(dir, ErrnoText(e) + " (while saving the folder to disk)");
    // Every rename is done (or one failed and the rest never will be: the
    // temporary files are gone), so nothing is left for the journal to finish.
    if (!journal_.empty() && !keepJournal) ::unlink(journal_.c_str());
    return error;
}

void FileBatch::DropList() {
    if (listFd_ >= 0) ::close(listFd_);
    listFd_ = -1;
    if (!listPath_.empty()) ::unlink(listPath_.c_str());
    listPath_.clear();
    listBuffer_.clear();
    listBuffer_.shrink_to_fit();
    entries_ = 0;
    folders_.clear();
}

void FileBatch::Abandon() {
    if (openFd_ >= 0) {
        ::close(openFd_);
        ::unlink(openFile_.c_str());
        openFd_ = -1;
    }
    if (entries_ > 0)
        (void)ForEachEntry([](const std::string& tmp, const std::string&) {
            ::unlink(tmp.c_str());
            return true;
        });
    DropList();
}

std::string FinishInterruptedCommit(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? std::string() : CannotWrite(path, ErrnoText(errno));
    std::string error;
    struct stat st {};
    char mark[kJournalEnd.size()] = {};
    const off_t size = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    if (size < 0) error = CannotWrite(path, ErrnoText(errno));
    const bool ended =
        size >= static_cast<off_t>(kJournalEnd.size()) &&
        ::pread(fd, mark, sizeof mark, size - static_cast<off_t>(sizeof mark)) ==
            static_cast<ssize_t>(sizeof mark) &&
        std::string_view(mark, sizeof mark) == kJournalEnd;
    if (ended) {
        std::vector<std::string> folders;
        const std::string readError = ReadEntries(
            fd, size - static_cast<off_t>(kJournalEnd.size()),
            [&](const std::string& tmp, const std::string& target) {
                struct stat ts {};
                // Gone: renamed before the commit was cut short.
                if (::lstat(tmp.c_str(), &ts) != 0 || !S_ISREG(ts.st_mode)) return true;
                if (::rename(tmp.c_str(), target.c_str()) != 0 && error.empty())
                    error = CannotWrite(target, ErrnoText(errno));
                NoteFolder(folders, FolderOf(target).string());
                return true;
            });
        if (!readError.empty() && error.empty()) error = CannotWrite(path, readError);
        for (const auto& dir : folders)
            if (const int e = SyncFolder(dir); e && error.empty())
                error = CannotWrite(dir, ErrnoText(e) + " (while saving the folder to disk)");
    }
    ::close(fd);
    // A journal cut short was written before any rename: nothing to finish.
    if (error.empty()) ::unlink(path.c_str());
    return error;
}

SpoolFile::~SpoolFile() {
    if (file_) std::fclose(file_);
}

bool SpoolFile::Open() {
    if (file_ || failed_) return !failed_;
    const int fd = ::open(folder_.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    file_ = fd >= 0 ? ::fdopen(fd, "w+b") : std::tmpfile();
    if (!file_ && fd >= 0) ::close(fd);
    failed_ = !file_;
    return !failed_;
}

bool SpoolFile::PutNumber(std::uint64_t v) {
    failed_ = !Open() || std::fwrite(&v, sizeof v, 1, file_) != 1;
    return !failed_;
}

bool SpoolFile::Put(std::string_view bytes) {
    if (!PutNumber(bytes.size())) return false;
    failed_ = !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
    return !failed_;
}

bool SpoolFile::Rewind() {
    // Nothing put yet: an empty file to read.
    failed_ = !Open() || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0;
    return !failed_;
}

bool SpoolFile::GetNumber(std::uint64_t* v) {
    return !failed_ && file_ && std::fread(v, sizeof *v, 1, file_) == 1;
}

bool SpoolFile::Get(std::string* bytes) {
    std::uint64_t n = 0;
    if (!GetNumber(&n)) return false;
    bytes->resize(static_cast<std::size_t>(n));
    return n == 0 || std::fread(bytes->data(), 1, bytes->size(), file_) == bytes->size();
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
