#pragma once
// Writing an export or a generated page: program text converted to the ANSI
// code page and written whole through a temporary file and a rename.

#include <string>
#include <string_view>

namespace vm::exporter {

// Writes text to path; returns "" on success, otherwise a one-line message
// naming the file and the reason (an existing file is then left as it was).
std::string WriteExportFile(const std::string& path, std::string_view text);

}  // namespace vm::exporter
