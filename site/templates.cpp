#include "site/templates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/appdir.h"
#include "common/codepage.h"
#include "common/fileio.h"

namespace vm::site {

std::string TemplatesFolder(const std::string& appFolder) {
    return appdir::Join(appFolder, "templates");
}

std::optional<std::vector<std::string>> ListTemplateFiles(const std::string& appFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = TemplatesFolder(appFolder);
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (it->is_regular_file(ec2)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CreateTemplatesFolder(const std::string& appFolder) {
    std::error_code ec;
    std::filesystem::create_directories(TemplatesFolder(appFolder), ec);
    if (ec) return ec.message();
    return {};
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string TemplatePath(const std::string& appFolder, const std::string& name) {
    return TemplatesFolder(appFolder) + "/" + name;
}

std::string ReadTemplateFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // A missing template becomes an empty file, as opening it for reading would make it.
        std::ofstream create(path, std::ios::binary | std::ios::app);
        return {};
    }
    const auto bytes = fileio::ReadFile(path);
    return bytes ? codepage::FromAnsi(*bytes) : std::string();
}

std::string ReadTemplate(const std::string& appFolder, const std::string& selectorText) {
    // Only a name inside the templates folder is read: an empty selector, or a
    // name with a path in it (from a hand-edited config.txt), gives an empty template.
    if (!IsPlainFileName(selectorText)) return {};
    return ReadTemplateFile(TemplatePath(appFolder, selectorText));
}

std::string PreviewFilePath(const std::string& appFolder) {
    return appdir::Join(appFolder, "temp.htm");
}

}  // namespace vm::site
