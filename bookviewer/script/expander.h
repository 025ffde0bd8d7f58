#pragma once
// Text expansion: replacing variable references ([Name], or {[Name]} inside
// page files) by user variables, plug-in variables, built-in variables, book
// constants and the two escapes, in that order. Also the text-to-markup
// conversion used for constants and by the ToMarkup command.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/script/host.h"

namespace bv::script {

class PluginHost;

// Which delimiters a reference uses.
enum class Delimiters { Normal, File };

// The built-in variable names, in replacement order (48 names).
const std::vector<std::string_view>& BuiltinVariableNames();
// The names of the escape variables, whose values are the normal delimiters.
inline constexpr std::string_view kEscapeOpenName = "LBracket";
inline constexpr std::string_view kEscapeCloseName = "RBracket";

// The text with HTML-significant characters escaped and line ends turned into
// line breaks, blanks kept visible (thirteen fixed replacements).
std::string ToMarkup(const std::string& text);

// Replaces references in texts and page files for one book.
class TextExpander {
  public:
    // An expander over the book, the viewer and (optionally) the plug-ins.
    TextExpander(ProjectContext& context, ScriptHost& host, PluginHost* plugins = nullptr);

    // Trims text and replaces its references; an all-blank text comes back
    // unchanged, a text without both delimiters comes back trimmed.
    std::string Expand(const std::string& text, Delimiters mode = Delimiters::Normal);

    // As Expand, but blanks at both ends are kept (quoted arguments).
    std::string ExpandKeepingBlanks(const std::string& text, Delimiters mode = Delimiters::Normal);

    // Replaces the references of text (not trimmed) in the given mode.
    std::string ReplaceReferences(std::string text, Delimiters mode);

    // Expands file-mode references inside a written page file; rewrites the
    // file only when its text changed. Returns false when the file cannot be
    // read or fully written.
    bool ExpandFile(const std::string& path);

    // True when the last expansion stopped because its result would have
    // grown by more than kMaxExpansionGrowth bytes; that text came back as it
    // was before the reference that would have passed the bound.
    bool Overflowed() const { return overflowed_; }
    // Why the last expansion stopped ("" when it did not).
    const std::string& OverflowReason() const { return overflowReason_; }

    // The value of built-in variable name (one of BuiltinVariableNames), or nothing.
    std::optional<std::string> BuiltinValue(std::string_view name);

    // The folder values taken on the first expansion (for documentation and tests).
    struct Folders {
        std::string windows;     // counterpart of the Windows folder: /usr
        std::string system;      // counterpart of the system folder: /usr/bin
        std::string temporary;   // TMPDIR or /tmp
        std::string viewer;      // folder of the viewer's executable
        std::string extraction;  // the extraction folder
    };
    // The first-expansion folders (computed on first use), each without a trailing '/'.
    const Folders& FolderValues();

  private:
    ProjectContext& context_;
    ScriptHost& host_;
    PluginHost* plugins_;
    bool ReplaceBounded(std::string& text, std::string_view from, std::string_view to,
                        std::size_t limit);

    bool foldersReady_ = false;
    bool overflowed_ = false;
    std::string overflowReason_;
    Folders folders_;
    std::string resourceBase_;
    std::string executable_;
};

}  // namespace bv::script
