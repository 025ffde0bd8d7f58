#pragma once
// The optional tidy step after spinning. A replacement can leave an
// article that no longer fits ("a" before "apple") or repeat the word next
// to it ("the the"). Tidying fixes "a"/"an" before a replaced word to that
// word's first sound, with a small offline rule set and its exceptions, and
// reduces a word doubled by a replacement to one. Text the article had
// itself is never touched: only neighbours of replaced words are looked at.

#include <string>
#include <string_view>
#include <vector>

namespace vm::engine {

// One piece of a variant: an article token as it was, or the text put in a word's place.
struct SpunPiece {
    std::string text;       // the piece's text
    bool replaced = false;  // the text replaced the word that stood here
};

// "a" or "an" as the first sound of word asks for, "" when the rules cannot
// tell (the word does not start with a letter).
std::string_view IndefiniteArticleFor(std::string_view word);

// Applies both rules to the pieces of one title or contents variant.
void TidyPieces(std::vector<SpunPiece>& pieces);

// The pieces joined.
std::string JoinPieces(const std::vector<SpunPiece>& pieces);

}  // namespace vm::engine
