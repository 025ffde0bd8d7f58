#include "bookviewer/runtime/extraction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bv::viewer {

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
        const std::string book = user + "/" + SafeFolderName(bookName_);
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
