#pragma once
// The fixed spellings of BookViewer's command language: markers, delimiters
// and limits. docs/script-language.md lists the same spellings for authors;
// change both together.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace bv::script::lang {

// Starts every command of a command sequence ("!!Message('Hi')").
inline constexpr std::string_view kCommandMarker = "!!";
// Names a script file relative to the extraction folder ("!:intro.scr").
inline constexpr std::string_view kScriptMarkerOne = "!:";
// Names a script file by a path that is expanded first ("!@[TempDir]/x.scr").
inline constexpr std::string_view kScriptMarkerTwo = "!@";
// Pads an action text shorter than two characters before its first two are looked at.
inline constexpr char kActionFiller = ' ';
// A script line starting with this character is a comment.
inline constexpr char kCommentMarker = '#';
// A script line starting with these three characters is a comment too.
inline constexpr std::string_view kLongCommentMarker = "REM";
// A script line starting with this character defines a label (":Loop").
inline constexpr char kLabelMarker = ':';
// First character of a literal text argument: @'no [expansion] here'.
inline constexpr char kLiteralMarker = '@';
// Opening and closing delimiter of a variable reference: [Name].
inline constexpr std::string_view kOpen = "[";
inline constexpr std::string_view kClose = "]";
// Page files write a reference as {[Name]}: this prefix, the reference, this suffix.
inline constexpr std::string_view kFilePrefix = "{";
inline constexpr std::string_view kFileSuffix = "}";
// Separates a plug-in's name from its variable or command name ("[demo.Counter]").
inline constexpr std::string_view kPluginSeparator = ".";
// Shared objects among the pages that end with this text are loaded as plug-ins.
inline constexpr std::string_view kPluginSuffix = ".bvplugin";
// Size of the working buffer of one command text; longer texts are refused.
inline constexpr std::size_t kMaxCommandBytes = 4096;
// Most arguments one command takes.
inline constexpr std::size_t kMaxArguments = 10;

// The scheme prefixes of addresses outside the book (opened by the desktop's
// browser, or refused by Go as relative pages), compared in lower case.
inline constexpr std::array<std::string_view, 5> kOutsidePrefixes = {"http:", "https:", "ftps:",
                                                                     "news:", "ftp:"};

// True when the address leads outside the book: lower-cased, with four
// blanks appended, it starts with one of kOutsidePrefixes. The viewer and the
// console runners share this one test.
inline bool IsOutsideAddress(std::string_view address) {
    std::string s(address);
    s += "    ";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::any_of(kOutsidePrefixes.begin(), kOutsidePrefixes.end(),
                       [&](std::string_view p) { return s.compare(0, p.size(), p) == 0; });
}

}  // namespace bv::script::lang
