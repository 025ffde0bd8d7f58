#pragma once
// The templates folder ("templates" in the application folder): every file in
// it is a template, named by its file name alone, read and written whole as
// ANSI text. Also the preview file "temp.htm" in the application folder.

#include <optional>
#include <string>
#include <vector>

namespace vm::site {

// The templates folder of the application folder.
std::string TemplatesFolder(const std::string& appFolder);

// The names of the files in the templates folder, sorted by name, or nothing
// when the folder does not exist.
std::optional<std::vector<std::string>> ListTemplateFiles(const std::string& appFolder);

// Creates the templates folder; returns "" on success, otherwise why not.
std::string CreateTemplatesFolder(const std::string& appFolder);

// True when name can only name a file directly inside the templates folder
// (not empty, no "/" or "\", not "." or "..").
bool IsPlainFileName(const std::string& name);

// True when path is a symbolic link (or lies in a linked folder) whose file
// is not inside the folder that holds path: such a template would read and
// publish a file from elsewhere on the system.
bool LinksOutsideItsFolder(const std::string& path);

// The message refusing the template named `name` when it links to a file
// outside the templates folder, or nothing.
std::optional<std::string> TemplateProblem(const std::string& appFolder, const std::string& name);

// The template file's path for a name as given (not trimmed).
std::string TemplatePath(const std::string& appFolder, const std::string& name);

// The text of the template named exactly `selectorText`. A plain name whose
// file is missing is created as an empty file; anything unreadable gives "".
std::string ReadTemplate(const std::string& appFolder, const std::string& selectorText);

// Opens path for the editor: the whole text, after creating an empty file
// when there is none (errors, and a link to a file outside path's folder, give "").
std::string ReadTemplateFile(const std::string& path);

// The preview file's path ("temp.htm" in the application folder).
std::string PreviewFilePath(const std::string& appFolder);

}  // namespace vm::site
