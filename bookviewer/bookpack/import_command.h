#pragma once
// bookpack import: makes a book from an EPUB book or a CHM help file.

#include <string>

namespace bookpack {

// Unpacks FILE into a private temporary folder, writes a contents page and a
// manifest there, builds the book at out with the viewer executable at
// viewer ("" when none was found) as bookpack build does, and removes the
// folder again. Messages go to stdout, warnings and errors to stderr
// ("bookpack: ..."). Returns the exit code: 0 or 1.
int ImportCommand(const std::string& file, const std::string& out, const std::string& viewer);

}  // namespace bookpack
