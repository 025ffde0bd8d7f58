#pragma once
// Turns an HTML document into its body text the way a browser's body text
// reads: block elements and <br> end lines, runs of white space inside a
// line collapse to one space, scripts, styles and other non-rendered
// elements are dropped, character references are decoded. Lines are joined
// by CR LF.

#include <cstddef>
#include <string>
#include <string_view>

namespace vm::synonyms {

// The most start tags a page may have to be read. The parse time grows with
// the number of elements times their nesting depth, so a page of many deeply
// nested elements would hold the window for minutes; real pages stay far below.
inline constexpr std::size_t kMaxHtmlStartTags = 50000;

// The number of start tags in html ("<" followed by a letter; an upper bound).
std::size_t HtmlStartTags(std::string_view html);

// The body text of html (UTF-8), lines separated by CR LF; "" for a page with
// more than kMaxHtmlStartTags start tags.
std::string HtmlBodyText(std::string_view html);

}  // namespace vm::synonyms
