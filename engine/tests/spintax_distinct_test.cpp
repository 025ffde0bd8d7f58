// Distinct texts of spintax: the count and the listing against a brute-force
// expansion of 1,000 random small spintax trees, and counts of large texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/spintax.h"

using vm::engine::Random;
using vm::engine::Spintax;
using vm::engine::SpintaxEnumerator;
using vm::engine::SpintaxLimits;

namespace {

// A spintax tree made by the test itself, written out and expanded without
// the reader under test.
struct Node;
using Seq = std::vector<Node>;
struct Node {
    enum Kind { Text, Choice, Permutation } kind = Text;
    std::string text;          // Text
    std::vector<Seq> options;  // Choice, Permutation
    std::vector<int> weights;  // Choice: 0 for none written
    std::string separator;     // Permutation
    bool header = false;       // Permutation: "[+sep+" written
};

class Generator {
  public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}
    Seq MakeSeq(int depth) {
        Seq s;
        const int items = Pick(4);
        for (int k = 0; k < items; ++k)
            s.push_back(MakeNode(depth));
        return s;
    }

  private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    std::string Piece() {
        // Short pieces that easily spell one another, and now and then a
        // character that has a meaning.
        static const char* pieces[] = {"a", "b", "ab", "ba", "a", "b",  "aa", "",
                                       "{", "|", "]",  ":",  ":", "\\", " "};
        return pieces[Pick(15)];
    }
    Node MakeNode(int depth) {
        Node n;
        const int kind = depth >= 3 ? 0 : Pick(5);
        if (kind <= 1) {
            n.text = Piece();
            return n;
        }
        n.kind = kind == 4 ? Node::Permutation : Node::Choice;
        const int options = 1 + Pick(3);
        for (int k = 0; k < options; ++k) {
            n.options.push_back(MakeSeq(depth + 1));
            n.weights.push_back(Pick(4) == 0 ? 1 + Pick(3) : 0);
        }
        if (n.kind == Node::Permutation) {
            n.header = options == 1 || Pick(2) == 0;
            if (n.header) n.separator = std::vector<std::string>{"", ",", "a", " "}[Pick(4)];
        }
        return n;
    }
    std::mt19937 rng_;
};

std::string Escape(const std::string& t) {
    std::string out;
    for (char c : t) {
        if (std::string("{}|[]:\\").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string Write(const Seq& s) {
    std::string out;
    for (const Node& n : s) {
        if (n.kind == Node::Text) {
            out += Escape(n.text);
            continue;
        }
        const bool choice = n.kind == Node::Choice;
        out += choice ? "{" : "[";
        if (!choice && n.header) out += "+" + Escape(n.separator) + "+";
        for (std::size_t k = 0; k < n.options.size(); ++k) {
            if (k) out += "|";
            if (choice && n.weights[k]) out += std::to_string(n.weights[k]) + "::";
            out += Write(n.options[k]);
        }
        out += choice ? "}" : "]";
    }
    return out;
}

std::set<std::string> Expand(const Seq& s) {
    std::set<std::string> acc{""};
    for (const Node& n : s) {
        std::set<std::string> tails;
        if (n.kind == Node::Text) {
            tails = {n.text};
        } else if (n.kind == Node::Choice) {
            for (const auto& o : n.options) {
                const auto e = Expand(o);
                tails.insert(e.begin(), e.end());
            }
        } else {
            std::vector<std::set<std::string>> each;
            for (const auto& o : n.options)
                each.push_back(Expand(o));
            std::vector<std::size_t> order(each.size());
            for (std::size_t k = 0; k < order.size(); ++k)
                order[k] = k;
            do {
                std::set<std::string> part{""};
                for (std::size_t t = 0; t < order.size(); ++t) {
                    std::set<std::string> next;
                    for (const auto& head : part)
                        for (const auto& tail : each[order[t]])
                            next.insert(head + (t ? n.separator : "") + tail);
                    part = std::move(next);
                }
                tails.insert(part.begin(), part.end());
            } while (std::next_permutation(order.begin(), order.end()));
        }
        std::set<std::string> next;
        for (const auto& a : acc)
            for (const auto& t : tails)
                next.insert(a + t);
        acc = std::move(next);
    }
    return acc;
}

std::vector<std::string> List(const Spintax& s, const SpintaxLimits& limits) {
    SpintaxEnumerator e(s, limits);
    std::vector<std::string> out;
    std::string t;
    while (e.Next(t))
        out.push_back(t);
    return out;
}

}  // namespace

TEST(SpintaxDistinct, CountsAndListsMatchBruteForceOnRandomTexts) {
    Generator gen(20261213);
    const SpintaxLimits structureOnly{0, 0};     // nothing listed, nothing spelled out
    const SpintaxLimits spellOut{0, 1'000'000};  // nothing listed, everything spelled out
    int provedByStructure = 0, notProved = 0;
    for (int round = 0; round < 1000; ++round) {
        // Small enough to expand by brute force: at most 5,000 choices.
        Seq tree;
        std::optional<Spintax> s;
        do {
            tree = gen.MakeSeq(0);
            s = Spintax::Parse(Write(tree));
            ASSERT_TRUE(s) << Write(tree);
        } while (vm::engine::BigCount(5000) < s->Combinations());
        SCOPED_TRACE(Write(tree));
        const std::set<std::string> truth = Expand(tree);
        const std::string n = std::to_string(truth.size());

        const auto count = s->CountDistinct();
        EXPECT_TRUE(count.exact);
        EXPECT_EQ(count.count.ToString(), n);
        EXPECT_EQ(s->CountDistinct(spellOut).Text(), n);
        const auto structural = s->CountDistinct(structureOnly);
        if (structural.exact) {
            ++provedByStructure;
            EXPECT_EQ(structural.count.ToString(), n);
        } else {
            ++notProved;
            EXPECT_FALSE(structural.count < vm::engine::BigCount(truth.size()));
        }
        EXPECT_FALSE(s->Combinations() < vm::engine::BigCount(truth.size()));

        for (const SpintaxLimits& limits : {SpintaxLimits{}, structureOnly, spellOut}) {
            const auto listed = List(*s, limits);
            EXPECT_EQ(listed.size(), truth.size()) << "repeats or missing texts";
            EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), truth);
        }
        Random rng(static_cast<std::uint64_t>(round));
        for (int k = 0; k < 20; ++k)
            EXPECT_TRUE(truth.count(s->Spin(rng))) << "spun a text the tree cannot give";
        if (HasFailure()) break;
    }
    // Both paths of the structural count were taken.
    EXPECT_GT(provedByStructure, 100);
    EXPECT_GT(notProved, 10);
}

TEST(SpintaxDistinct, LargeTextsCountExactlyOrSayAtMost) {
    struct Case {
        std::string text;
        std::string count;
    };
    auto times = [](const std::string& piece, int n) {
        std::string t;
        for (int k = 0; k < n; ++k)
            t += piece;
        return t;
    };
    const Case cases[] = {
        // 2^100: groups between plain text.
        {times("{a|b} ", 100), "1267650600228229401496703205376"},
        // Overlapping options inside each group, apart between groups: 2^40.
        {times("{a|{a|b}} ", 40), "1099511627776"},
        // 60 groups side by side whose options all have one length: 3^60.
        {times("{x|y|z}", 60), "42391158275216203514294433201"},
        // Permutations of prefix-free options: (3!)^30 * 2^30.
        {times("[+, +red|green|blue] {1|2}.", 30), "237376313799769806328950291431424"},
        // Joins that can spell one text two ways, past what is spelled out.
        {times("{a|ab}{b|}", 30), "at most "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const std::string got = Spintax::Parse(c.text)->CountDistinct().Text();
        if (c.count == "at most ")
            EXPECT_EQ(got.rfind(c.count, 0), 0u) << got;
        else
            EXPECT_EQ(got, c.count);
    }
}

TEST(SpintaxDistinct, AmbiguousPartsAreSpelledOutWithinTheBound) {
    // 4^8 = 65,536 choices spell far fewer texts. Within the bound they are
    // spelled out and kept as a list, so the count is exact and the listing
    // keeps nothing per text; without the bound the count is open and the
    // listing keeps fingerprints. Parts are listed outright only up to 4 texts.
    std::string text;
    for (int k = 0; k < 8; ++k)
        text += "{a|ab}{b|}";
    const auto s = Spintax::Parse(text);
    auto list = [&](const SpintaxLimits& limits, bool fingerprints) {
        SpintaxEnumerator e(*s, limits);
        std::set<std::string> all;
        std::string t;
        while (e.Next(t))
            EXPECT_TRUE(all.insert(t).second) << t;
        EXPECT_EQ(e.KeepsFingerprints(), fingerprints);
        EXPECT_EQ(e.FingerprintsKept(), fingerprints ? all.size() : 0u);
        return all;
    };
    const SpintaxLimits spelled{4, 10'000'000}, notSpelled{4, 1000};
    const auto count = s->CountDistinct(spelled);
    EXPECT_TRUE(count.exact);
    EXPECT_FALSE(s->CountDistinct(notSpelled).exact);
    const auto a = list(spelled, false);
    EXPECT_EQ(count.count.ToString(), std::to_string(a.size()));
    EXPECT_EQ(list(notSpelled, true), a);

    // The spelled-out part is one option of a group followed by 40 plain
    // groups: its list shows the whole text apart, exact and flat.
    std::string wide = "{" + text + "|c}";
    for (int k = 0; k < 40; ++k)
        wide += " {x|y}";
    const auto w = Spintax::Parse(wide);
    vm::engine::BigCount expect = a.size() + 1;
    for (int k = 0; k < 40; ++k)
        expect *= 2;
    EXPECT_EQ(w->CountDistinct(spelled).Text(), expect.ToString());
    SpintaxEnumerator flat(*w, spelled);
    std::string t;
    for (int k = 0; k < 1000 && flat.Next(t); ++k) {
    }
    EXPECT_FALSE(flat.KeepsFingerprints());
}
