#pragma once
// A book's table of contents. A book names one of its pages as its contents
// (the manifest key Contents, or the contents an importer makes): a page of
// nested <ul>/<ol> lists whose items hold <a href> links; other markup around
// them is ignored. The viewer turns that tree into its Topics and its own
// contents page.
//
// The archive keeps the reference as the book constant ViewerContents, whose
// value is the page's FileName. Books without it have no contents; viewers
// that do not know it see one more constant and nothing else.

#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"

namespace bv::booktext {

// The book constant that names the contents page.
inline constexpr const char* kContentsConstant = "ViewerContents";

// The contents page a book's constants name ("" when none).
std::string ContentsPageName(const std::vector<BookConstant>& constants);

// Sets (or replaces) the constant that names the contents page.
void SetContentsPage(std::vector<BookConstant>& constants, const std::string& fileName);

// One entry of the contents tree.
struct ContentsEntry {
    std::string Title;                    // the link's text (or the item's, when it has no link)
    std::string Href;                     // the link's href as written ("" when none)
    std::vector<ContentsEntry> Children;  // the nested list's entries
};

// Limits that keep a hostile contents page from costing much: deeper lists
// are cut off, entries past the count are dropped.
inline constexpr int kMaxContentsDepth = 64;
inline constexpr std::size_t kMaxContentsEntries = 100000;

// The contents tree of an HTML page. The lists are taken from a <nav> marked
// as the table of contents (epub:type="toc" or role="doc-toc") when the page
// has one; else from the whole page without its navigation, header, footer
// and aside regions (role="navigation" included); when that leaves no list,
// from the whole page. Every list that is not inside another one adds its
// items to the first level, in page order. Items without a title and a link
// give their nested entries to the level above.
std::vector<ContentsEntry> ParseContents(std::string_view html);

// Number of entries of a tree, nested ones included.
std::size_t CountEntries(const std::vector<ContentsEntry>& entries);

// Where an href of the page pageName (a FileName) leads inside the book: the
// FileName it names (percent escapes decoded, "." and ".." resolved against
// the page's folder) followed by its "#fragment" when it has one; "#frag"
// alone leads into the page itself. An address with a scheme (https:, mailto:)
// comes back unchanged. "" when the href leaves the book or is empty.
std::string ResolveHref(std::string_view pageName, std::string_view href);

// True when an href (as ResolveHref returns it) is an address with a scheme.
bool IsOutsideHref(std::string_view href);

}  // namespace bv::booktext
