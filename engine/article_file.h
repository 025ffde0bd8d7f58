#pragma once
// The article file both programs open: the first line is the title, one
// empty line after it is skipped, the rest (line ends kept) is the contents.

#include <string>

namespace vm::engine {

// Title and contents of an article file.
struct ArticleText {
    std::string title;     // the first line, without its line end
    std::string contents;  // everything after the blank separator line
};

// Splits the text of an article file (see ArticleText).
ArticleText ParseArticleFile(const std::string& text);

}  // namespace vm::engine
