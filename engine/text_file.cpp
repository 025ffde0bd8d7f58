/*
 * Reads and writes whole text files, converting between the ANSI code page and in-memory strings,
 * and turns read and write failures other than a missing file into FileError.
 */
#include "engine/text_file.h"

#include <cerrno>

#include "common/codepage.h"
#include "common/fileio.h"

namespace vm::engine {

std::string ReadTextFile(const std::string& path) {
    int error = 0;
    const auto bytes = fileio::ReadFile(path, &error);
    if (!bytes) {
        // A missing file, a path through a non-directory or an over-long name all read as an
        // absent file, so they give "" instead of throwing.
        if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG) return {};
        throw FileError("cannot read '" + path + "': " + fileio::ErrnoText(error));
    }
    return codepage::FromAnsi(*bytes);
}

void WriteTextFile(const std::string& path, const std::string& text) {
    // WriteFileAtomic reports failure as a message string, empty on success, not as an errno code.
    const std::string err = fileio::WriteFileAtomic(path, codepage::ToAnsi(text));
    if (!err.empty()) throw FileError(err);
}

}  // namespace vm::engine
