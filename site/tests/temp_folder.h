#pragma once
// A fresh folder under the system's temporary folder, removed with its content at the end of a
// test.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace vm::site::testing {

class TempFolder {
  public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("vm-site-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path.
    std::string Path() const { return path_.string(); }
    // path of a file or folder inside.
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }
    // Writes a file (creating its folder).
    void Write(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories((path_ / rel).parent_path());
        std::ofstream(path_ / rel, std::ios::binary) << bytes;
    }
    // The whole content of a file ("" when missing).
    std::string Read(const std::string& rel) const {
        std::ifstream in(path_ / rel, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Whether a file exists.
    bool Exists(const std::string& rel) const { return std::filesystem::exists(path_ / rel); }

  private:
    std::filesystem::path path_;
};

}  // namespace vm::site::testing
