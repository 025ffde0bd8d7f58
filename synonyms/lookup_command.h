#pragma once
// The command-line thesaurus lookup: looks a word up as the suggestions
// window does with "Manual" ticked (no confirm window) and prints what it
// found in a labelled form, one line each:
//   entry: HEADWORD<TAB>SYNONYMS   every entry, in the order the confirm window shows them
//   result: ALTERNATIVES           what the lookup gives the word ("" when nothing)
// Offline the last entry is the best fit, and the result holds its single words.

#include <iosfwd>
#include <optional>
#include <string>

namespace vm::engine {
class Engine;
}

namespace vm::synonyms {

// What a command-line lookup is asked to do besides looking the word up.
struct LookupRequest {
    std::string urlOverride;              // replaces the search address when not empty
    std::optional<std::string> language;  // replaces ThesaurusLanguage of SETTINGS.INI when set
    bool store = false;                   // write the result to the word's file
    // The engine whose word filter (minimum letters, ignored words) and word
    // store are used; null: an engine on appFolder with the default configuration.
    engine::Engine* engine = nullptr;
};

// Looks word up as RunLookupCommand below does, for request.
int RunLookupCommand(const std::string& appFolder, const std::string& word,
                     const LookupRequest& request, std::ostream& out, std::ostream& err);

// Looks word up with the thesaurus settings of appFolder's SETTINGS.INI;
// a non-empty urlOverride replaces the search address. With store set, the
// result is written to the word's file in appFolder's word store (an empty
// result too: the word is then reviewed without alternatives). Returns 0 when
// something was found, 1 when nothing was (or the word file could not be
// written), 2 on a bad request (an empty word, an address not ending in
// "search?q=", a word that cannot have alternatives with --store); reasons go to err.
int RunLookupCommand(const std::string& appFolder, const std::string& urlOverride,
                     const std::string& word, std::ostream& out, std::ostream& err,
                     bool store = false);

}  // namespace vm::synonyms
