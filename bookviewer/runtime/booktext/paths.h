#pragma once
// Paths inside a book, as links and references name them: percent escapes
// decoded and "." / ".." parts resolved, never climbing above the book's top
// folder. The contents page, the extraction of what a page references and
// the importers resolve their links with these.

#include <string>
#include <string_view>

namespace bv::booktext {

// s with its %XX escapes decoded, except %00 and %2F, which stay as written:
// a path never gets a NUL byte or a new separator from an escape.
std::string PercentDecodePath(std::string_view s);

// The '/'-separated path with empty and "." parts dropped and each ".."
// taking away the part before it, joined with single slashes into out.
// False when a ".." climbs above the start (out is then unspecified).
bool NormalizePath(std::string_view path, std::string& out);

}  // namespace bv::booktext
