#pragma once
// UTF-8 text helpers. Inside the programs text is UTF-8 in std::string;
// where a rule counts characters, a character is a Unicode code point.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vm::text {

// Decodes the code point starting at s[i] and advances i past it. Invalid
// bytes decode as themselves (one byte, value 0x80..0xFF) so nothing is lost.
char32_t NextCodePoint(std::string_view s, std::size_t& i);

// Appends the UTF-8 encoding of cp to out.
void AppendUtf8(std::string& out, char32_t cp);

// Number of code points in s.
std::size_t Length(std::string_view s);

// The first n code points of s (all of s when it is shorter).
std::string Left(std::string_view s, std::size_t n);

// Code points from 1-based position start, at most n of them (npos: to the end).
std::string Mid(std::string_view s, std::size_t start, std::size_t n = std::string::npos);

// Simple (one-to-one) Unicode upper- and lower-case mapping of one code point.
char32_t ToUpper(char32_t cp);
char32_t ToLower(char32_t cp);

// Whole-text case mappings, code point by code point.
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);

// Case-insensitive equality: both sides mapped to upper case, then compared exactly.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Removes leading and trailing space characters (U+0020 only, not tabs or line ends).
std::string TrimSpaces(std::string_view s);

// Removes leading and trailing blanks of any kind (space, tab, CR, LF, VT, FF).
std::string TrimWhite(std::string_view s);

// Replaces every occurrence of from (non-empty) by to, scanning left to right.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// Text with CR LF and lone CR as LF (what a toolkit text box shows).
std::string ToLf(std::string_view s);
// Text with every LF (not already after a CR) as CR LF.
std::string ToCrLf(std::string_view s);

// Cuts s at every occurrence of sep; every piece is kept, empty ones included.
std::vector<std::string> Split(std::string_view s, std::string_view sep);

// True when s is valid UTF-8.
bool IsValidUtf8(std::string_view s);

// The text as a JSON string literal (quotes included); invalid bytes become U+FFFD.
std::string JsonQuote(std::string_view s);

}  // namespace vm::text
