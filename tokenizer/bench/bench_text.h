#pragma once
// Deterministic article-like text for the tokenizer benchmarks: words (some
// with accented letters) between the article splitter's delimiters.

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace vm::tokenizer::bench {

// The article splitter's 28 one-character delimiters, in table order.
inline const std::vector<std::string>& ArticleDelimiters() {
    static const std::vector<std::string> d = {
        "*", ",", ".", " ", "\n", ":", ";", "/", "!", "?",      "'",      "\"",     "(",      ")",
        "[", "]", "{", "}", "+",  "-", "_", "<", ">", "\u201C", "\u201D", "\u2018", "\u2019", "|"};
    return d;
}

// Tokens of an article-like text: mostly word, blank, word; now and then
// punctuation, a line end or a quotation mark. Every delimiter is a token of
// its own, so the tokens joined give a text whose split is these tokens.
inline std::vector<std::string> ArticleTokens(std::size_t count, unsigned seed = 2024) {
    static const std::vector<std::string> words = {"the",         "article",
                                                   "version",     "many",
                                                   "distinct",    "pages",
                                                   "content",     "publish",
                                                   "site",        "word",
                                                   "store",       "caf\u00E9",
                                                   "na\u00EFve",  "r\u00E9sum\u00E9",
                                                   "quick",       "brown",
                                                   "fox",         "jumps",
                                                   "over",        "lazy",
                                                   "dog",         "generator",
                                                   "variant",     "random",
                                                   "rate",        "choose",
                                                   "alternative", "replace",
                                                   "title",       "contents",
                                                   "Text",        "Verbamill",
                                                   "stra\u00DFe", "\u00FCber",
                                                   "a",           "I",
                                                   "of",          "and"};
    const auto& delims = ArticleDelimiters();
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    out.reserve(count);
    while (out.size() < count) {
        out.push_back(words[rng() % words.size()]);
        if (out.size() == count) break;
        const unsigned r = rng() % 100;
        if (r < 70) {
            out.push_back(" ");
        } else if (r < 85) {
            out.push_back(rng() % 2 ? "," : ".");
            if (out.size() < count) out.push_back(" ");
        } else if (r < 90) {
            out.push_back("\n");
        } else {
            out.push_back(delims[rng() % delims.size()]);
        }
    }
    out.resize(count);
    return out;
}

// An article-like text of at least `bytes` bytes.
inline std::string ArticleText(std::size_t bytes) {
    std::string text;
    std::size_t n = bytes / 3;
    while (text.size() < bytes) {
        text.clear();
        for (const auto& t : ArticleTokens(n))
            text += t;
        n += n / 4 + 1;
    }
    return text;
}

}  // namespace vm::tokenizer::bench
