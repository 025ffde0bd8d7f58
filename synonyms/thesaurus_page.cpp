/*
 * Reads and writes the plain-text thesaurus page layout and builds the small strings the lookup
 * and confirm windows need. ParsePageText scans CR LF lines for "Main Entry:" lines whose
 * "Synonyms:" line sits exactly three lines below. RenderPageText writes entries in that same
 * four-line layout, with texts cleaned so the parser reads them back. No function keeps state
 * between calls.
 */
#include "synonyms/thesaurus_page.h"

#include <algorithm>

#include "common/numeric.h"
#include "common/text.h"
#include "synonyms/inflection.h"

namespace vm::synonyms {

namespace {

// An empty head matches any s.
bool StartsWith(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

// The headword of a "Main Entry:" line, or false when the line opens no entry.
bool HeadwordOf(std::string_view line, std::string& headword) {
    // Splitting at ": " leaves the text after the label in pieces[1], e.g. "Main Entry:  bank 2"
    // gives " bank 2", trimmed to "bank 2" and then cut to "bank".
    const std::vector<std::string> pieces = text::Split(line, ": ");
    if (pieces.size() < 2) return false;
    const std::string candidate = text::TrimSpaces(pieces[1]);
    const std::vector<std::string> words = text::Split(candidate, " ");
    // "bank 2": the homograph number is not part of the headword.
    if (words.size() >= 2 && numeric::IsNumeric(words[1]))
        headword = words[0];
    else
        headword = candidate;
    return true;
}

}  // namespace

// Lines are matched by fixed offset, the entry at i and its synonyms at i + 3, as RenderPageText
// writes them. An entry whose fourth line is not "Synonyms:" is skipped. result is overwritten by
// each entry read, so it ends as the last one's.
ParsedPage ParsePageText(std::string_view pageText, std::string_view suffix) {
    ParsedPage page;
    const std::vector<std::string> lines = text::Split(pageText, "\r\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!StartsWith(lines[i], "Main Entry:")) continue;
        std::string headword;
        if (!HeadwordOf(lines[i], headword)) continue;
        if (i + 3 >= lines.size() || !StartsWith(lines[i + 3], "Synonyms:")) continue;
        // Only the text between the first and second colon is kept, e.g. "Synonyms:  shore, coast"
        // gives "  shore, coast". The entry keeps those leading blanks, while result gets them
        // trimmed.
        const std::vector<std::string> parts = text::Split(lines[i + 3], ":");
        std::string synonyms = parts.size() >= 2 ? parts[1] : std::string();
        page.result = text::TrimSpaces(synonyms);
        if (!suffix.empty()) {
            // result was already taken from the text before re-inflection, so only the stored
            // entry changes.
            headword = ReinflectList(headword, suffix);
            synonyms = ReinflectList(synonyms, suffix);
        }
        page.entries.push_back({std::move(headword), std::move(synonyms)});
    }
    // Keeps result empty whenever no entry was read.
    if (page.entries.empty()) page.result.clear();
    return page;
}

std::string ConfirmQuestion(std::string_view word, std::string_view suffix) {
    return "Suggest the word closest in meaning to \"" + std::string(word) + std::string(suffix) +
           "\"";
}

std::string ConfirmCaption(std::string_view word) {
    return std::string(word) + ": confirm suggestions";
}

std::string ContextLine(const std::vector<std::string>& tokens, int rowNumber) {
    // w is the 0-based index of the row, and the window starts 20 tokens before it and spans up to
    // 41 tokens. For example, row 100 gives tokens 79 to 119 and row 5 gives 0 to 40. Row 0 or
    // below clamps to 0.
    const long w = static_cast<long>(rowNumber) - 1;
    const long start = std::max(w - 20, 0L);
    std::string out;
    // Stops early at the end of tokens, so an empty list yields an empty string.
    for (long k = start; k <= start + 40 && k < static_cast<long>(tokens.size()); ++k)
        out += tokens[static_cast<std::size_t>(k)];
    return out;
}

std::string RequestAddress(std::string_view searchAddress, std::string_view word) {
    // The word is percent-encoded so that blanks, non-ASCII letters and
    // characters with a meaning in addresses reach the server as text.
    static const char* hex = "0123456789ABCDEF";
    std::string out(searchAddress);
    for (const unsigned char c : word) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half of the byte, then low half: a blank (0x20) becomes "%20", and each byte of
            // a multi-byte UTF-8 letter gets its own escape.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string RenderPageText(const std::vector<ThesaurusEntry>& entries,
                           const std::vector<std::string>& partsOfSpeech,
                           const std::vector<std::string>& definitions) {
    // Texts must not break the layout: no line ends, and no colon in the
    // synonyms (the parser cuts that line at every colon).
    auto clean = [](std::string s, bool colons) {
        for (char& c : s)
            if (c == '\r' || c == '\n' || (colons && c == ':')) c = ' ';
        return s;
    };
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The extra line break makes the blank line between entries. It does not disturb the
        // parser's i + 3 offset, which counts from each Main Entry line.
        if (i > 0) out += "\r\n";
        // The headword also has ": " replaced, so HeadwordOf's split at ": " still finds the whole
        // word in its second piece.
        out += "Main Entry:  " + text::ReplaceAll(clean(entries[i].headword, false), ": ", " ") +
               "\r\n";
        out += "Part of Speech:  " +
               (i < partsOfSpeech.size() ? clean(partsOfSpeech[i], false) : std::string()) + "\r\n";
        out += "Definition:  " +
               (i < definitions.size() ? clean(definitions[i], false) : std::string()) + "\r\n";
        out += "Synonyms:  " + clean(entries[i].synonyms, true) + "\r\n";
    }
    return out;
}

}  // namespace vm::synonyms
