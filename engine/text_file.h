#pragma once
// Whole text files in the ANSI code page: the store's ReadTextFile and
// WriteTextFile, also used by article import and text export.

#include <stdexcept>
#include <string>

namespace vm::engine {

// A file that could not be written, or a name the file system cannot hold.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole text of the file, converted from the ANSI code page; "" when the
// file does not exist or is empty. Throws FileError when it exists but cannot be read.
std::string ReadTextFile(const std::string& path);

// Creates or replaces the file so that it holds exactly text (ANSI, no
// terminator added), through a temporary file and a rename. Throws FileError.
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace vm::engine
