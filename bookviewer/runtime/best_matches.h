#pragma once
// The "Best matches" order of the book search: an index over the main text of
// every searchable page (see ExtractMainText), cut into sections at headings,
// and a ranking that weighs how often a query word occurs in a section
// against how common it is in the book (BM25 with fields): words in a page's
// title or keywords and in a section's heading count more than words in its
// body. A section whose heading (or a page whose title before a dash or
// colon) is just the query's words counts double: it is named after what the
// reader asked for. A page's score is that of its title plus its best section
// plus a little of its next two sections, shrunk when it lacks some of the
// query's words.
//
// Queries: words separated by blanks; "quoted words" must occur as a phrase
// (a page without every quoted phrase is left out); a word ending in '*'
// matches every word that begins with it; a word that holds punctuation
// ("f-string", "asyncio.run") is read as the phrase of its parts; two plain
// words next to each other also score as a phrase, so that pages holding
// them side by side come first. A whole word also finds its English plural
// or singular ("decorators" - "decorator", "libraries" - "library"). Letters
// are compared without case unless match case is asked for. Words are runs of
// ASCII letters, digits, '_' and any non-ASCII bytes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/runtime/search.h"

namespace bv::viewer {

// One part of a best-matches query: a word or a phrase of words.
struct QueryPart {
    std::vector<std::string> words;  // the words in order (as typed, without '*' and quotes)
    std::vector<bool> prefix;        // per word: it ended in '*'
    bool required = false;           // a quoted phrase: pages without it are left out
    bool adjacency = false;          // the phrase of two neighbouring plain words
};

// The parts of a query; none when it holds no word.
std::vector<QueryPart> ParseBestQuery(std::string_view query);

// The words to mark in snippets and on the pages (every word of the query's
// parts once, without quotes and '*').
std::vector<std::string> BestQueryWords(std::string_view query);

// The index of a book's searchable pages. Built once; searched from any thread.
class BestMatchIndex {
  public:
    // Reads every Searchable page of pages (whole files under folder, which
    // ends in '/'); a page that cannot be read is left out. step, when given,
    // is called with the percentage once per page.
    // When *stop turns true the build ends early with the pages read so far.
    static std::shared_ptr<const BestMatchIndex> Build(const std::vector<PageEntry>& pages,
                                                       const std::string& folder,
                                                       const ProgressStep& step = nullptr,
                                                       const std::atomic<bool>* stop = nullptr);

    // One ranked page.
    struct Ranked {
        std::size_t page = 0;  // index in the page table
        double score = 0;      // higher is better
        std::size_t section = 0;  // the best section (for the snippet)
    };
    // The pages matching the query, best first (ties by page table order).
    std::vector<Ranked> Rank(std::string_view query, bool matchCase) const;

    // The results as list items in best-matches order: Score 1..10000 (the
    // best page 10000), Hits and a Snippet around the first hit in the best
    // section, all from the main text.
    std::vector<ListItem> Search(std::string_view query, bool matchCase) const;

    // Pages indexed, sections and distinct words, bytes held (about).
    std::size_t PageCount() const;
    std::size_t SectionCount() const;
    std::size_t WordCount() const;
    std::size_t MemoryBytes() const;

    struct Data;
    explicit BestMatchIndex(std::unique_ptr<Data> data);
    ~BestMatchIndex();

  private:
    std::unique_ptr<Data> d_;
};

}  // namespace bv::viewer
