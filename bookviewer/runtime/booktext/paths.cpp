/*
 * Turns a link's path into a book path: PercentDecodePath decodes escapes without ever creating a
 * NUL byte or a separator, and NormalizePath resolves "." and ".." against a '/'-separated path
 * and fails rather than climbing above it. ResolveHref applies decoding first, then normalization.
 */
#include "bookviewer/runtime/booktext/paths.h"

#include <vector>

namespace bv::booktext {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PercentDecodePath(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs two hex digits after '%'; otherwise the '%' is copied as written.
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            const char c = static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            // %00 and %2F are kept as all three characters: the '%' is copied here and the two
            // digits are copied on the next passes.
            if (c != '\0' && c != '/') {
                out += c;
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool NormalizePath(std::string_view path, std::string& out) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    // The bound <= also visits the empty part after a trailing '/'. Empty parts are dropped, so a
    // leading '/' disappears and "/etc" yields "etc".
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    out.clear();
    for (const std::string_view p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return true;
}

}  // namespace bv::booktext
