#pragma once
// Inflection of thesaurus alternatives: splitting one of the endings "ing",
// "ed" or "s" off a word, and putting a found list of alternatives back into
// the form of the full word. Plain string functions without state.

#include <array>
#include <string>
#include <string_view>

namespace vm::synonyms {

// (stem, ending) of word: the ending is "ing", "ed" or "s" (compared in lower
// case), the stem keeps the word's letter case; both empty when the word has
// none of these endings. Index 0 is the stem, index 1 the ending.
std::array<std::string, 2> SplitSuffix(std::string_view word);

// The items of list (cut at every ",", trimmed, lower-cased) with ending
// appended, separated by ", "; items containing a space are dropped, and the
// item's end is adjusted first ("ed"/"ing" drop a final "e", "ing" drops an
// "ing" already there, "s" turns a final "y" into "ie").
std::string ReinflectList(std::string_view list, std::string_view ending);

}  // namespace vm::synonyms
