#pragma once
// The book's full-text search and the ordering of every page list (search
// results, index page, topics popup). Texts are bytes; without match case
// they are compared with ASCII letters in upper case (other bytes as they are).
// All arithmetic is integer arithmetic.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"

namespace bv::viewer {

// One entry of a result list, the index page or the topics popup.
struct ListItem {
    std::string PageTitle;    // title shown for the page
    std::string Description;  // text shown under the title when enabled
    std::string Path;         // extraction folder + FileName
    int Score = 0;            // search score 0..10000 (0 in the index and topics)
    std::string SortKey;      // secondary ordering key (empty for search results)
    int Hits = -1;            // query words in the page's visible text (-1: not counted)
    std::string Snippet;      // markup of the text around the first hit ("" when none)
};

// The list order: higher score first; then SortKey, PageTitle and
// Description, each with a non-empty text before an empty one and two
// non-empty ones in ascending byte order; then Path ascending.
bool ListOrderLess(const ListItem& a, const ListItem& b);

// Sorts items into list order: insertion sort for ranges of at most 16
// items, a median-of-three quicksort above that (recursing into the smaller side).
void SortListItems(std::vector<ListItem>& items);

// The query's words: split at blanks, empty words dropped.
std::vector<std::string> SplitQuery(std::string_view query);

// ASCII letters of s in upper case, other bytes unchanged.
std::string UpperAscii(std::string_view s);
// The same, in place.
void UpperAsciiInPlace(std::string& s);

// Adds one (word, text) pair's P × W to *numerator and W to *denominator.
// c = word length clamped to 1..10, n = text length; an empty text adds
// nothing; P = 0 when the word does not occur, 1000 when it occurs once,
// else (n - e) × 1000 / n with e the offset of the second occurrence;
// W = 10·c² + min(c × 100000 / n, 1000), doubled for the keywords text.
// text and word must already be in the case used for comparing.
void ScoreText(std::string_view word, std::string_view text, bool doubleWeight, int64_t* numerator,
               int64_t* denominator);

// The score of a page for the query words: every word against the page text,
// PageTitle, Description and Keywords (keywords weighted double); numerator ×
// 10 / denominator, clamped to 0..10000. An empty page text scores 0.
int ScorePage(const std::vector<std::string>& words, std::string_view pageText,
              const PageEntry& page, bool matchCase);

// The text of a page file as the search reads it: at most 63,999 bytes, up to
// the first zero byte; "" when the file cannot be opened.
std::string ReadPageText(const std::string& path);

// Called with the progress percentage (0..100) once per page.
using ProgressStep = std::function<void(int)>;

// Searches every Searchable page of pages (files under folder, which ends in
// '/') for the query: items for the pages that score above 0, in list order.
std::vector<ListItem> SearchPages(const std::vector<PageEntry>& pages, const std::string& folder,
                                  std::string_view query, bool matchCase,
                                  const ProgressStep& step = nullptr);

// Every Listed page as a list item (with its SortKey), in list order; at most
// limit items taken in table order first (0 = no limit).
std::vector<ListItem> ListedPages(const std::vector<PageEntry>& pages, const std::string& folder,
                                  std::size_t limit = 0, const ProgressStep& step = nullptr);

// True when some page has Searchable set.
bool AnySearchable(const std::vector<PageEntry>& pages);
// True when some page has Listed set.
bool AnyListed(const std::vector<PageEntry>& pages);

}  // namespace bv::viewer
