#include "bookviewer/runtime/temp_registry.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace bv::viewer {

TempRegistry::TempRegistry() {
    char buf[1001];
    if (::getcwd(buf, sizeof buf) != nullptr) recordedDir_ = buf;
}

void TempRegistry::AddFile(const std::string& path) {
    if (!path.empty()) files_.insert(path);
}

void TempRegistry::AddFolder(const std::string& path) {
    if (path.empty()) return;
    if (std::find(folders_.begin(), folders_.end(), path) == folders_.end())
        folders_.push_back(path);
}

void TempRegistry::AddTree(const std::string& path) {
    if (path.empty() || path == "/") return;
    if (std::find(trees_.begin(), trees_.end(), path) == trees_.end()) trees_.push_back(path);
}

void TempRegistry::RemoveFile(const std::string& path) {
    files_.erase(path);
}

int TempRegistry::CleanUp() {
    int failures = 0;
    if (!recordedDir_.empty() && ::chdir(recordedDir_.c_str()) != 0) {
        // The old current directory is gone; relative paths are not used here.
    }
    if (beforeDelete_) {
        auto hook = std::move(beforeDelete_);
        beforeDelete_ = nullptr;
        hook();
    }
    for (const std::string& f : files_) {
        if (::unlink(f.c_str()) != 0 && errno != ENOENT) ++failures;
    }
    files_.clear();
    for (const std::string& t : trees_) {
        std::error_code ec;
        std::filesystem::remove_all(t, ec);
        if (ec) ++failures;
    }
    trees_.clear();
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
