/*
 * Builds and searches a sorted index of positions over a string array under a binary or
 * case-insensitive compare method. FoldNext and CompareText give the case-insensitive order, and
 * Compare picks between that and byte order. NdxCreate and NdxCreateByInsertion build the same
 * stable index by two different methods. NdxBinarySearch finds some entry equal to a text.
 * NdxFindFirst moves back to the first entry of that run, and NdxFindNext steps forward through
 * it. Both share the caller's lastMatch entry as their cursor, so NdxFindNext follows only an
 * NdxFindFirst with the same text and range. NdxFindSequence drives the two to count or locate
 * sequences.
 */
#include "tokenizer/string_array_ndx.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "common/text.h"

namespace vm::tokenizer::basStringArrayNdx {
namespace {

// Folded value of the character starting at s[i]; advances i past it.
// Invalid bytes fold to values above every code point so they never equal a character.
char32_t FoldNext(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // ASCII takes a fast path that folds only A-Z to a-z, for example 'A' (0x41) to 'a' (0x61);
    // every other ASCII byte stays as it is.
    if (b < 0x80) {
        ++i;
        return (b >= 'A' && b <= 'Z') ? static_cast<char32_t>(b + 32) : b;
    }
    const std::size_t start = i;
    const char32_t cp = text::NextCodePoint(s, i);
    // A byte of 0x80 or above that NextCodePoint consumed alone is not a valid sequence. 0x110000
    // plus the byte lies above the last code point U+10FFFF, so such a byte sorts after every
    // character and never equals one.
    if (i - start == 1) return 0x110000 + b;  // a byte that is not valid UTF-8
    return text::ToLower(text::ToUpper(cp));
}

int CompareText(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t fa = FoldNext(a, i);
        const char32_t fb = FoldNext(b, j);
        if (fa != fb) return fa < fb ? -1 : 1;
    }
    // When one text runs out first, the longer text is the greater one, so "ab" against "abc"
    // gives -1.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

int CompareBinary(std::string_view a, std::string_view b) {
    // Clamps the string_view result to -1, 0 or 1 so both methods report alike.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool Equal(std::string_view a, std::string_view b, int method) {
    // Binary equality needs no ordering, so it uses a plain byte comparison.
    if (method == 0) return a == b;
    return CompareText(a, b) == 0;
}

}  // namespace

SearchRange WholeRange(std::int32_t last) {
    // For last 9 the range is {0, 4, 9}. For an empty index, last -1 gives {0, 0, -1}, which the
    // bisection treats as a window with no entries.
    return SearchRange{0, last / 2, last};
}

int Compare(std::string_view a, std::string_view b, int method) {
    return method == 0 ? CompareBinary(a, b) : CompareText(a, b);
}

void NdxCreate(const std::vector<std::string>& strings, std::vector<std::int32_t>& index,
               int method) {
    index.resize(strings.size());
    // The positions start in text order 0..n-1. Because the sort is stable, equal strings keep
    // that order, which lets NdxFindFirst return the smallest position by taking the first entry
    // of a run.
    std::iota(index.begin(), index.end(), 0);
    if (method == 0) {
        std::stable_sort(index.begin(), index.end(), [&](std::int32_t x, std::int32_t y) {
            return strings[static_cast<std::size_t>(x)] < strings[static_cast<std::size_t>(y)];
        });
    } else {
        std::stable_sort(index.begin(), index.end(), [&](std::int32_t x, std::int32_t y) {
            return CompareText(strings[static_cast<std::size_t>(x)],
                               strings[static_cast<std::size_t>(y)]) < 0;
        });
    }
}

void NdxCreateByInsertion(const std::vector<std::string>& strings, std::vector<std::int32_t>& index,
                          int method) {
    const auto n = static_cast<std::int32_t>(strings.size());
    index.assign(strings.size(), 0);
    if (n == 0) return;
    auto at = [&](std::int32_t entry) -> const std::string& {
        return strings[static_cast<std::size_t>(index[static_cast<std::size_t>(entry)])];
    };
    index[0] = 0;
    for (std::int32_t i = 1; i < n; ++i) {
        const std::string& s = strings[static_cast<std::size_t>(i)];
        std::int32_t lower = 0;
        const std::int32_t found =
            NdxBinarySearch(strings, index, 0, (i - 1) / 2, i - 1, s, method, lower);
        std::int32_t place = 0;
        // Walks forward from `from` to the first entry greater than s (i when none).
        auto forward = [&](std::int32_t from) {
            std::int32_t j = from;
            while (j < i && Compare(at(j), s, method) <= 0)
                ++j;
            return j;
        };
        // Each case ends with place just after every entry that is not greater than s, so equal
        // strings stay in text order. For example, ["b","a","b"] gives [1] then [1,0] then
        // [1,0,2].
        if (found >= 0) {
            place = forward(found);
        } else if (lower > i - 1) {
            place = i;
        } else if (Compare(s, at(lower), method) >= 0) {
            place = forward(lower);
        } else {
            std::int32_t j = lower;
            while (j >= 0 && Compare(at(j), s, method) > 0)
                --j;
            place = j + 1;
        }
        // Shifts entries place..i-1 up one slot to open entry place for position i.
        std::move_backward(index.begin() + place, index.begin() + i, index.begin() + i + 1);
        index[static_cast<std::size_t>(place)] = i;
    }
}

std::int32_t NdxBinarySearch(const std::vector<std::string>& strings,
                             const std::vector<std::int32_t>& index, std::int32_t first,
                             std::int32_t probe, std::int32_t last, std::string_view text,
                             int method, std::int32_t& finalLower) {
    std::int32_t lo = first, hi = last, mid = probe;
    auto at = [&](std::int32_t entry) -> const std::string& {
        return strings[static_cast<std::size_t>(index[static_cast<std::size_t>(entry)])];
    };
    // Within the loop only entries strictly between lo and hi are compared. The scan after the
    // loop covers lo and hi themselves.
    while (hi - lo >= 2) {
        // A probe outside the open window would stop the narrowing; take the middle instead.
        if (mid <= lo || mid >= hi) mid = lo + (hi - lo) / 2;
        const int c = Compare(text, at(mid), method);
        if (c < 0) {
            hi = mid;
            // The next probe is halfway into the narrowed window; for example, with lo 0 and mid
            // 4, it becomes 2.
            mid = lo + (mid - lo) / 2;
        } else if (c > 0) {
            lo = mid;
            mid = mid + (hi - mid) / 2;
        } else {
            finalLower = lo;
            return mid;
        }
    }
    std::int32_t result = -1;
    for (std::int32_t e = lo; e <= hi; ++e)
        if (Compare(text, at(e), method) == 0) result = e;
    finalLower = lo;
    return result;
}

std::int32_t NdxFindFirst(const std::vector<std::string>& strings,
                          const std::vector<std::int32_t>& index, const SearchRange& range,
                          std::string_view text, std::int32_t& lastMatch, int method) {
    auto at = [&](std::int32_t entry) -> const std::string& {
        return strings[static_cast<std::size_t>(index[static_cast<std::size_t>(entry)])];
    };
    std::int32_t start = -1;
    // A lastMatch inside the range whose string is byte-equal to text skips the bisection.
    if (lastMatch >= range.first && lastMatch <= range.last && at(lastMatch) == text) {
        start = lastMatch;
    } else {
        std::int32_t lower = 0;
        start = NdxBinarySearch(strings, index, range.first, range.probe, range.last, text, method,
                                lower);
        if (start < 0) {
            lastMatch = -1;
            return -1;
        }
    }
    // Equal strings are adjacent in the index, so stepping back finds the run's first entry, which
    // is the smallest position.
    while (start > range.first && Equal(at(start - 1), text, method))
        --start;
    lastMatch = start;
    return index[static_cast<std::size_t>(start)];
}

std::int32_t NdxFindNext(const std::vector<std::string>& strings,
                         const std::vector<std::int32_t>& index, const SearchRange& range,
                         std::string_view text, std::int32_t& lastMatch, int method) {
    // Only the very next entry can continue the run. The lastMatch < range.last check keeps it
    // inside the range.
    if (lastMatch >= range.first && lastMatch < range.last) {
        const std::int32_t next = lastMatch + 1;
        const std::int32_t pos = index[static_cast<std::size_t>(next)];
        if (Equal(strings[static_cast<std::size_t>(pos)], text, method)) {
            lastMatch = next;
            return pos;
        }
    }
    lastMatch = -1;
    return -1;
}

std::int32_t NdxFindSequence(const std::vector<std::string>& strings,
                             const std::vector<std::int32_t>& index, const SearchRange& range,
                             std::int32_t& lastMatch, int method, std::int32_t& occurrence,
                             const std::vector<std::string>& seq, std::int32_t seqUpper) {
    // seqUpper 2 needs at least 3 elements; seqUpper 0 or below needs only element 0.
    if (seq.empty() || (seqUpper > 0 && static_cast<std::size_t>(seqUpper) >= seq.size()))
        throw std::invalid_argument("token sequence holds " + std::to_string(seq.size()) +
                                    " texts, fewer than its upper index " +
                                    std::to_string(seqUpper) + " needs");
    const bool countMode = occurrence == -1;
    const auto lastPos = static_cast<std::int64_t>(strings.size()) - 1;
    std::int32_t count = 0;
    // Places of seq[0] come in ascending position order, so the N-th counted place is the N-th in
    // the text.
    for (std::int32_t p = NdxFindFirst(strings, index, range, seq[0], lastMatch, method); p >= 0;
         p = NdxFindNext(strings, index, range, seq[0], lastMatch, method)) {
        bool match = true;
        if (seqUpper > 0) {
            // The check is made in 64 bits so p + seqUpper cannot overflow. With 5 strings
            // (lastPos 4), p 3 and seqUpper 2 give 5, leaving no room for the sequence.
            if (static_cast<std::int64_t>(p) + seqUpper > lastPos) {
                match = false;
            } else {
                for (std::int32_t j = 1; j <= seqUpper && match; ++j)
                    match = Equal(strings[static_cast<std::size_t>(p + j)],
                                  seq[static_cast<std::size_t>(j)], method);
            }
        }
        if (!match) continue;
        ++count;
        if (!countMode && count == occurrence) return p;
    }
    // In count mode the total is returned through occurrence, while the return value stays -1.
    if (countMode) occurrence = count;
    return -1;
}

}  // namespace vm::tokenizer::basStringArrayNdx
