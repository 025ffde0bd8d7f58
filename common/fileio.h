#pragma once
// Whole-file reading and safe whole-file writing. Everything a user keeps is
// written to a temporary file in the same folder and renamed into place, so
// a crash or a full disk never leaves half a file where a good one was.

#include <optional>
#include <string>
#include <string_view>

namespace vm::fileio {

// The whole content of a file as bytes, or nothing when it cannot be opened or
// read (then *error, when given, holds the errno value; EISDIR for a folder).
std::optional<std::string> ReadFile(const std::string& path, int* error = nullptr);

// Writes bytes to path through a temporary file in the same folder and a
// rename; an existing file keeps its permission bits. Returns "" on success,
// otherwise a one-line description of what failed (the old file is untouched).
std::string WriteFileAtomic(const std::string& path, std::string_view bytes);

// The system's description of errno value e.
std::string ErrnoText(int e);

}  // namespace vm::fileio
