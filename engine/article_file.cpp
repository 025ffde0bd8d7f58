/*
 * Finds the end of the title line with a helper that accepts CR, LF or CR LF, then drops one empty
 * line that follows it.
 */
#include "engine/article_file.h"

#include <algorithm>

namespace vm::engine {

ArticleText ParseArticleFile(const std::string& text) {
    ArticleText a;
    auto lineEnd = [&](std::size_t from, std::size_t& next) {
        const std::size_t e = text.find_first_of("\r\n", from);
        if (e == std::string::npos) {
            next = text.size();
            return text.size();
        }
        // CR LF counts as one two-byte line end. For "T\r\n\r\nBody", e1 is 1 and next is 3; the
        // second line ends at 3, so the contents start at 5.
        next = e + ((text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1);
        return e;
    };
    std::size_t next = 0;
    const std::size_t e1 = lineEnd(0, next);
    a.title = text.substr(0, e1);
    std::size_t rest = next;
    if (rest < text.size()) {
        std::size_t after = 0;
        const std::size_t e2 = lineEnd(rest, after);
        if (e2 == rest) rest = after;  // the empty separator line
    }
    a.contents = text.substr(std::min(rest, text.size()));
    return a;
}

}  // namespace vm::engine
