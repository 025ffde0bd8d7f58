#include "engine/text_file.h"

#include <cerrno>

#include "common/codepage.h"
#include "common/fileio.h"

namespace vm::engine {

std::string ReadTextFile(const std::string& path) {
    int error = 0;
    const auto bytes = fileio::ReadFile(path, &error);
    if (!bytes) {
        // A folder at the path is no file either, as the store's existence test says.
        if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == EISDIR)
            return {};
        throw FileError("cannot read '" + path + "': " + fileio::ErrnoText(error));
    }
    return codepage::FromAnsi(*bytes);
}

void WriteTextFile(const std::string& path, const std::string& text) {
    const std::string err = fileio::WriteFileAtomic(path, codepage::ToAnsi(text));
    if (!err.empty()) throw FileError(err);
}

}  // namespace vm::engine
