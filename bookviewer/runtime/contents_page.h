#pragma once
// The book's contents as the viewer shows it: the generated contents page (a
// tree of links whose levels fold), the Topics taken from its first level,
// page titles as a reader sees them, and the natural order of the index.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/runtime/booktext/contents.h"
#include "bookviewer/runtime/search.h"

namespace bv::viewer {

// File name of the generated contents page inside the extraction folder.
inline constexpr const char* kContentsPageName = "_bookviewer_contents.html";

// The most Topics taken from the contents' first level; the rest are reached
// through the contents page.
inline constexpr std::size_t kMaxContentsTopics = 40;

// The FileNames a book holds (a contents entry may name a page the book left out).
using StoredPages = std::unordered_set<std::string>;

// The address an entry's href leads to: a file:// address of the page in the
// extraction folder (with its #fragment), an outside address unchanged, or ""
// when it leads nowhere in the book (outside its folder, or, when stored is
// given, to a page it does not hold). pageName is the contents page's FileName.
std::string ContentsTarget(const std::string& folder, std::string_view pageName,
                           std::string_view href, const StoredPages* stored = nullptr);

// The generated contents page: the tree as nested lists, each entry with
// nested entries a <details> element (the first level open, deeper levels
// folded), buttons that open or fold every level, and a note when the book's
// contents page holds no list.
// Entries that lead nowhere keep their text without a link.
std::string ContentsPage(const BookSettings& s, const std::vector<booktext::ContentsEntry>& tree,
                         const std::string& folder, std::string_view pageName,
                         const StoredPages* stored = nullptr);

// The first level of the tree as Topics items, in the tree's order, at most
// limit of them; entries that lead nowhere in the book are left out.
std::vector<ListItem> ContentsTopics(const std::vector<booktext::ContentsEntry>& tree,
                                     const std::string& folder, std::string_view pageName,
                                     const StoredPages* stored = nullptr,
                                     std::size_t limit = kMaxContentsTopics);

// The index order: SortKey, PageTitle and Description each in natural order
// (folded, numbers by value, a non-empty text before an empty one), then Path.
bool IndexOrderLess(const ListItem& a, const ListItem& b);
// Sorts items into the index order (stable).
void SortIndexItems(std::vector<ListItem>& items);

// Decodes the titles of a loaded book the way a reader sees them (books made
// by older builds store character references such as "&#8212;").
void DecodeStoredTitles(std::vector<PageEntry>& pages);

// The page a --page name means when no FileName matches it: the page whose
// title equals the name folded (case and accents aside, references decoded);
// else the page with the longest title that starts the name at a word end
// (so the whole window title of a page whose stored title lost its common
// tail still finds it). -1 when none.
int FindPageByReaderTitle(const std::vector<PageEntry>& pages, std::string_view name);

}  // namespace bv::viewer
