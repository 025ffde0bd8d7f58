// The reference `spin` is measured against: the plainest program that does
// the same work. It reads the article once, cuts it at the delimiters with a
// byte-class table, reads each distinct word's file once, and writes N
// variants with the engine's random generator and the same draws per word,
// the same output layout (title, CR LF CR LF, contents with CR LF, variants
// apart by CR LF CR LF). No settings, no case-insensitive file names, no
// watching: what is left is the unavoidable cost.
//
// Usage: plain_spinner APP_DIR TITLE CONTENTS_FILE COUNT DIVISOR MIN_LETTERS
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/random.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Delimiter lengths by first byte: 1 for the one-byte delimiters, 3 for the
// curly quotes (E2 80 98/99/9C/9D), 0 for everything else.
struct Cutter {
    unsigned char len[256] = {};
    Cutter() {
        for (const char c : std::string_view("*,. \n:;/!?'\"()[]{}+-_<>|")) len[(unsigned char)c] = 1;
        len[0xE2] = 3;
    }
    std::size_t At(std::string_view s, std::size_t i) const {
        const unsigned char n = len[(unsigned char)s[i]];
        if (n != 3) return n;
        if (i + 2 < s.size() && (unsigned char)s[i + 1] == 0x80) {
            const unsigned char c = s[i + 2];
            if (c == 0x98 || c == 0x99 || c == 0x9C || c == 0x9D) return 3;
        }
        return 0;
    }
};

std::vector<std::string_view> Cut(std::string_view s) {
    static const Cutter cutter;
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t d = cutter.At(s, i)) {
            if (i > start) out.push_back(s.substr(start, i - start));
            out.push_back(s.substr(i, d));
            i += d;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

bool Spinnable(std::string_view w, int minLetters) {
    int letters = 0;
    for (const char c : w) {
        if ((c & 0xC0) != 0x80) ++letters;
        if ((c >= '0' && c <= '9') || std::string_view("@#=%$^*&").find(c) != std::string_view::npos)
            return false;
    }
    return letters > minLetters && w.find("\xE2\x80\xA6") == std::string_view::npos;
}

std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

struct Word {
    std::vector<std::string> alternatives;  // empty: the word stays
};

double RoundHalfEven(double x) {
    const double f = std::floor(x), diff = x - f;
    if (diff != 0.5) return diff > 0.5 ? f + 1 : f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: plain_spinner APP_DIR TITLE CONTENTS_FILE COUNT DIVISOR MIN\n");
        return 2;
    }
    const std::string app = argv[1];
    std::string title = argv[2], contents = Slurp(argv[3]);
    const int count = std::atoi(argv[4]), divisor = std::atoi(argv[5]), minLetters = std::atoi(argv[6]);
    if (!title.empty() && title.back() != ' ') title += ' ';
    if (!contents.empty() && contents.back() != ' ') contents += ' ';
    std::string normal;
    for (std::size_t i = 0; i < contents.size(); ++i)
        if (contents[i] != '\r')
            normal += contents[i];
        else if (normal += '\n'; i + 1 < contents.size() && contents[i + 1] == '\n')
            ++i;

    std::vector<std::string_view> titleTokens = Cut(title), tokens = Cut(normal);
    if (!titleTokens.empty()) titleTokens.pop_back();
    // Each distinct word's file, read once.
    std::unordered_map<std::string_view, Word> words;
    for (const auto* list : {&titleTokens, &tokens})
        for (const std::string_view t : *list) {
            if (!Spinnable(t, minLetters) || words.count(t)) continue;
            Word& w = words[t];
            const std::string text = Slurp(app + "/data/" + std::string(t) + ".dat");
            if (Trim(text).empty()) continue;
            std::stringstream parts(text);
            for (std::string part; std::getline(parts, part, ',');)
                w.alternatives.push_back(Trim(part));
            if (!text.empty() && text.back() == ',') w.alternatives.emplace_back();
        }

    vm::engine::Random rng;
    std::string out;
    auto spin = [&](const std::vector<std::string_view>& list) {
        for (const std::string_view t : list) {
            const auto it = words.find(t);
            if (it == words.end() || it->second.alternatives.empty()) {
                if (t == "\n")
                    out += "\r\n";
                else
                    out += t;
                continue;
            }
            const auto& alts = it->second.alternatives;
            if (std::fmod(RoundHalfEven(100.0 * rng.Next()), divisor) != 0.0) {
                out += t;
                continue;
            }
            const double bigK = static_cast<double>(alts.size());
            const auto k = static_cast<std::size_t>(std::min(bigK, RoundHalfEven(bigK * rng.Next())));
            const std::string& pick = k < alts.size() ? alts[k] : std::string();
            if (pick.empty()) {
                out += t;
            } else if (t[0] >= 'A' && t[0] <= 'Z' && pick[0] >= 'a' && pick[0] <= 'z') {
                out += static_cast<char>(pick[0] - 'a' + 'A');
                out.append(pick, 1);
            } else {
                out += pick;
            }
        }
    };
    for (int i = 0; i < count; ++i) {
        out.clear();
        if (i > 0) out += "\r\n\r\n";
        spin(titleTokens);
        out += "\r\n\r\n";
        spin(tokens);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return 0;
}
