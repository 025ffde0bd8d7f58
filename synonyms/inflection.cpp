#include "synonyms/inflection.h"

#include "common/text.h"

namespace vm::synonyms {

namespace {

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// s without its last n code points.
std::string DropLast(std::string_view s, std::size_t n) {
    const std::size_t len = text::Length(s);
    return len <= n ? std::string() : text::Left(s, len - n);
}

}  // namespace

std::array<std::string, 2> SplitSuffix(std::string_view word) {
    std::array<std::string, 2> out;
    const std::string lower = text::ToLower(word);
    // The three endings end in different letters, so at most one matches.
    if (EndsWith(lower, "ing")) out = {DropLast(word, 3), "ing"};
    if (EndsWith(lower, "ed")) out = {DropLast(word, 2), "ed"};
    if (EndsWith(lower, "s")) out = {DropLast(word, 1), "s"};
    return out;
}

std::string ReinflectList(std::string_view list, std::string_view ending) {
    std::string out;
    int count = 0;
    for (const std::string& piece : text::Split(list, ",")) {
        std::string item = text::ToLower(text::TrimSpaces(piece));
        // Phrases cannot take the ending; an empty piece would become the
        // ending alone, which is no alternative at all.
        if (item.empty() || item.find(' ') != std::string::npos) continue;
        if (ending == "ed") {
            if (EndsWith(item, "e")) item.pop_back();
        } else if (ending == "ing") {
            if (EndsWith(item, "e"))
                item.pop_back();
            else if (EndsWith(item, "ing"))
                item.resize(item.size() - 3);
        } else if (ending == "s") {
            if (EndsWith(item, "y")) item.replace(item.size() - 1, 1, "ie");
        }
        if (count > 0) out += ", ";
        out += item;
        out += ending;
        ++count;
    }
    return out;
}

}  // namespace vm::synonyms
