#pragma once
// Spintax in and out of the word store: the article written as spintax (every
// spinnable word with stored alternatives as a group, the word first), and
// the import of spintax groups of single words as alternatives.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/spintax.h"

namespace vm::engine {

class Engine;

// The spintax of one word occurrence: "{word|alt1|alt2}" with the distinct
// texts SpinWord can give (alternatives trimmed, capital-ruled, empty ones
// dropped, each once), or the word alone when it has no alternative; escaped.
std::string WordSpintax(const std::string& w, const std::string& alternatives);

// The article of the last split as spintax: the title (all tokens but the
// last), CR LF, CR LF, the contents with LF as CR LF; every spinnable word
// with alternatives as a group, everything else escaped and unchanged.
std::string ArticleSpintax(const Engine& engine);

// What an import changes for one word.
struct ImportChange {
    std::string word;                // the word (as first met in the spintax)
    bool hadFile = false;            // the word had a word file before
    std::string before;              // its alternatives text before
    std::string after;               // its alternatives text after the import
    std::vector<std::string> added;  // the alternatives the import adds
};

// What an import would do.
struct ImportPlan {
    std::vector<ImportChange> changes;  // words whose text changes, in the order first met
    int groupsUsed = 0;                 // groups whose options are all single spinnable words
    int groupsSkipped = 0;              // other groups (left alone)
    // One line per change ("word: \"before\" -> \"after\"") and a closing summary line.
    std::string Describe() const;
    // The closing summary line alone.
    std::string Summary() const;
};

// Plans the import of a spintax text against the store: every choice group
// whose options are all single spinnable words gives each option's word the
// other options (weights dropped), merged after what the word already has
// (kept as it is); permutations are left alone. Nothing is planned on a
// syntax error: returns nothing and fills *error. The lenient reading takes
// unmatched braces and brackets as text and lists them in *notes.
std::optional<ImportPlan> PlanSpintaxImport(const Engine& engine, std::string_view spintax,
                                            SpintaxError* error,
                                            SpintaxReading reading = SpintaxReading::Strict,
                                            std::vector<SpintaxNote>* notes = nullptr);

// The alternatives text with each of `add` appended (", " between) unless
// an entry already holds it (entries compared trimmed); the text itself is kept.
std::string MergeAlternatives(const std::string& text, const std::vector<std::string>& add);

// Writes the planned word files. Every name is checked before the first
// write; returns "" or a one-line error.
std::string ApplySpintaxImport(const Engine& engine, const ImportPlan& plan);

}  // namespace vm::engine
