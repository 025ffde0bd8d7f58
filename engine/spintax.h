#pragma once
// Spintax: a text in which "{a|b|c}" stands for one of its options. Groups
// nest ("{very {big|large}|huge}"), a backslash escapes the four characters
// that have a meaning ("\{", "\}", "\|", "\\"), and a backslash before any
// other character is kept as it is. A bar outside every group is plain text.
//
// Spinning walks the parsed tree once per text and draws one number per group
// it passes, so making N texts costs N times the length of one text; the
// combinations are counted, never enumerated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/random.h"
#include "engine/uniqueness_count.h"

namespace vm::engine {

// A place in a spintax text: line and column counted from 1, the column in
// characters (code points). CR LF, LF and a lone CR each end a line.
struct SpintaxPosition {
    int line = 1;    // line from 1
    int column = 1;  // character in the line from 1
};

// Why a spintax text could not be read, and where.
struct SpintaxError {
    SpintaxPosition at;   // where the fault is
    std::string message;  // what is wrong
    // "line L, column C: message".
    std::string Text() const;
};

// One group as the importer sees it.
struct SpintaxGroupView {
    SpintaxPosition at;                // the group's opening brace
    std::vector<std::string> options;  // each option's text (plain options only)
    bool allPlain = true;              // no option holds a nested group
};

// A parsed spintax text.
class Spintax {
  public:
    // Deepest nesting of groups a text may use.
    static constexpr int kMaxDepth = 200;

    // Parses text; on a syntax error returns nothing and fills *error (when given).
    static std::optional<Spintax> Parse(std::string_view text, SpintaxError* error = nullptr);

    // Appends one text to out, choosing every group's option with rng
    // (one draw per group passed, each option equally likely).
    void SpinInto(Random& rng, std::string& out) const;
    // One text chosen with rng.
    std::string Spin(Random& rng) const;

    // How many distinct texts the spintax can give. Options of a group that
    // are written the same (after escapes are read) count once, and so do
    // groups that offer the same set of options in another order; beyond
    // that, each choice counts as one text. This is exact unless different
    // options or groupings happen to spell the same text ("{a|{a|b}}").
    BigCount Combinations() const;

    // Every group, outer groups before the groups nested in them, in text order.
    std::vector<SpintaxGroupView> Groups() const;
    // Number of groups.
    std::size_t GroupCount() const { return groups_.size(); }
    // The text with every group resolved to its first option.
    std::string FirstText() const;

  private:
    struct Item {
        bool isGroup = false;     // a group, otherwise a literal
        std::uint32_t index = 0;  // into groups_ or literals_
    };
    struct Group {
        std::vector<std::uint32_t> options;  // sequence indexes
        SpintaxPosition at;
    };
    void SpinSeq(std::uint32_t seq, Random& rng, std::string& out) const;
    void FirstSeq(std::uint32_t seq, std::string& out) const;

    std::vector<std::vector<Item>> seqs_;  // seqs_[0] is the whole text
    std::vector<Group> groups_;
    std::vector<std::string> literals_;
};

// Text with "\", "{", "}" and "|" escaped by a backslash, so that spintax reads it back as it is.
std::string SpintaxEscape(std::string_view text);

}  // namespace vm::engine
