/*
 * Decodes UTF-8 one code point at a time through NextCodePoint and builds counting, slicing, case
 * mapping, validation and JSON quoting on that single decoder, so they all agree on what a
 * character is. A byte that does not start a well-formed sequence is consumed alone and returned
 * as its own value. IsRawByte tells such a byte apart from a real code point by the one-byte step
 * combined with a value of 0x80 or more. Case mapping of non-ASCII text goes through one shared
 * locale that is created on first use.
 */
#include "common/text.h"

#include <locale.h>
#include <wctype.h>
#include <cwctype>

namespace vm::text {

char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    // Precondition: i < s.size(); s[i] is read without a bounds check.
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Returns the low 6 payload bits of the k-th continuation byte, or -1 when it lies past the
    // end or lacks the 10xxxxxx pattern.
    auto cont = [&](std::size_t k) -> int {
        if (i + k >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // 0xC0 and 0xC1 are left out because they could only encode overlong forms of ASCII; for
    // example C3 A9 gives ((0xC3 & 0x1F) << 6) | 0x29 = 0xE9.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        const int c1 = cont(1);
        if (c1 >= 0) {
            i += 2;
            return static_cast<char32_t>(((b0 & 0x1F) << 6) | c1);
        }
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        const int c1 = cont(1), c2 = cont(2);
        if (c1 >= 0 && c2 >= 0) {
            const char32_t cp = static_cast<char32_t>(((b0 & 0x0F) << 12) | (c1 << 6) | c2);
            // Rejects overlong three-byte forms below 0x800 and the surrogate range, which UTF-8
            // may not carry.
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                i += 3;
                return cp;
            }
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        const int c1 = cont(1), c2 = cont(2), c3 = cont(3);
        if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
            const char32_t cp =
                static_cast<char32_t>(((b0 & 0x07) << 18) | (c1 << 12) | (c2 << 6) | c3);
            // The range check rejects overlong four-byte forms and values above 0x10FFFF, which
            // lead bytes F4 with high continuation bytes can produce.
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                i += 4;
                return cp;
            }
        }
    }
    // Values 0x80..0xFF collide with valid code points U+0080..U+00FF, so callers must compare the
    // step length through IsRawByte to tell the two apart.
    ++i;  // an invalid byte stands for itself
    return b0;
}

// Picks the encoding length from the value range; cp is expected to be at most 0x10FFFF. For
// example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Counts decode steps, so each invalid byte counts as one code point.
std::size_t Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        NextCodePoint(s, i);
        ++n;
    }
    return n;
}

namespace {
// Byte offset of the 0-based code point index cpIndex (s.size() when past the end).
std::size_t OffsetOf(std::string_view s, std::size_t cpIndex) {
    std::size_t i = 0;
    // Stops at the end of s, so an index past the end yields s.size(); this is why Left(s, 100)
    // returns all of s.
    for (std::size_t n = 0; n < cpIndex && i < s.size(); ++n)
        NextCodePoint(s, i);
    return i;
}

locale_t Utf8Locale() {
    // Created once on first call and reused afterwards; falls back to the "C" locale where
    // "C.UTF-8" is not installed.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr))
            l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

bool IsRawByte(std::string_view s, std::size_t start, std::size_t end) {
    // A multi-byte step or an ASCII byte is a real code point; only a single high byte means the
    // decoder fell back to the raw byte.
    return end - start == 1 && static_cast<unsigned char>(s[start]) >= 0x80;
}
}  // namespace

std::string Left(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, OffsetOf(s, n)));
}

std::string Mid(std::string_view s, std::size_t start, std::size_t n) {
    // A start of 0 is treated as 1.
    if (start < 1) start = 1;
    const std::size_t b = OffsetOf(s, start - 1);
    if (n == std::string::npos) return std::string(s.substr(b));
    // The second walk runs on the remainder from b, so n counts code points after the start
    // instead of rescanning from the beginning.
    const std::size_t e = b + OffsetOf(s.substr(b), n);
    return std::string(s.substr(b, e - b));
}

char32_t ToUpper(char32_t cp) {
    // The ASCII fast path avoids the locale call for the common case.
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), Utf8Locale()));
}

char32_t ToLower(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), Utf8Locale()));
}

namespace {
template <class F>
std::string MapText(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const char32_t cp = NextCodePoint(s, i);
        // Without this check, AppendUtf8 would re-encode an invalid byte such as 0xFF as a
        // two-byte sequence, changing the text.
        if (IsRawByte(s, start, i))
            out += s[start];  // keep invalid bytes untouched
        else
            AppendUtf8(out, f(cp));
    }
    return out;
}
}  // namespace

std::string ToUpper(std::string_view s) {
    return MapText(s, [](char32_t c) { return ToUpper(c); });
}
std::string ToLower(std::string_view s) {
    return MapText(s, [](char32_t c) { return ToLower(c); });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Invalid bytes survive ToUpper unchanged, so they compare byte for byte.
    return ToUpper(a) == ToUpper(b);
}

std::string TrimSpaces(std::string_view s) {
    // Only U+0020 counts here; tabs and line ends are kept. For an all-space input, b is npos and
    // the result is empty.
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string TrimWhite(std::string_view s) {
    constexpr std::string_view ws = " \t\r\n\v\f";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // Guards against an endless loop, since find of an empty pattern always succeeds at pos.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (true) {
        const auto hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The scan resumes after the match, so matches do not overlap: "aaa" with from "aa" is
        // replaced once.
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::vector<std::string> Split(std::string_view s, std::string_view sep) {
    std::vector<std::string> parts;
    // An empty separator cannot cut, so the whole text is returned as one piece.
    if (sep.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    std::size_t pos = 0;
    while (true) {
        const auto hit = s.find(sep, pos);
        if (hit == std::string_view::npos) break;
        parts.emplace_back(s.substr(pos, hit - pos));
        pos = hit + sep.size();
    }
    // The tail after the last separator is always added, so n separators give n + 1 pieces and ""
    // gives {""}.
    parts.emplace_back(s.substr(pos));
    return parts;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        NextCodePoint(s, i);
        if (IsRawByte(s, start, i)) return false;
    }
    return true;
}

std::string JsonQuote(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        char32_t cp = NextCodePoint(s, i);
        // An invalid byte becomes U+FFFD, which AppendUtf8 writes as EF BF BD, so the output is
        // valid UTF-8.
        if (IsRawByte(s, start, i)) cp = 0xFFFD;
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (cp < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[(cp >> 4) & 0xF];
                    out += hex[cp & 0xF];
                } else {
                    // Non-ASCII code points are written literally as UTF-8, not escaped.
                    AppendUtf8(out, cp);
                }
        }
    }
    out += '"';
    return out;
}

std::string ToLf(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            // A CR LF pair is collapsed into one LF by skipping the LF that follows the CR.
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string ToCrLf(std::string_view s) {
    std::string out;
    // The extra twentieth of the size is room for the CR bytes added in front of LFs.
    out.reserve(s.size() + s.size() / 20);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An LF already preceded by CR is left alone, so running the function twice adds nothing;
        // a lone CR is not changed.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

}  // namespace vm::text
