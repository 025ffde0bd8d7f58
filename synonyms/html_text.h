#pragma once
// Turns an HTML document into its body text the way a browser's body text
// reads: block elements and <br> end lines, runs of white space inside a
// line collapse to one space, scripts, styles and other non-rendered
// elements are dropped, character references are decoded. Lines are joined
// by CR LF.

#include <string>
#include <string_view>

namespace vm::synonyms {

// The body text of html (UTF-8), lines separated by CR LF.
std::string HtmlBodyText(std::string_view html);

}  // namespace vm::synonyms
