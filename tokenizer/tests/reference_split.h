#pragma once
// A deliberately plain model of the token split, used by the tests and the
// fuzz target to check the fast byte-scanning splitter: the text is cut into
// characters first, every delimiter keeps its own pending occurrence (found
// by a naive search), and the loop takes the smallest pending position, the
// earlier table entry first, with 1-based character positions throughout.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"

namespace vm::tokenizer::testing {

// The characters of s, each as its bytes (an invalid byte is a character of its own).
inline std::vector<std::string> Characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        text::NextCodePoint(s, i);
        out.push_back(s.substr(start, i - start));
    }
    return out;
}

// The tokens of text for the delimiter table (text, type 0-4), with the
// table's redefinition rule applied (the same text again changes its type only).
inline std::vector<std::string> ReferenceSplit(
    const std::vector<std::pair<std::string, int>>& table, const std::string& text) {
    struct D {
        std::vector<std::string> chars;
        std::string text;
        int type;
        std::int64_t startOffset, endOffset;
    };
    std::vector<D> ds;
    for (const auto& [dt, type] : table) {
        if (dt.empty() || type < 0 || type > 4) continue;
        bool found = false;
        for (auto& d : ds)
            if (d.text == dt) d.type = type, found = true;
        if (!found) ds.push_back(D{Characters(dt), dt, type, 0, 0});
    }
    for (auto& d : ds) {
        const auto L = static_cast<std::int64_t>(d.chars.size());
        switch (d.type) {
            case 0:
                d.startOffset = L, d.endOffset = -1;
                break;
            case 1:
                d.startOffset = L, d.endOffset = L - 1;
                break;
            case 2:
                d.startOffset = 0, d.endOffset = -1;
                break;
            case 3:
                d.startOffset = 0, d.endOffset = L - 1;
                break;
            default:
                d.startOffset = L, d.endOffset = -1;
                break;
        }
    }
    const std::vector<std::string> T = Characters(text);
    const auto N = static_cast<std::int64_t>(T.size());
    auto mid = [&](std::int64_t from, std::int64_t to) {  // 1-based, inclusive
        std::string s;
        for (std::int64_t k = from; k <= to; ++k)
            s += T[static_cast<std::size_t>(k - 1)];
        return s;
    };
    auto find = [&](const D& d, std::int64_t from) -> std::int64_t {  // 0 when none
        const auto L = static_cast<std::int64_t>(d.chars.size());
        for (std::int64_t p = from; p + L - 1 <= N; ++p) {
            bool ok = true;
            for (std::int64_t k = 0; k < L && ok; ++k)
                ok = T[static_cast<std::size_t>(p - 1 + k)] == d.chars[static_cast<std::size_t>(k)];
            if (ok) return p;
        }
        return 0;
    };
    std::vector<std::string> tokens;
    std::vector<std::int64_t> pending(ds.size());
    for (std::size_t k = 0; k < ds.size(); ++k)
        pending[k] = find(ds[k], 1);
    std::int64_t S = 1;
    int prev = -1;
    while (true) {
        int best = -1;
        for (std::size_t k = 0; k < ds.size(); ++k)
            if (pending[k] != 0 &&
                (best < 0 || pending[k] < pending[static_cast<std::size_t>(best)]))
                best = static_cast<int>(k);
        if (best < 0) break;
        const D& d = ds[static_cast<std::size_t>(best)];
        const std::int64_t p = pending[static_cast<std::size_t>(best)];
        if (prev >= 0 && ds[static_cast<std::size_t>(prev)].type == 4)
            tokens.push_back(ds[static_cast<std::size_t>(prev)].text);
        const std::int64_t E = p + d.endOffset;
        const std::int64_t S0 = S;
        S = p + d.startOffset;
        if (S0 <= E) {
            std::string tk = mid(S0, E);
            if (tk != d.text) tokens.push_back(std::move(tk));
        }
        prev = best;
        const auto L = static_cast<std::int64_t>(d.chars.size());
        if (p + L - 1 == N) break;
        pending[static_cast<std::size_t>(best)] = find(d, p + L);
    }
    if (prev >= 0 && ds[static_cast<std::size_t>(prev)].type == 4)
        tokens.push_back(ds[static_cast<std::size_t>(prev)].text);
    if (S <= N) tokens.push_back(mid(S, N));
    return tokens;
}

}  // namespace vm::tokenizer::testing
