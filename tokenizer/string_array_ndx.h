#pragma once
// basStringArrayNdx: a stable sorted index over a string array, kept in a
// separate array of positions, and the searches over it. The routines keep
// no state: each one works only on what it is given (the strings, the index,
// the compare method and, for the finds, the last match and search range).
//
// Compare methods:
//   0 (binary): byte order of the UTF-8 texts, which is code point order;
//     a text that is a prefix of the other is the smaller. (Code point order
//     differs from UTF-16 code unit order only for characters above U+FFFF
//     against U+E000..U+FFFF.)
//   1 (text): case-insensitive. Every code point is folded with
//     ToLower(ToUpper(cp)) (vm::text, simple one-to-one mappings), then the
//     folded code points are compared in order. Bytes that are not valid
//     UTF-8 fold to themselves and sort after every character. Texts that
//     differ only in case compare equal. The same comparison serves sorting
//     and searching, so the two always agree.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vm::tokenizer::basStringArrayNdx {

// The entries a search covers: first entry, first probe and last entry.
struct SearchRange {
    std::int32_t first = 0;  // first index entry of the range
    std::int32_t probe = 0;  // entry compared first by the bisection
    std::int32_t last = -1;  // last index entry of the range (-1: empty)
};

// The range over all entries of an index with upper entry `last`: 0, last \ 2, last.
SearchRange WholeRange(std::int32_t last);

// Three-way comparison of a and b under the compare method: <0, 0 or >0.
int Compare(std::string_view a, std::string_view b, int method);

// Fills index with the positions of strings in stable sorted order
// (a stable sort of the positions by the three-way comparison).
void NdxCreate(const std::vector<std::string>& strings, std::vector<std::int32_t>& index,
               int method);

// The same index built by binary insertion, one position at a time
// (quadratic in the worst case; kept to check and to measure against).
void NdxCreateByInsertion(const std::vector<std::string>& strings, std::vector<std::int32_t>& index,
                          int method);

// Bisection of entries first..last for text, starting at probe: the number of
// an entry whose string equals text, or -1. finalLower receives the lower
// bound of the window the bisection ended with.
std::int32_t NdxBinarySearch(const std::vector<std::string>& strings,
                             const std::vector<std::int32_t>& index, std::int32_t first,
                             std::int32_t probe, std::int32_t last, std::string_view text,
                             int method, std::int32_t& finalLower);

// The smallest position whose string equals text, or -1; lastMatch becomes
// the entry of that position (-1 when none). Starts from lastMatch when its
// string is exactly equal to text.
std::int32_t NdxFindFirst(const std::vector<std::string>& strings,
                          const std::vector<std::int32_t>& index, const SearchRange& range,
                          std::string_view text, std::int32_t& lastMatch, int method);

// The position of the entry after lastMatch when its string equals text
// (lastMatch moves there), otherwise -1 (lastMatch becomes -1).
std::int32_t NdxFindNext(const std::vector<std::string>& strings,
                         const std::vector<std::int32_t>& index, const SearchRange& range,
                         std::string_view text, std::int32_t& lastMatch, int method);

// Finds the sequence seq(0..seqUpper) among the strings (overlaps allowed).
// With occurrence = -1 (count mode) it writes the number of places into
// occurrence and returns -1; with occurrence = N >= 1 it returns the position
// of the N-th place, or -1 when there are fewer. seq must hold element 0 and
// every element up to seqUpper (std::invalid_argument otherwise).
std::int32_t NdxFindSequence(const std::vector<std::string>& strings,
                             const std::vector<std::int32_t>& index, const SearchRange& range,
                             std::int32_t& lastMatch, int method, std::int32_t& occurrence,
                             const std::vector<std::string>& seq, std::int32_t seqUpper);

}  // namespace vm::tokenizer::basStringArrayNdx
