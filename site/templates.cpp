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

bool LinksOutsideItsFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p(path);
    if (!fs::exists(fs::symlink_status(p, ec))) return false;
    const fs::path file = fs::canonical(p, ec);
    if (ec) return fs::is_symlink(fs::symlink_status(p, ec));  // a dangling or looping link
    const fs::path folder =
        fs::canonical(p.has_parent_path() ? p.parent_path() : fs::path("."), ec);
    if (ec) return true;
    // The file must lie in the folder or below it.
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f)
        if (f == file.end() || *f != *d) return true;
    return false;
}

std::optional<std::string> TemplateProblem(const std::string& appFolder, const std::string& name) {
    if (!IsPlainFileName(name) || !LinksOutsideItsFolder(TemplatePath(appFolder, name)))
        return std::nullopt;
    return "The template \"" + fileio::ShortForMessage(name) +
           "\" is a link to a file outside the templates folder " + TemplatesFolder(appFolder) +
           "; it is not used. Copy the file into the templates folder instead.";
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
    // A link to a file elsewhere (the password file, say) is never read.
    if (LinksOutsideItsFolder(path)) return {};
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
