#include "engine/tidy.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "engine/engine.h"

namespace vm::engine {

namespace {

bool IsDelimiterAt(std::string_view s, std::size_t i, std::size_t* len) {
    for (const auto& d : ArticleDelimiters()) {
        if (s.compare(i, d.size(), d) == 0) {
            *len = d.size();
            return true;
        }
    }
    return false;
}

// Length in bytes of the word that starts s (0 when s starts with a delimiter).
std::size_t LeadingWord(std::string_view s) {
    std::size_t i = 0, len = 0;
    while (i < s.size() && !IsDelimiterAt(s, i, &len))
        ++i;
    return i;
}

// Start of the word that ends s (s.size() when s ends with a delimiter).
std::size_t TrailingWordStart(std::string_view s) {
    std::size_t start = s.size();
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        if (IsDelimiterAt(s, i, &len)) {
            i += len;
            start = s.size();
            continue;
        }
        if (start == s.size()) start = i;
        ++i;
    }
    return start;
}

bool OnlySpaces(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Words spelt with a vowel letter that start with a consonant sound.
constexpr std::array<std::string_view, 23> kConsonantSoundPrefixes = {
    "unic", "unif", "union", "uniq", "unis", "unit", "univ", "unil", "unix", "use", "usa", "usu",
    "uti",  "ute",  "ura",   "ure",  "uri",  "uro",  "ubi",  "uku",  "eu",  "ewe", "ufo"};
// Whole words spelt with a vowel letter that start with a consonant sound.
constexpr std::array<std::string_view, 3> kConsonantSoundWords = {"one", "once", "ouija"};
// Words spelt with a consonant letter that start with a vowel sound (silent h).
constexpr std::array<std::string_view, 5> kVowelSoundPrefixes = {"hour", "honest", "honor",
                                                                 "honour", "heir"};

bool StartsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// The article text in the letter case of the article it replaces.
std::string InCaseOf(std::string_view old, std::string_view article) {
    std::string out(article);
    const bool allCaps = old.size() > 1 && std::all_of(old.begin(), old.end(),
                                                       [](char c) { return c >= 'A' && c <= 'Z'; });
    if (allCaps) return text::ToUpper(out);
    if (!old.empty() && old[0] >= 'A' && old[0] <= 'Z') out[0] = static_cast<char>(out[0] - 32);
    return out;
}

// Index of the nearest piece before i that is neither empty nor spaces, when
// at least one space lies between; npos otherwise.
std::size_t WordBefore(const std::vector<SpunPiece>& p, std::size_t i) {
    bool space = false;
    for (std::size_t j = i; j-- > 0;) {
        if (p[j].text.empty()) continue;
        if (OnlySpaces(p[j].text)) {
            space = true;
            continue;
        }
        return space ? j : std::string::npos;
    }
    return std::string::npos;
}

// The same after i.
std::size_t WordAfter(const std::vector<SpunPiece>& p, std::size_t i) {
    bool space = false;
    for (std::size_t j = i + 1; j < p.size(); ++j) {
        if (p[j].text.empty()) continue;
        if (OnlySpaces(p[j].text)) {
            space = true;
            continue;
        }
        return space ? j : std::string::npos;
    }
    return std::string::npos;
}

void ClearSpacesBetween(std::vector<SpunPiece>& p, std::size_t a, std::size_t b) {
    for (std::size_t j = a + 1; j < b; ++j)
        p[j].text.clear();
}

// Removes a word doubled by replacement i; true when something was removed.
bool ReduceDoubled(std::vector<SpunPiece>& p, std::size_t i) {
    std::string& t = p[i].text;
    if (t.empty()) return false;
    const std::size_t before = WordBefore(p, i);
    if (before != std::string::npos) {
        const std::string& prev = p[before].text;
        const std::size_t ps = TrailingWordStart(prev);
        const std::size_t fl = LeadingWord(t);
        if (ps < prev.size() && fl > 0 &&
            text::EqualsNoCase(std::string_view(prev).substr(ps),
                               std::string_view(t).substr(0, fl))) {
            if (fl == t.size()) {
                t.clear();
                ClearSpacesBetween(p, before, i);
            } else {
                std::size_t cut = fl;
                while (cut < t.size() && t[cut] == ' ')
                    ++cut;
                t.erase(0, cut);
            }
            return true;
        }
    }
    const std::size_t after = WordAfter(p, i);
    if (after != std::string::npos) {
        std::string& next = p[after].text;
        const std::size_t nl = LeadingWord(next);
        const std::size_t ls = TrailingWordStart(t);
        if (nl > 0 && ls < t.size() &&
            text::EqualsNoCase(std::string_view(t).substr(ls),
                               std::string_view(next).substr(0, nl))) {
            // The kept word takes the capital of the one removed.
            const std::string removed = t.substr(ls);
            next = WithCapitalOf(removed, next);
            if (ls == 0) {
                t.clear();
                ClearSpacesBetween(p, i, after);
                // The kept word now stands where the replacement was.
                p[after].replaced = true;
            } else {
                std::size_t cut = ls;
                while (cut > 0 && t[cut - 1] == ' ')
                    --cut;
                // Keep the spaces that separate the piece from the next word.
                t.erase(cut);
            }
            return true;
        }
    }
    return false;
}

// Opening quotes and brackets, which may stand between an article and its word: a "quote".
bool IsOpener(const std::string& s) {
    return s == "\"" || s == "'" || s == "(" || s == "[" || s == "\u201C" || s == "\u2018";
}

void FixArticle(std::vector<SpunPiece>& p, std::size_t i) {
    const std::string& t = p[i].text;
    const std::size_t fl = LeadingWord(t);
    if (fl == 0) return;
    std::size_t first = i;
    while (first > 0 && (p[first - 1].text.empty() || IsOpener(p[first - 1].text)))
        --first;
    const std::size_t before = WordBefore(p, first);
    if (before == std::string::npos || p[before].replaced) return;
    std::string& art = p[before].text;
    const std::string lower = text::ToLower(art);
    if (lower != "a" && lower != "an") return;
    const std::string_view want = IndefiniteArticleFor(std::string_view(t).substr(0, fl));
    if (want.empty() || want == lower) return;
    art = InCaseOf(art, want);
}

}  // namespace

std::string_view IndefiniteArticleFor(std::string_view word) {
    const std::string w = text::ToLower(word);
    if (w.empty() || w[0] < 'a' || w[0] > 'z') return {};
    // A word in capitals is read letter by letter: "an MP3", "an FAQ", "a URL".
    const bool capitals =
        word.size() > 1 && std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    if (capitals)
        return std::string_view("AEFHILMNORSX").find(word[0]) != std::string_view::npos ? "an" : "a";
    for (auto p : kVowelSoundPrefixes)
        if (StartsWith(w, p)) return "an";
    for (auto p : kConsonantSoundWords)
        if (w == p) return "a";
    for (auto p : kConsonantSoundPrefixes)
        if (StartsWith(w, p)) return "a";
    return std::string_view("aeiou").find(w[0]) != std::string_view::npos ? "an" : "a";
}

void TidyPieces(std::vector<SpunPiece>& pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].replaced) ReduceDoubled(pieces, i);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].replaced) FixArticle(pieces, i);
}

std::string JoinPieces(const std::vector<SpunPiece>& pieces) {
    std::string out;
    for (const auto& p : pieces)
        out += p.text;
    return out;
}

}  // namespace vm::engine
