#pragma once
// Profile-string (initialization file) reading and writing with the classic
// rules: "[section]" headers, "key=value" lines, section and key names
// compared without regard to letter case, blanks around names and values
// dropped, one pair of matching quotes around a value removed, the first
// matching section and key win, lines starting with ';' are comments, and
// results truncated to a caller's buffer size (buffer size minus one units,
// the last place being the terminator). Nothing is cached: every call reads
// the file again. Texts are passed through as bytes; callers convert code pages.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::profile {

// What a buffer size counts: bytes (BookViewer) or code points (Verbamill's UTF-8 texts).
enum class Unit { Bytes, CodePoints };

// The value of key in section of an already read file text, or nothing when absent.
std::optional<std::string> FindValue(std::string_view fileText, std::string_view section,
                                     std::string_view key);

// The section names of a file text, in file order (duplicates kept once, first spelling).
std::vector<std::string> SectionNames(std::string_view fileText);

// The key names of a section, in file order (duplicates kept once, first spelling).
std::vector<std::string> KeyNames(std::string_view fileText, std::string_view section);

// The profile-string read: the value (or def, trailing blanks removed, when
// the file, section or key is missing) cut to bufferSize - 1 units. A bufferSize of 0 gives "".
std::string GetString(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def, std::size_t bufferSize, Unit unit);

// Cuts s to at most n units.
std::string Truncate(std::string_view s, std::size_t n, Unit unit);

// Returns a file text with key of section set to value; a missing section is
// appended at the end, a missing key is appended at the end of its section.
// No key removes the section; no value removes the key.
std::string SetValue(std::string_view fileText, std::string_view section,
                     std::optional<std::string_view> key, std::optional<std::string_view> value);

// Writes the change into the file (created when missing) by temporary file and
// rename. Returns false when the file cannot be read or written.
bool WriteString(const std::string& path, std::string_view section,
                 std::optional<std::string_view> key, std::optional<std::string_view> value);

}  // namespace vm::profile
