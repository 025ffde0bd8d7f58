#pragma once
// The thesaurus page layout: pure functions over the page's body text and
// over the article tokens, used by the lookup and the confirm window.

#include <string>
#include <string_view>
#include <vector>

namespace vm::synonyms {

// One entry of a thesaurus page: the headword of a "Main Entry:" line and
// the synonyms text of the "Synonyms:" line three lines below it.
struct ThesaurusEntry {
    std::string headword;  // the entry word (a homograph number dropped)
    std::string synonyms;  // the comma-separated synonyms as printed
    bool operator==(const ThesaurusEntry&) const = default;
};

// What a page yields.
struct ParsedPage {
    std::string result;                   // trimmed synonyms of the last entry, "" when none
    std::vector<ThesaurusEntry> entries;  // entries in page order (re-inflected when suffix is set)
};

// Reads the entries of a page text whose lines are separated by CR LF. When
// suffix is not empty, headword and synonyms of each entry are passed through
// ReinflectList with it; the result is not.
ParsedPage ParsePageText(std::string_view pageText, std::string_view suffix);

// The confirm window's question for word + suffix.
std::string ConfirmQuestion(std::string_view word, std::string_view suffix);

// The confirm window's caption for word.
std::string ConfirmCaption(std::string_view word);

// The article text around the token of 1-based row rowNumber: tokens
// max(row - 21, 0) to that + 40 of tokens, joined with nothing between.
std::string ContextLine(const std::vector<std::string>& tokens, int rowNumber);

// The request address: the search address (ending in "search?q=") followed
// by the word, percent-encoded (every byte but A-Z, a-z, 0-9 and "-._~"), so
// blanks, letters outside ASCII and "&", "#", "+" reach the server as text.
std::string RequestAddress(std::string_view searchAddress, std::string_view word);

// Renders entries in the page layout the parser reads ("Main Entry:",
// "Part of Speech:", "Definition:", "Synonyms:" lines, CR LF, a blank line
// between entries). partsOfSpeech and definitions may be shorter than entries.
std::string RenderPageText(const std::vector<ThesaurusEntry>& entries,
                           const std::vector<std::string>& partsOfSpeech,
                           const std::vector<std::string>& definitions);

}  // namespace vm::synonyms
