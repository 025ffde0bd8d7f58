#pragma once
// The command-line thesaurus lookup: looks a word up as the suggestions
// window does with "Manual" ticked (no confirm window), prints each entry
// found (headword, a tab, synonyms text; one entry a line) and then the
// lookup's result on a line of its own.

#include <iosfwd>
#include <string>

namespace vm::synonyms {

// Looks word up with the thesaurus settings of appFolder's SETTINGS.INI;
// a non-empty urlOverride replaces the search address. Returns 0 when
// something was found, 1 when nothing was, 2 on a bad request (an empty word,
// an address not ending in "search?q="); reasons go to err.
int RunLookupCommand(const std::string& appFolder, const std::string& urlOverride,
                     const std::string& word, std::ostream& out, std::ostream& err);

}  // namespace vm::synonyms
