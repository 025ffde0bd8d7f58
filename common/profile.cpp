/*
 * Reads and edits profile text made of bracketed section headers and name=value lines, with ';'
 * comments. Every query first splits the text into lines that keep their byte offsets, then finds
 * the first section whose name matches and scans only that section's lines. SetValue returns an
 * edited copy that changes only the affected line span and keeps every other byte. GetString and
 * WriteString wrap these functions around fileio's whole-file read and atomic write.
 */
#include "common/profile.h"

#include <algorithm>
#include <filesystem>

#include "common/fileio.h"
#include "common/text.h"

namespace vm::profile {
namespace {

// The byte offsets let SetValue erase or replace a line in the original text by position.
struct Line {
    std::string_view raw;   // without its line end
    std::size_t begin = 0;  // offset of the line in the text
    std::size_t end = 0;    // offset just past the line end
};

// "a\r\nb" gives raw "a" with offsets 0 and 3, then raw "b" with offsets 3 and 4. A last line
// without a line feed still counts; empty text gives no lines.
std::vector<Line> Lines(std::string_view t) {
    std::vector<Line> out;
    std::size_t pos = 0;
    while (pos < t.size()) {
        std::size_t e = t.find('\n', pos);
        const std::size_t next = (e == std::string_view::npos) ? t.size() : e + 1;
        if (e == std::string_view::npos) e = t.size();
        std::size_t contentEnd = e;
        if (contentEnd > pos && t[contentEnd - 1] == '\r') --contentEnd;
        out.push_back({t.substr(pos, contentEnd - pos), pos, next});
        pos = next;
    }
    return out;
}

// Only spaces and tabs are trimmed.
std::string_view Trim(std::string_view s) {
    constexpr std::string_view ws = " \t";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// ASCII bytes compare without letter case and any other byte must match exactly. Otherwise
// text::EqualsNoCase decides.
bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            const auto ux = static_cast<unsigned char>(x), uy = static_cast<unsigned char>(y);
            return (ux < 0x80 && uy < 0x80) ? std::toupper(ux) == std::toupper(uy) : ux == uy;
        }))
        return true;
    return text::EqualsNoCase(a, b);
}

// The section name of a header line, or nothing when the line is no header.
std::optional<std::string_view> HeaderName(std::string_view line) {
    const auto t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    // A header with no ']' still counts: its name is the rest of the line. Text after ']' is
    // ignored, so "[ a ] x" names a.
    auto close = t.find(']');
    std::string_view inner = close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1);
    return Trim(inner);
}

bool IsComment(std::string_view line) {
    const auto t = Trim(line);
    return !t.empty() && t.front() == ';';
}

// Splits a key line into name and value; nothing when it has no '='.
std::optional<std::pair<std::string_view, std::string_view>> KeyLine(std::string_view line) {
    // A comment line is never a key line, even when it holds '='. "=x" gives an empty name, which
    // KeyNames skips.
    if (IsComment(line)) return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return std::make_pair(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
}

// Quotes are removed only when the same quote character opens and closes the value.
std::string Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return std::string(v.substr(1, v.size() - 2));
    return std::string(v);
}

// Index range [first, last) of the lines of the first section named `section`
// (the header excluded), or nothing.
std::optional<std::pair<std::size_t, std::size_t>> SectionRange(const std::vector<Line>& lines,
                                                                std::string_view section) {
    // Only the first matching header counts. Its range ends at the next header of any name. Lines
    // before the first header belong to no section.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto h = HeaderName(lines[i].raw);
        if (h && NamesEqual(*h, Trim(section))) {
            std::size_t j = i + 1;
            while (j < lines.size() && !HeaderName(lines[j].raw))
                ++j;
            return std::make_pair(i + 1, j);
        }
    }
    return std::nullopt;
}

// What must follow text so that the next line starts on a line of its own: nothing
// after a line feed, "\n" after a lone CR (completing CR LF), otherwise a line end.
std::string LineEndNeeded(const std::string& text, const std::string& eol) {
    // For example, "k=1" needs eol, "k=1\r" needs "\n", and "k=1\n" or "" needs nothing.
    if (text.empty() || text.back() == '\n') return {};
    if (text.back() == '\r') return "\n";
    return eol;
}

// The first spelling seen is kept.
void AddUnique(std::vector<std::string>& v, std::string_view name) {
    for (const auto& n : v)
        if (NamesEqual(n, name)) return;
    v.emplace_back(name);
}

}  // namespace

std::optional<std::string> FindValue(std::string_view fileText, std::string_view section,
                                     std::string_view key) {
    const auto lines = Lines(fileText);
    const auto range = SectionRange(lines, section);
    if (!range) return std::nullopt;
    // Within the section, the first matching key wins.
    for (std::size_t i = range->first; i < range->second; ++i) {
        const auto kv = KeyLine(lines[i].raw);
        if (kv && NamesEqual(kv->first, Trim(key))) return Unquote(kv->second);
    }
    return std::nullopt;
}

std::vector<std::string> SectionNames(std::string_view fileText) {
    std::vector<std::string> out;
    for (const auto& l : Lines(fileText))
        if (const auto h = HeaderName(l.raw)) AddUnique(out, *h);
    return out;
}

std::vector<std::string> KeyNames(std::string_view fileText, std::string_view section) {
    std::vector<std::string> out;
    const auto lines = Lines(fileText);
    const auto range = SectionRange(lines, section);
    if (!range) return out;
    for (std::size_t i = range->first; i < range->second; ++i) {
        const auto kv = KeyLine(lines[i].raw);
        if (kv && !kv->first.empty()) AddUnique(out, kv->first);
    }
    return out;
}

std::string Truncate(std::string_view s, std::size_t n, Unit unit) {
    if (unit == Unit::Bytes) return std::string(s.substr(0, std::min(n, s.size())));
    return text::Left(s, n);
}

std::string GetString(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def, std::size_t bufferSize, Unit unit) {
    if (bufferSize == 0) return {};
    std::optional<std::string> value;
    // A missing or unreadable file is treated like a missing key. In either case the default is
    // used with its trailing blanks cut.
    if (const auto content = fileio::ReadFile(path)) value = FindValue(*content, section, key);
    if (!value) {
        std::string d(def);
        while (!d.empty() && (d.back() == ' ' || d.back() == '\t'))
            d.pop_back();
        value = d;
    }
    // At most bufferSize - 1 units are kept, so a bufferSize of 4 keeps 3.
    return Truncate(*value, bufferSize - 1, unit);
}

std::string SetValue(std::string_view fileText, std::string_view section,
                     std::optional<std::string_view> key, std::optional<std::string_view> value) {
    const auto lines = Lines(fileText);
    const auto range = SectionRange(lines, section);
    // Empty text, or text with no line feed at all, gets CRLF. Otherwise CRLF is used only when
    // the text already has one.
    const std::string eol = fileText.find("\r\n") != std::string_view::npos ||
                                    fileText.find('\n') == std::string_view::npos
                                ? "\r\n"
                                : "\n";
    std::string text(fileText);
    if (!range) {
        // Removing something from an absent section leaves the text unchanged. Otherwise a new
        // section holding the key is appended at the end.
        if (!key || !value) return text;  // nothing to remove
        text += LineEndNeeded(text, eol);
        text += "[" + std::string(Trim(section)) + "]" + eol;
        text += std::string(Trim(*key)) + "=" + std::string(*value) + eol;
        return text;
    }
    const std::size_t headerIdx = range->first - 1;
    if (!key) {  // remove the whole section
        // The span runs from the header's start to the next header's start, or to the end of the
        // text, so only the first matching section goes.
        const std::size_t b = lines[headerIdx].begin;
        const std::size_t e =
            range->second < lines.size() ? lines[range->second].begin : text.size();
        return text.erase(b, e - b);
    }
    for (std::size_t i = range->first; i < range->second; ++i) {
        const auto kv = KeyLine(lines[i].raw);
        if (kv && NamesEqual(kv->first, Trim(*key))) {
            const std::size_t b = lines[i].begin;
            const std::size_t e = lines[i].end;
            if (!value) return text.erase(b, e - b);
            const bool hadEol = e > b + lines[i].raw.size();
            // The key keeps its original spelling and line end, but its indentation and the blanks
            // around '=' are dropped. "  Name = x\r\n" set to y becomes "Name=y\r\n". The value is
            // written as given.
            std::string repl = std::string(kv->first) + "=" + std::string(*value);
            if (hadEol)
                repl +=
                    std::string(text.substr(b + lines[i].raw.size(), e - b - lines[i].raw.size()));
            return text.replace(b, e - b, repl);
        }
    }
    // Removing a key that is absent changes nothing.
    if (!value) return text;
    // Append after the last non-blank line of the section.
    std::size_t insertAfter = headerIdx;
    for (std::size_t i = range->first; i < range->second; ++i)
        if (!Trim(lines[i].raw).empty()) insertAfter = i;
    std::size_t at = lines[insertAfter].end;
    std::string add = std::string(Trim(*key)) + "=" + std::string(*value) + eol;
    // For example, "[s]\nk=1" with j=2 gives at == size, so "\n" is prefixed and the result is
    // "[s]\nk=1\nj=2\n".
    if (at == text.size()) add = LineEndNeeded(text, eol) + add;
    return text.insert(at, add);
}

bool WriteString(const std::string& path, std::string_view section,
                 std::optional<std::string_view> key, std::optional<std::string_view> value) {
    std::string current;
    std::error_code ec;
    // If exists fails, ec is set and the path is treated as missing. A missing file counts as
    // empty text.
    if (std::filesystem::exists(path, ec)) {
        const auto content = fileio::ReadFile(path);
        if (!content) return false;
        current = *content;
    }
    const std::string updated = SetValue(current, section, key, value);
    // An unchanged result is skipped only when the file exists. For a missing file the result is
    // written even when empty, so the file then exists.
    if (updated == current && std::filesystem::exists(path, ec)) return true;
    return fileio::WriteFileAtomic(path, updated).empty();
}

}  // namespace vm::profile
