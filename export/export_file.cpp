#include "export/export_file.h"

#include "common/codepage.h"
#include "common/fileio.h"

namespace vm::exporter {

std::string WriteExportFile(const std::string& path, std::string_view text) {
    // What an earlier write of this file left when it was killed goes first.
    fileio::RemoveLeftoverTemporariesOf(path);
    const std::string error = fileio::WriteFileAtomic(path, codepage::ToAnsi(text));
    if (error.empty()) return {};
    // The reason already names the file ("cannot write '...': ...").
    return "The file was not written: " + error;
}

}  // namespace vm::exporter
