#include "bookviewer/runtime/extraction.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bookviewer/runtime/instance_lock.h"

namespace bv::viewer {

namespace {

constexpr const char kLockSuffix[] = ".lock";

enum class Lock { Taken, Busy, Error };

// Takes an exclusive lock on the file at path (made when missing) without
// waiting. A file that its last holder unlinked between our open and our lock
// is not the lock any more: then the new file is tried.
Lock TakeLock(const std::string& path, int& fdOut) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return Lock::Error;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return errno == EWOULDBLOCK ? Lock::Busy : Lock::Error;
        }
        struct stat a {
        }, b{};
        if (::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev) {
            fdOut = fd;
            return Lock::Taken;
        }
        ::close(fd);
    }
    return Lock::Busy;
}

// Removes path and everything below it without following links.
void RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace

std::string SafeFolderName(const std::string& bookName) {
    std::string out;
    for (const char ch : bookName) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-' || c == '_';
        out += ok ? ch : '_';
        if (out.size() >= 100) break;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && out[lead] == ' ')
        ++lead;
    out.erase(0, lead);
    if (!out.empty() && out[0] == '.') out[0] = '_';
    if (out.empty()) out = "book";
    return out;
}

std::string TemporaryArea() {
    const char* t = std::getenv("TMPDIR");
    if (t != nullptr && t[0] == '/') {
        std::string s = t;
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return s;
    }
    return "/tmp";
}

std::string SafeRelativeName(const std::string& fileName) {
    if (fileName.empty() || fileName.find('\0') != std::string::npos) return {};
    std::string s = fileName;
    for (char& c : s)
        if (c == '\\') c = '/';
    if (s[0] == '/') return {};
    if (s.size() >= 2 && s[1] == ':') return {};  // a drive letter
    if (s.back() == '/') return {};
    std::string out;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        const std::string part = s.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

std::string CheckPrivateFolder(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "'" + path + "': " + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "'" + path + "' is a link, not a folder";
    if (!S_ISDIR(st.st_mode)) return "'" + path + "' is not a folder";
    if (st.st_uid != ::geteuid()) return "'" + path + "' belongs to another user";
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return "'" + path + "' is open to other users";
    return {};
}

ExtractionFolder::ExtractionFolder(std::string bookName, TempRegistry& registry,
                                   std::string temporaryArea)
    : bookName_(std::move(bookName)), registry_(registry), area_(std::move(temporaryArea)) {
    if (area_.empty()) area_ = TemporaryArea();
    while (area_.size() > 1 && area_.back() == '/')
        area_.pop_back();
}

ExtractionFolder::~ExtractionFolder() {
    // The lock file stays when the folder could not be removed: the next
    // viewer finds its lock free and removes both.
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::string ExtractionFolder::FolderName() const {
    return SafeFolderName(bookName_) + "-" + InstanceKey(instanceName_);
}

bool ExtractionFolder::LockFolder(const std::string& lockPath) {
    switch (TakeLock(lockPath, lockFd_)) {
        case Lock::Taken:
            // Removed at clean-up while still held, so no one locks the old file meanwhile.
            registry_.AddFile(lockPath);
            return true;
        case Lock::Busy:
            error_ = "the folder beside '" + lockPath + "' is in use by another viewer";
            return false;
        case Lock::Error:
            break;
    }
    error_ = "cannot lock '" + lockPath + "': " + std::strerror(errno);
    return false;
}

void ExtractionFolder::RemoveStaleFolders(const std::string& user, const std::string& own) {
    std::vector<std::string> stems;
    if (DIR* d = ::opendir(user.c_str())) {
        const std::size_t n = sizeof kLockSuffix - 1;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > n && name.compare(name.size() - n, n, kLockSuffix) == 0 &&
                name != own + kLockSuffix)
                stems.push_back(name.substr(0, name.size() - n));
        }
        ::closedir(d);
    }
    for (const std::string& stem : stems) {
        const std::string lockPath = user + "/" + stem + kLockSuffix;
        int fd = -1;
        if (TakeLock(lockPath, fd) != Lock::Taken) continue;  // its viewer still runs
        RemoveTree(user + "/" + stem);
        ::unlink(lockPath.c_str());  // while held
        ::close(fd);
    }
}

bool ExtractionFolder::MakeFolder(const std::string& path, bool mustBePrivate) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        registry_.AddFolder(path);
    } else if (errno != EEXIST) {
        error_ = "cannot create the folder '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (mustBePrivate) {
        error_ = CheckPrivateFolder(path);
        return error_.empty();
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error_ = "'" + path + "' is not a folder";
        return false;
    }
    return true;
}

std::string ExtractionFolder::UserArea() {
    if (!userTried_) {
        userTried_ = true;
        const std::string user = area_ + "/bookviewer-" + std::to_string(::geteuid());
        if (MakeFolder(user, true)) user_ = user;
    }
    return user_;
}

std::string ExtractionFolder::Path() {
    if (!tried_) {
        tried_ = true;
        const std::string user = UserArea();
        if (user.empty()) return path_;
        const std::string name = FolderName();
        if (!LockFolder(user + "/" + name + kLockSuffix)) return path_;
        // Whatever is there was left by a viewer that did not get to its
        // clean-up: start from an empty folder, so all of it is ours to remove.
        const std::string book = user + "/" + name;
        RemoveTree(book);
        RemoveStaleFolders(user, name);
        if (MakeFolder(book, true)) path_ = book + "/";
    }
    return path_;
}

std::string ExtractionFolder::PathForFile(const std::string& fileName) {
    const std::string base = Path();
    if (base.empty()) return {};
    const std::string rel = SafeRelativeName(fileName);
    if (rel.empty()) return {};
    std::string dir = base;
    std::size_t start = 0;
    for (std::size_t slash = rel.find('/'); slash != std::string::npos;
         slash = rel.find('/', start)) {
        dir += rel.substr(start, slash - start);
        if (!MakeFolder(dir, false)) return {};
        dir += '/';
        start = slash + 1;
    }
    return base + rel;
}

}  // namespace bv::viewer
