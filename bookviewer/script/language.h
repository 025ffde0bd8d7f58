#pragma once
// The fixed spellings of BookViewer's command language: markers, delimiters
// and limits. docs/script-language.md lists the same spellings for authors;
// change both together.

#include <cstddef>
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

}  // namespace bv::script::lang
