/*
 * Scores a book's pages against a query and builds sorted result lists. SearchPages splits the
 * query at spaces, folds ASCII case unless matchCase, reads each searchable page file and scores
 * it with ScoreCompared, which pools ScoreText weights over body, title, description and keywords.
 * Pages scoring above zero become ListItems; ListedPages instead takes listed pages with score 0
 * and their sort keys. Both lists are sorted by a quick sort ordered by ListOrderLess: higher
 * score first, then sort key, title and description, then path.
 */
#include "bookviewer/runtime/search.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace bv::viewer {

namespace {

// -1, 0 or 1: a non-empty text before an empty one, two non-empty ones by bytes.
int CompareKey(const std::string& a, const std::string& b) {
    // An empty text sorts after any non-empty one, so items without a sort key fall to the end;
    // two empty texts compare equal and the next field decides.
    if (a.empty() != b.empty()) return a.empty() ? 1 : -1;
    const int c =
        std::string_view(a).compare(b);  // char_traits<char>::compare is unsigned-byte order
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Each element is shifted left past the larger ones before it; a range of one element is left as
// it is.
void InsertionSort(std::vector<ListItem>& v, std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo + 1; i <= hi; ++i) {
        ListItem x = std::move(v[i]);
        std::size_t j = i;
        while (j > lo && ListOrderLess(x, v[j - 1])) {
            v[j] = std::move(v[j - 1]);
            --j;
        }
        v[j] = std::move(x);
    }
}

// Sorts v[lo..hi] (inclusive).
void QuickSort(std::vector<ListItem>& v, std::size_t lo, std::size_t hi) {
    while (hi > lo) {
        // Ranges of 16 or fewer go to insertion sort, which also keeps the median of three below
        // working on at least 17 elements.
        if (hi - lo + 1 <= 16) {
            InsertionSort(v, lo, hi);
            return;
        }
        const std::size_t mid = lo + (hi - lo) / 2;
        // Median of three into v[mid], then moved to v[hi - 1] as the pivot.
        if (ListOrderLess(v[mid], v[lo])) std::swap(v[mid], v[lo]);
        if (ListOrderLess(v[hi], v[lo])) std::swap(v[hi], v[lo]);
        if (ListOrderLess(v[hi], v[mid])) std::swap(v[hi], v[mid]);
        // After the three swaps v[lo] <= pivot <= v[hi], so the inner scans need no bounds checks:
        // i stops at the pivot in v[hi - 1] at the latest, and j stops at v[lo].
        std::swap(v[mid], v[hi - 1]);
        const ListItem& pivot = v[hi - 1];
        std::size_t i = lo;
        std::size_t j = hi - 1;
        while (true) {
            while (ListOrderLess(v[++i], pivot)) {
            }
            while (ListOrderLess(pivot, v[--j])) {
            }
            if (i >= j) break;
            std::swap(v[i], v[j]);
        }
        // The pivot goes to its final place i, between the two partitions.
        std::swap(v[i], v[hi - 1]);
        // v[lo..i-1] <= pivot <= v[i+1..hi]; recurse into the smaller side.
        if (i - lo < hi - i) {
            if (i > lo) QuickSort(v, lo, i - 1);
            lo = i + 1;
        } else {
            QuickSort(v, i + 1, hi);
            if (i == lo) return;
            hi = i - 1;
        }
    }
}

}  // namespace

bool ListOrderLess(const ListItem& a, const ListItem& b) {
    // A higher score sorts first.
    if (a.Score != b.Score) return a.Score > b.Score;
    if (int c = CompareKey(a.SortKey, b.SortKey); c != 0) return c < 0;
    if (int c = CompareKey(a.PageTitle, b.PageTitle); c != 0) return c < 0;
    if (int c = CompareKey(a.Description, b.Description); c != 0) return c < 0;
    return std::string_view(a.Path).compare(b.Path) < 0;
}

void SortListItems(std::vector<ListItem>& items) {
    // Fewer than two items need no sorting, and returning here keeps size() - 1 from wrapping on
    // an empty vector.
    if (items.size() < 2) return;
    QuickSort(items, 0, items.size() - 1);
}

// Only the space character separates words; tabs stay inside them. "  a  bc" gives {"a", "bc"},
// and an all-space query gives no words.
std::vector<std::string> SplitQuery(std::string_view query) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < query.size()) {
        while (i < query.size() && query[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < query.size() && query[i] != ' ')
            ++i;
        if (i > start) words.emplace_back(query.substr(start, i - start));
    }
    return words;
}

void UpperAsciiInPlace(std::string& s) {
    // Branch-free so that the compiler turns the loop into vector code.
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        // For bytes below 'a' the unsigned difference wraps to a large value, so only 'a'..'z'
        // lose 32; bytes of 0x80 and above, and so UTF-8, are unchanged.
        c = static_cast<char>(u - (static_cast<unsigned char>(u - 'a') < 26 ? 32 : 0));
    }
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    UpperAsciiInPlace(out);
    return out;
}

void ScoreText(std::string_view word, std::string_view text, bool doubleWeight, int64_t* numerator,
               int64_t* denominator) {
    const int64_t n = static_cast<int64_t>(text.size());
    // An empty text adds nothing to numerator or denominator, so an empty title or description
    // does not lower the mean.
    if (n == 0) return;
    const int64_t c = std::clamp<int64_t>(static_cast<int64_t>(word.size()), 1, 10);
    int64_t p = 0;
    // An empty word counts as absent, though its weight, with c clamped to 1, is still added.
    const std::size_t first = word.empty() ? std::string_view::npos : text.find(word);
    if (first != std::string_view::npos) {
        // The first occurrence's first byte is blanked and the search repeated
        // from there; since a word holds no blank, that is a search from the next byte.
        const std::size_t second = text.find(word, first + 1);
        // One occurrence scores 1000; for a repeated word p is the share of text after the second
        // one: n = 1000, second at 250 gives 750. An absent word gives 0 but still adds its
        // weight.
        p = second == std::string_view::npos ? 1000 : (n - static_cast<int64_t>(second)) * 1000 / n;
    }
    // Longer words weigh more, and short texts gain up to 1000: c = 5, n = 1000 gives 250 + 500 =
    // 750.
    int64_t w = 10 * c * c + std::min<int64_t>(c * 100000 / n, 1000);
    if (doubleWeight) w *= 2;
    *numerator += p * w;
    *denominator += w;
}

namespace {

// The score of a page whose texts and words are already in the case used for comparing.
int ScoreCompared(const std::vector<std::string>& words, std::string_view text,
                  std::string_view title, std::string_view desc, std::string_view keys) {
    if (text.empty() || words.empty()) return 0;
    int64_t num = 0;
    int64_t den = 0;
    for (const std::string& w : words) {
        ScoreText(w, text, false, &num, &den);
        ScoreText(w, title, false, &num, &den);
        ScoreText(w, desc, false, &num, &den);
        ScoreText(w, keys, true, &num, &den);
    }
    if (den == 0) return 0;
    // The weighted mean of p (0..1000) times 10, held within 0..10000.
    return static_cast<int>(std::clamp<int64_t>(num * 10 / den, 0, 10000));
}

// Reads the page text as ReadPageText does into buf, whose memory is reused
// from page to page.
void ReadPageTextInto(const std::string& path, std::string& buf) {
    constexpr std::size_t kLimit = 63999;
    // The buffer is sized to the limit so read can write straight into it; bytes past 63999 are
    // never read.
    buf.resize(kLimit);
    std::size_t got = 0;
    // A file that cannot be opened gives empty text and so a score of 0.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        while (got < kLimit) {
            const ssize_t n = ::read(fd, buf.data() + got, kLimit - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    // The text ends at the first NUL byte.
    const void* zero = std::memchr(buf.data(), '\0', got);
    buf.resize(zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buf.data()) : got);
}

}  // namespace

int ScorePage(const std::vector<std::string>& words, std::string_view pageText,
              const PageEntry& page, bool matchCase) {
    if (pageText.empty() || words.empty()) return 0;
    if (matchCase)
        return ScoreCompared(words, pageText, page.PageTitle, page.Description, page.Keywords);
    // Here words and texts are folded per call; SearchPages folds the words once instead.
    std::vector<std::string> upper;
    upper.reserve(words.size());
    for (const std::string& w : words)
        upper.push_back(UpperAscii(w));
    return ScoreCompared(upper, UpperAscii(pageText), UpperAscii(page.PageTitle),
                         UpperAscii(page.Description), UpperAscii(page.Keywords));
}

std::string ReadPageText(const std::string& path) {
    std::string buf;
    ReadPageTextInto(path, buf);
    return buf;
}

std::vector<ListItem> SearchPages(const std::vector<PageEntry>& pages, const std::string& folder,
                                  std::string_view query, bool matchCase,
                                  const ProgressStep& step) {
    std::vector<std::string> words = SplitQuery(query);
    if (!matchCase)
        for (std::string& w : words)
            UpperAsciiInPlace(w);
    std::vector<ListItem> items;
    // total is one more than the page count so the loop's progress stays below 100: three pages
    // report 25, 50 and 75.
    const std::size_t total = pages.size() + 1;
    // One buffer for the page text and three for the short texts, each
    // folded in place: no copy of a page is made.
    std::string text, title, desc, keys;
    std::string path = folder;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        if (step) step(static_cast<int>(100 * (k + 1) / total));
        const PageEntry& page = pages[k];
        // Skipped pages still report progress above.
        if (page.Searchable == 0 || words.empty()) continue;
        // The path is cut back to the folder and the file name appended, with no separator
        // inserted between them.
        path.resize(folder.size());
        path += page.FileName;
        ReadPageTextInto(path, text);
        int score = 0;
        if (matchCase) {
            score = ScoreCompared(words, text, page.PageTitle, page.Description, page.Keywords);
        } else if (!text.empty()) {
            UpperAsciiInPlace(text);
            title.assign(page.PageTitle);
            UpperAsciiInPlace(title);
            desc.assign(page.Description);
            UpperAsciiInPlace(desc);
            keys.assign(page.Keywords);
            UpperAsciiInPlace(keys);
            score = ScoreCompared(words, text, title, desc, keys);
        }
        // The sort key is left empty, so results order by score, then title.
        if (score > 0) items.push_back({page.PageTitle, page.Description, path, score, {}});
    }
    SortListItems(items);
    return items;
}

std::vector<ListItem> ListedPages(const std::vector<PageEntry>& pages, const std::string& folder,
                                  std::size_t limit, const ProgressStep& step) {
    std::vector<ListItem> items;
    const std::size_t total = pages.size() + 1;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        // A limit of 0 means no limit; the first listed pages in table order are kept, and only
        // they are sorted.
        if (limit != 0 && items.size() >= limit) break;
        if (step) step(static_cast<int>(100 * (k + 1) / total));
        const PageEntry& page = pages[k];
        if (page.Listed == 0) continue;
        items.push_back(
            {page.PageTitle, page.Description, folder + page.FileName, 0, page.SortKey});
    }
    SortListItems(items);
    return items;
}

bool AnySearchable(const std::vector<PageEntry>& pages) {
    return std::any_of(pages.begin(), pages.end(),
                       [](const PageEntry& p) { return p.Searchable != 0; });
}

bool AnyListed(const std::vector<PageEntry>& pages) {
    return std::any_of(pages.begin(), pages.end(),
                       [](const PageEntry& p) { return p.Listed != 0; });
}

}  // namespace bv::viewer
