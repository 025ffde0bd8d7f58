#pragma once
// Page titles as a reader sees them. Titles come from a page's <title> or
// from the manifest; the viewer also meets titles stored by older builds
// that still hold character references ("&#8212;", "&lt;"). These functions
// decode such text, fold it for matching and order it naturally.

#include <string>
#include <string_view>

namespace bv::booktext {

// The text of a title as a reader sees it: HTML character references
// decoded (named, decimal and hexadecimal, as a browser decodes them in a
// <title>), runs of white space (including no-break spaces) made one blank,
// blanks at both ends dropped, bytes that are not UTF-8 made U+FFFD. Text
// without '&' and extra blanks comes back unchanged.
std::string DecodeTitle(std::string_view raw);

// Text made safe inside generated markup and attribute values: & first,
// then <, > and " become character references.
std::string EscapeMarkup(std::string_view text);

// White space runs (Unicode spaces and the no-break space among them) made
// one blank, none at the ends; bytes that are not UTF-8 are kept.
std::string FoldBlanks(std::string_view text);

// The decoded text of the first <title> element within the first 64 KB of
// an HTML page; "" when the page has none.
std::string HtmlPageTitle(std::string_view html);

// Removes a common tail from a title. The pattern is decoded like a title;
// '*' in it stands for any run of characters (none included), everything
// else is literal. The shortest tail of the title that matches the whole
// pattern is removed, then blanks at the end. A title that does not end with
// a match, or that would become empty, is returned unchanged.
// Example: " — Python * documentation" turns
// "asyncio — Asynchronous I/O — Python 3.11.2 documentation" into
// "asyncio — Asynchronous I/O".
std::string StripTitle(std::string_view title, std::string_view pattern);

// Text folded for matching and ordering: character references decoded,
// letters in lower case, accents dropped (é -> e), and the letters that do
// not decompose spelled out the way the index filter does (ß -> ss,
// æ -> ae, œ -> oe, ø -> o, ł -> l, đ -> d, ı -> i); blanks folded.
std::string FoldForMatch(std::string_view text);

// Natural order of two texts: compared folded (as FoldForMatch), runs of
// digits by their value ("2." before "10.", "007" equal to "7" and then
// ordered by the shorter run first), other text by code point. Texts equal
// when folded are ordered by their bytes, so the order is total.
// Returns <0, 0 or >0.
int NaturalCompare(std::string_view a, std::string_view b);

// NaturalCompare of two texts already folded by FoldForMatch, without the
// final comparison of the original bytes (0 when they are equal folded).
int NaturalCompareFolded(std::string_view fa, std::string_view fb);

}  // namespace bv::booktext
