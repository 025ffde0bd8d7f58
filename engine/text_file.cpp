#include "engine/text_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/codepage.h"
#include "common/fileio.h"

namespace vm::engine {

std::string ReadTextFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    const auto bytes = fileio::ReadFile(path);
    if (!bytes) throw FileError("cannot read '" + path + "': " + fileio::ErrnoText(errno));
    return codepage::FromAnsi(*bytes);
}

void WriteTextFile(const std::string& path, const std::string& text) {
    const std::string err = fileio::WriteFileAtomic(path, codepage::ToAnsi(text));
    if (!err.empty()) throw FileError(err);
}

}  // namespace vm::engine
