/*
 * Gives each opened book a private folder under the user's temporary area and writes the book's
 * pages into it. ExtractionFolder::Path builds that folder once: it sets up the per-user folder,
 * takes an flock on the book folder's sibling .lock file, empties the folder, sweeps folders whose
 * locks are free, then recreates it. Every folder and file it creates is recorded with the
 * TempRegistry. PageWriter then extracts pages through BookArchive, some on the caller's thread
 * and the rest on a low-priority worker, with one mutex-guarded state per page. WaitForFile moves
 * a requested page ahead of the rest and follows its references two levels deep. SetBookName and
 * SetInstanceName must come before the first Path call.
 */
#include "bookviewer/runtime/extraction.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "bookviewer/runtime/booktext/paths.h"
#include "bookviewer/runtime/instance_lock.h"
#include "common/fileio.h"

namespace bv::viewer {

namespace {

// Appended to a book folder's path to name its lock file; its length of 5 comes from sizeof minus
// the terminator.
constexpr const char kLockSuffix[] = ".lock";

// Busy also covers the case where three attempts all found the lock file replaced under us.
enum class Lock { Taken, Busy, Error };

// Takes an exclusive lock on the file at path (made when missing) without
// waiting. A file that its last holder unlinked between our open and our lock
// is not the lock any more: then the new file is tried.
Lock TakeLock(const std::string& path, int& fdOut) {
    // Three attempts bound the retries when other viewers keep unlinking and recreating the lock
    // file; after that the result is Busy.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NOFOLLOW makes a symbolic link at the lock path fail as Error, instead of locking
        // whatever the link points at.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return Lock::Error;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            // With LOCK_NB, a lock held through another open file gives EWOULDBLOCK (Busy);
            // anything else is an Error.
            return errno == EWOULDBLOCK ? Lock::Busy : Lock::Error;
        }
        // The opened file and the file the path names now must share inode and device. If they
        // differ, or the path is gone, the lock guards a file nobody else will open.
        struct stat a {
        }, b{};
        if (::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev) {
            // The descriptor passes to the caller, whose close is what releases the lock.
            fdOut = fd;
            return Lock::Taken;
        }
        ::close(fd);
    }
    return Lock::Busy;
}

// Removes path and everything below it without following links.
void RemoveTree(const std::string& path) {
    // The error_code overload makes failures, including a missing path, silent instead of
    // throwing.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace

// Example: "My Book: Vol/2" gives "My Book_ Vol_2", and " .hidden " is trimmed to ".hidden" and
// then becomes "_hidden".
std::string SafeFolderName(const std::string& bookName) {
    std::string out;
    for (const char ch : bookName) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-' || c == '_';
        out += ok ? ch : '_';
        // The cap counts output bytes before trimming, so the result can end up shorter than 100.
        if (out.size() >= 100) break;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && out[lead] == ' ')
        ++lead;
    out.erase(0, lead);
    // Only the first byte is changed: "." becomes "_" and ".." becomes "_.", so neither names a
    // special folder.
    if (!out.empty() && out[0] == '.') out[0] = '_';
    if (out.empty()) out = "book";
    return out;
}

std::string TemporaryArea() {
    const char* t = std::getenv("TMPDIR");
    // An empty or relative TMPDIR is ignored.
    if (t != nullptr && t[0] == '/') {
        std::string s = t;
        // Trailing slashes are dropped but a lone "/" is kept; "/var/tmp//" gives "/var/tmp".
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return s;
    }
    return "/tmp";
}

// Example: "a\\.\\b//c.html" becomes "a/./b//c.html", whose parts a, ., b, "" and c.html give
// "a/b/c.html". A name made only of "." parts, such as "./.", yields "", which callers treat as
// unsafe.
std::string SafeRelativeName(const std::string& fileName) {
    if (fileName.empty() || fileName.find('\0') != std::string::npos) return {};
    std::string s = fileName;
    for (char& c : s)
        if (c == '\\') c = '/';
    // This check runs after the backslash conversion, so "\\x" counts as absolute too.
    if (s[0] == '/') return {};
    if (s.size() >= 2 && s[1] == ':') return {};  // a drive letter
    // A trailing separator means an empty last part, which names a folder rather than a file.
    if (s.back() == '/') return {};
    std::string out;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        const std::string part = s.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        // A ".." anywhere rejects the whole name; it is never resolved against earlier parts.
        if (part == "..") return {};
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

std::string CheckPrivateFolder(const std::string& path) {
    struct stat st {};
    // lstat inspects a link itself, so a link to a folder is rejected below rather than followed.
    if (::lstat(path.c_str(), &st) != 0) return "'" + path + "': " + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "'" + path + "' is a link, not a folder";
    if (!S_ISDIR(st.st_mode)) return "'" + path + "' is not a folder";
    if (st.st_uid != ::geteuid()) return "'" + path + "' belongs to another user";
    // chmod is tried only after ownership has been confirmed. If narrowing fails, the folder is
    // refused.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return "'" + path + "' is open to other users";
    return {};
}

ExtractionFolder::ExtractionFolder(std::string bookName, TempRegistry& registry,
                                   std::string temporaryArea)
    : bookName_(std::move(bookName)), registry_(registry), area_(std::move(temporaryArea)) {
    if (area_.empty()) area_ = TemporaryArea();
    // Trailing slashes are stripped so joined paths get a single '/'.
    while (area_.size() > 1 && area_.back() == '/')
        area_.pop_back();
}

// Closing the descriptor releases the flock; nothing is removed here.
ExtractionFolder::~ExtractionFolder() {
    // The lock file stays when the folder could not be removed: the next
    // viewer finds its lock free and removes both.
    if (lockFd_ >= 0) ::close(lockFd_);
}

// The instance key keeps same-named books from different instances in separate folders.
std::string ExtractionFolder::FolderName() const {
    return SafeFolderName(bookName_) + "-" + InstanceKey(instanceName_);
}

bool ExtractionFolder::LockFolder(const std::string& lockPath) {
    // On Taken, TakeLock has already stored the descriptor in lockFd_.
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
    // Error falls through to here, reporting errno left by the failed open or flock.
    error_ = "cannot lock '" + lockPath + "': " + std::strerror(errno);
    return false;
}

void ExtractionFolder::RemoveStaleFolders(const std::string& user, const std::string& own) {
    // Names are gathered first and handled after closedir, so removals never disturb the directory
    // scan.
    std::vector<std::string> stems;
    if (DIR* d = ::opendir(user.c_str())) {
        const std::size_t n = sizeof kLockSuffix - 1;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // Our own lock is skipped; lockFd_ already holds it.
            if (name.size() > n && name.compare(name.size() - n, n, kLockSuffix) == 0 &&
                name != own + kLockSuffix)
                stems.push_back(name.substr(0, name.size() - n));
        }
        ::closedir(d);
    }
    // Each stem's folder and lock file are removed only if its lock can be taken, which shows no
    // viewer holds it.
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
    // Only a folder this call creates is registered; one that already existed is checked but never
    // recorded here.
    if (::mkdir(path.c_str(), 0700) == 0) {
        registry_.AddFolder(path);
    } else if (errno != EEXIST) {
        error_ = "cannot create the folder '" + path + "': " + std::strerror(errno);
        return false;
    }
    // The user area and book folder must be private; subfolders inside the private book folder
    // need only be real folders.
    if (mustBePrivate) {
        error_ = CheckPrivateFolder(path);
        return error_.empty();
    }
    struct stat st {};
    // lstat rejects a link even when it points at a folder.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error_ = "'" + path + "' is not a folder";
        return false;
    }
    return true;
}

std::string ExtractionFolder::UserArea() {
    // Tried once; later calls return the cached user_, which stays "" after a failure.
    if (!userTried_) {
        userTried_ = true;
        // Named by effective uid, for example "/tmp/bookviewer-1000" for uid 1000.
        const std::string user = area_ + "/bookviewer-" + std::to_string(::geteuid());
        if (MakeFolder(user, true)) {
            user_ = user;
        } else if (fallbackAllowed_) {
            // Someone else's folder (or a link, or a file) where ours should
            // be: never written into, never removed; a fresh private folder
            // serves this run instead, and the reader is told.
            std::string pattern = user + "-XXXXXX";
            // mkdtemp replaces the X's in place and creates the folder with mode 0700, so pattern
            // then holds the real name.
            if (::mkdtemp(pattern.data()) != nullptr) {
                registry_.AddFolder(pattern);
                user_ = pattern;
                notice_ = "The usual folder for the book's pages cannot be used (" + error_ +
                          "), so this time they are written to the private folder '" + pattern +
                          "', which is removed when the book is closed.";
                // The fallback succeeded, so the reason moves into the notice and is no longer an
                // error.
                error_.clear();
            } else {
                error_ += "; no private folder could be made instead either: " +
                          std::string(std::strerror(errno));
            }
        }
    }
    return user_;
}

bool ExtractionFolder::OtherViewersRun() const {
    // Every place an instance lock may be: beside ours, in XDG_RUNTIME_DIR
    // and in the temporary area's fallback.
    std::vector<std::string> dirs;
    // The folder holding our own instance lock.
    const std::size_t slash = instanceLockPath_.rfind('/');
    if (slash != std::string::npos) dirs.push_back(instanceLockPath_.substr(0, slash));
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x != nullptr && x[0] == '/')
        dirs.push_back(x);
    dirs.push_back(area_ + "/bookviewer-" + std::to_string(::geteuid()) + "-run");
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        // A folder already listed earlier is skipped, so it is scanned only once.
        if (std::find(dirs.begin(), dirs.begin() + static_cast<std::ptrdiff_t>(i), dirs[i]) !=
            dirs.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        struct stat st {};
        // Only real folders owned by this user are scanned.
        if (::lstat(dirs[i].c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        DIR* d = ::opendir(dirs[i].c_str());
        // An unreadable folder counts as a running viewer, so old folders are kept rather than
        // removed.
        if (d == nullptr) return true;  // cannot tell: assume one runs
        bool held = false;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // Only names of the form "bookviewer-...lock" are probed.
            if (name.rfind("bookviewer-", 0) != 0 || name.size() < 5 ||
                name.compare(name.size() - 5, 5, ".lock") != 0)
                continue;
            const std::string path = dirs[i] + "/" + name;
            if (path == instanceLockPath_) continue;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) continue;  // gone meanwhile, or not a lock
            // Any failure to lock counts as held. A successful lock is released by the close just
            // below.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) held = true;
            ::close(fd);  // lets go of the lock again
            if (held) break;
        }
        ::closedir(d);
        if (held) return true;
    }
    return false;
}

void ExtractionFolder::RemoveOldNamedFolders(const std::string& user, const std::string& own) {
    // Older viewers wrote to <user>/<BookName made safe> with no lock of the
    // folder's own; the only sign of their running is their instance lock.
    // While any other viewer holds one, such a folder may be in use.
    if (instanceLockPath_.empty() || OtherViewersRun()) return;
    std::vector<std::string> names;
    if (DIR* d = ::opendir(user.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || name == own) continue;
            names.push_back(name);
        }
        ::closedir(d);
    }
    for (const std::string& name : names) {
        const std::string path = user + "/" + name;
        struct stat st {};
        // Lock files and other non-folders in the listing are dropped here.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // A folder with a sibling .lock follows the current naming; RemoveStaleFolders decides
        // about those.
        if (::lstat((path + kLockSuffix).c_str(), &st) == 0) continue;  // today's naming
        RemoveTree(path);
    }
}

std::string ExtractionFolder::Path() {
    // Runs once; a failure is cached, so later calls return "" and Error() keeps the reason.
    if (!tried_) {
        tried_ = true;
        const std::string user = UserArea();
        if (user.empty()) return path_;
        const std::string name = FolderName();
        // The lock comes before any removal, so two viewers with the same folder name never empty
        // each other's folder.
        if (!LockFolder(user + "/" + name + kLockSuffix)) return path_;
        // Whatever is there was left by a viewer that did not get to its
        // clean-up: start from an empty folder, so all of it is ours to remove.
        const std::string book = user + "/" + name;
        RemoveTree(book);
        RemoveStaleFolders(user, name);
        RemoveOldNamedFolders(user, name);
        // RemoveTree has just removed the folder, so mkdir creates it anew and MakeFolder
        // registers it.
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
    // Each parent folder is made in turn. For "img/icons/a.png", base+"img" and then
    // base+"img/icons" are made, and base+"img/icons/a.png" is returned.
    for (std::size_t slash = rel.find('/'); slash != std::string::npos;
         slash = rel.find('/', start)) {
        dir += rel.substr(start, slash - start);
        // Subfolders are not checked for privacy but must not be links.
        if (!MakeFolder(dir, false)) return {};
        dir += '/';
        start = slash + 1;
    }
    return base + rel;
}

}  // namespace bv::viewer

namespace bv::viewer {

namespace {

bool IsSpace(char c) {
    // Vertical tab is not counted as space.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// tail must already be lower case; only s is lowered.
bool EndsWithNoCase(const std::string& s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (LowerAscii(s[s.size() - tail.size() + i]) != tail[i]) return false;
    return true;
}

// A reference as a file name relative to the book's folder, or "".
std::string ResolveReference(std::string_view value, const std::string& pageDir) {
    while (!value.empty() && IsSpace(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && IsSpace(value.back()))
        value.remove_suffix(1);
    // The query or fragment is cut before percent-decoding, so an encoded "%23" stays part of the
    // name.
    const std::size_t cut = value.find_first_of("#?");
    if (cut != std::string_view::npos) value = value.substr(0, cut);
    if (value.empty() || value.front() == '/' || value.front() == '\\') return {};
    const std::size_t colon = value.find(':');
    // A colon before any '/', or with no '/' at all, marks a scheme such as "http:" and is
    // rejected; "a/b:c" passes.
    if (colon != std::string_view::npos && value.find('/') > colon) return {};  // a scheme
    // For pageDir "ch1/" and "../img/a%20b.png", this joins "ch1/../img/a b.png", which
    // NormalizePath then reduces; a false result yields "".
    std::string joined = pageDir + bv::booktext::PercentDecodePath(value);
    for (char& c : joined)
        if (c == '\\') c = '/';
    std::string out;
    if (!bv::booktext::NormalizePath(joined, out)) return {};
    return out;
}

// Not owned here; it holds whatever SetThePageWriter last stored.
PageWriter* g_pageWriter = nullptr;
std::mutex g_pageWriterMutex;

}  // namespace

std::vector<std::string> ReferencedFiles(std::string_view html, const std::string& pageName) {
    std::vector<std::string> out;
    const std::size_t slash = pageName.rfind('/');
    // The page's folder with its trailing slash, for example "ch1/" for "ch1/p.html", or "" at top
    // level.
    const std::string dir = slash == std::string::npos ? std::string() : pageName.substr(0, slash + 1);
    // Names are kept once each, in the order first seen.
    auto add = [&](std::string_view value) {
        std::string name = ResolveReference(value, dir);
        if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(std::move(name));
    };
    // url(...) anywhere (style sheets, style attributes and elements).
    for (std::size_t at = 0; (at = html.find("url(", at)) != std::string_view::npos;) {
        at += 4;
        std::size_t end = html.find(')', at);
        // An unclosed "url(" ends this scan.
        if (end == std::string_view::npos) break;
        std::string_view v = html.substr(at, end - at);
        while (!v.empty() && IsSpace(v.front()))
            v.remove_prefix(1);
        // The value ends at the first ')', even one inside quotes, because end was found before
        // the quotes were looked at.
        if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
            const char q = v.front();
            v.remove_prefix(1);
            const std::size_t close = v.find(q);
            if (close != std::string_view::npos) v = v.substr(0, close);
        } else if (v.size() >= 6 && v.substr(0, 6) == "&quot;") {
            v.remove_prefix(6);
            const std::size_t close = v.find("&quot;");
            if (close != std::string_view::npos) v = v.substr(0, close);
        }
        add(v);
        at = end;
    }
    // src, href (but not of links a reader follows), background and data
    // attributes of tags: what the page loads to show itself.
    for (std::size_t at = 0; (at = html.find('<', at)) != std::string_view::npos;) {
        ++at;
        std::size_t nameEnd = at;
        while (nameEnd < html.size() && !IsSpace(html[nameEnd]) && html[nameEnd] != '>' &&
               html[nameEnd] != '/')
            ++nameEnd;
        std::string tag;
        for (std::size_t i = at; i < nameEnd; ++i)
            tag += LowerAscii(html[i]);
        if (tag.empty() || tag[0] == '!' || tag[0] == '?') continue;
        // href on these is a link the reader follows, not something the page loads.
        const bool navigation = tag == "a" || tag == "area" || tag == "form";
        std::size_t i = nameEnd;
        while (i < html.size() && html[i] != '>') {
            while (i < html.size() && (IsSpace(html[i]) || html[i] == '/'))
                ++i;
            std::size_t keyStart = i;
            while (i < html.size() && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>')
                ++i;
            std::string key;
            for (std::size_t k = keyStart; k < i; ++k)
                key += LowerAscii(html[k]);
            while (i < html.size() && IsSpace(html[i]))
                ++i;
            if (i >= html.size() || html[i] != '=') {
                // A lone attribute name moves on by itself; a stray character such as '"' consumes
                // nothing, so it is stepped over to keep the loop advancing.
                if (i == keyStart) ++i;  // a stray character
                continue;
            }
            ++i;
            while (i < html.size() && IsSpace(html[i]))
                ++i;
            std::string_view value;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                // An unclosed quote runs the value to the end of the text.
                const char q = html[i++];
                const std::size_t close = html.find(q, i);
                const std::size_t end = close == std::string_view::npos ? html.size() : close;
                value = html.substr(i, end - i);
                i = end + 1;
            } else {
                const std::size_t start = i;
                while (i < html.size() && !IsSpace(html[i]) && html[i] != '>')
                    ++i;
                value = html.substr(start, i - start);
            }
            if (key == "src" || key == "background" || key == "data" ||
                (key == "href" && !navigation))
                add(value);
        }
        at = i;
    }
    return out;
}

PageWriter::PageWriter(BookArchive& archive, const ProjectContext& book, std::string folder,
                       TempRegistry& registry)
    : archive_(archive),
      book_(book),
      folder_(std::move(folder)),
      registry_(registry),
      state_(book.Pages.size(), Pending) {
    // Later pages overwrite earlier ones, so each name maps to the last page that has it.
    for (std::size_t i = 0; i < book_.Pages.size(); ++i) {
        const std::string name = SafeRelativeName(book_.Pages[i].FileName);
        // Pages with unsafe names get no entry and cannot be found by name.
        if (!name.empty()) byName_[name] = i;
    }
    // A page whose file a later page of the same name replaces is never
    // written: the later one is, as writing them all in order would leave it.
    for (std::size_t i = 0; i < book_.Pages.size(); ++i) {
        const std::string name = SafeRelativeName(book_.Pages[i].FileName);
        // If pages 0 and 3 are both "a.html", byName_ holds 3, and page 0 is counted as settled
        // and written without being extracted.
        if (!name.empty() && byName_[name] != i) {
            state_[i] = Done;
            ++settled_;
            ++written_;
        }
    }
}

PageWriter::~PageWriter() {
    // Stop joins the worker before the members it uses are destroyed.
    Stop();
}

// Called with the lock held and the page Pending. Writing keeps other threads from picking the
// page, and the lock is released around the hook and extraction so others can query and ask
// meanwhile.
bool PageWriter::WriteLocked(std::size_t index, std::unique_lock<std::mutex>& lock) {
    state_[index] = Writing;
    lock.unlock();
    if (beforeEach_) beforeEach_(index);
    ExtractedPage written;
    const bool ok = archive_.ExtractPage(book_, index, folder_, &written);
    // Folders and the file are registered even when extraction fails, so partial output is still
    // cleaned up.
    for (const std::string& f : written.CreatedFolders)
        registry_.AddFolder(f);
    if (!written.Path.empty()) registry_.AddFile(written.Path);
    lock.lock();
    state_[index] = ok ? Done : Failure;
    ++settled_;
    if (ok) ++written_;
    // Wakes WaitForIndex and WaitForAll callers.
    changed_.notify_all();
    return ok;
}

bool PageWriter::WriteNow(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (index >= state_.size()) return false;
    // A pending page is written on the caller's thread, even while the worker runs.
    if (state_[index] == Pending) return WriteLocked(index, lock);
    // Writing, Done and Failure pages wait for or return their outcome.
    return WaitForIndex(index, lock);
}

void PageWriter::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Starting twice does nothing, and after Stop the worker never starts.
    if (worker_.joinable() || stop_) return;
    if (settled_ == state_.size()) return;
    worker_ = std::thread([this] { Run(); });
}

void PageWriter::Run() {
    // The window comes up meanwhile: it gets the processor first. A page
    // someone waits for is still written at once (nothing else runs then).
    const id_t self = static_cast<id_t>(::gettid());
    // getpriority may legitimately return -1, so errno alone shows failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, self);
    // Raises nice by 10, capped at 19, the highest nice value.
    if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(nice + 10, 19));
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        // state_.size() serves as the "nothing picked" value.
        std::size_t pick = state_.size();
        // Asked pages come first; entries already settled are discarded.
        while (!urgent_.empty() && pick == state_.size()) {
            if (state_[urgent_.front()] == Pending) pick = urgent_.front();
            urgent_.pop_front();
        }
        // next_ only moves forward; pages written meanwhile by other threads are skipped because
        // they are no longer Pending.
        while (pick == state_.size() && next_ < state_.size()) {
            if (state_[next_] == Pending) pick = next_;
            ++next_;
        }
        // Nothing pending is left, so the worker ends; worker_ stays joinable until Stop joins it.
        if (pick == state_.size()) break;
        WriteLocked(pick, lock);
    }
    // Wakes waiters, including after stop_, so none stays blocked.
    changed_.notify_all();
}

bool PageWriter::WaitForIndex(std::size_t index, std::unique_lock<std::mutex>& lock) {
    if (state_[index] == Pending) {
        if (stop_) return false;  // the worker may still be using the archive
        // With no worker, the caller writes the page itself.
        if (!worker_.joinable()) return WriteLocked(index, lock);
        // Pushed to the front, so the latest request is served next.
        urgent_.push_front(index);
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return state_[index] == Done || state_[index] == Failure || stop_; });
    // After a stop, a page not yet written gives false.
    return state_[index] == Done;
}

// Normalizes the name as the constructor did; the result is the last page with that name.
int PageWriter::PageIndex(const std::string& relative) const {
    const auto it = byName_.find(SafeRelativeName(relative));
    return it == byName_.end() ? -1 : static_cast<int>(it->second);
}

bool PageWriter::WaitForFile(const std::string& path) {
    std::string p = path;
    if (p.rfind("file://", 0) == 0) p = bv::booktext::PercentDecodePath(p.substr(7));
    const std::size_t cut = p.find_first_of("#?");
    if (cut != std::string::npos) p.resize(cut);
    // Paths outside the folder, or the folder itself, need no wait.
    if (p.size() <= folder_.size() || p.compare(0, folder_.size(), folder_) != 0) return true;
    {
        // Once every page is settled nothing is waited for or read.
        std::lock_guard<std::mutex> lock(mutex_);
        if (settled_ == state_.size()) {
            const auto it = byName_.find(SafeRelativeName(p.substr(folder_.size())));
            // A name that is not a page counts as present.
            return it == byName_.end() || state_[it->second] == Done;
        }
    }
    // The page, then the files it loads to show itself (and theirs, two levels).
    std::vector<std::string> wanted = {p.substr(folder_.size())};
    bool ok = true;
    // Level 0 is the page itself, level 1 its references, and level 2 theirs; level 2 files are
    // waited for but not read.
    for (int level = 0; level < 3 && !wanted.empty(); ++level) {
        std::vector<std::string> next;
        for (const std::string& name : wanted) {
            const int index = PageIndex(name);
            if (index < 0) continue;
            bool done;
            {
                // The lock is held per page only, and released before files are read.
                std::unique_lock<std::mutex> lock(mutex_);
                done = WaitForIndex(static_cast<std::size_t>(index), lock);
            }
            // Only the page itself decides the result; failed references do not.
            if (level == 0) ok = done;
            if (!done || level == 2) continue;
            if (!EndsWithNoCase(name, ".htm") && !EndsWithNoCase(name, ".html") &&
                !EndsWithNoCase(name, ".css"))
                continue;
            // A file that cannot be read just adds no references.
            const std::optional<std::string> text = vm::fileio::ReadFile(folder_ + name);
            if (!text) continue;
            // References resolve against this file's own folder, not the first page's.
            for (std::string& r : ReferencedFiles(*text, name))
                next.push_back(std::move(r));
        }
        wanted = std::move(next);
    }
    return ok;
}

void PageWriter::WaitForAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    // After Stop nothing more is written here.
    if (stop_) return;
    if (!worker_.joinable()) {
        for (std::size_t i = 0; i < state_.size(); ++i)
            if (state_[i] == Pending) WriteLocked(i, lock);
        return;
    }
    changed_.wait(lock, [&] { return settled_ == state_.size() || stop_; });
}

void PageWriter::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Run checks stop_ only between pages, so a page in progress still finishes.
        stop_ = true;
        changed_.notify_all();
    }
    // A worker calling Stop, for example from the hook, is not joined; joining itself would throw
    // std::system_error.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool PageWriter::Finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settled_ == state_.size();
}

int PageWriter::Written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

std::vector<std::string> PageWriter::Failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < state_.size(); ++i)
        if (state_[i] == Failure) out.push_back(book_.Pages[i].FileName);
    return out;
}

std::size_t PageWriter::Asked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // May count requests for pages already settled, until the worker discards them.
    return urgent_.size();
}

bool PageWriter::IsWritten(std::size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < state_.size() && state_[index] == Done;
}

PageWriter* ThePageWriter() {
    std::lock_guard<std::mutex> lock(g_pageWriterMutex);
    return g_pageWriter;
}

void SetThePageWriter(PageWriter* writer) {
    // The writer is not owned here; it stays until replaced, so nullptr should be set before the
    // writer is destroyed.
    std::lock_guard<std::mutex> lock(g_pageWriterMutex);
    g_pageWriter = writer;
}

void WaitForAllPages() {
    // The global mutex is released before the wait, so SetThePageWriter is not blocked meanwhile.
    if (PageWriter* w = ThePageWriter()) w->WaitForAll();
}

void WaitForPageFile(const std::string& path) {
    // Whether the page was written is not reported.
    if (PageWriter* w = ThePageWriter()) w->WaitForFile(path);
}

}  // namespace bv::viewer
