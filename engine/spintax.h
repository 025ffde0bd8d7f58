#pragma once
// Spintax: a text in which "{a|b|c}" stands for one of its options and
// "[a|b|c]" for all of its options in a random order. Both nest
// ("{very {big|large}|huge}", "[{a|an} apple|a pear]").
//
// - An option of a "{...}" group may start with a weight, "{3::often|rare}":
//   a whole or decimal number above zero followed by "::". An option without
//   a weight weighs 1. A "::" that is not a weight is text; "\:" is a colon.
// - A "[...]" group may start with a separator between "+" signs:
//   "[+, +a|b|c]" gives "b, a, c". "\+" in the separator is a plus sign.
//   A "[...]" without a bar at its own level and without a separator is
//   plain text ("[1]", "[sic]").
// - A backslash escapes the characters that have a meaning ("\{", "\}",
//   "\|", "\[", "\]", "\:", "\\"); before any other character it is kept.
// - A bar outside every group is plain text.
//
// Two readings: the strict one refuses a closing brace or bracket that
// closes nothing, a mismatched one and one never closed, naming line and
// column. The lenient one (how other tools read spintax) takes each of them
// as text and notes where it did so.
//
// Spinning walks the parsed tree once per text and draws one number per
// choice group it passes (and n - 1 per permutation of n options), so making
// N texts costs N times the length of one text.

#include <cstdint>
#include <memory>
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

// Something the lenient reading took as text, and where.
struct SpintaxNote {
    SpintaxPosition at;   // the character read as text
    std::string message;  // e.g. "'}' closes nothing: read as text"
    // "line L, column C: message".
    std::string Text() const;
};

// How a spintax text is read.
enum class SpintaxReading {
    Strict,   // every unmatched brace or bracket is an error
    Lenient,  // unmatched braces and brackets are text
};

// One choice group as the importer sees it.
struct SpintaxGroupView {
    SpintaxPosition at;                // the group's opening brace
    std::vector<std::string> options;  // each option's text (plain options only)
    bool allPlain = true;              // no option holds a nested group
    bool permutation = false;          // a "[...]" group (all options, any order)
};

// How many distinct texts a spintax gives.
struct SpintaxCount {
    BigCount count;      // the number, or an upper bound when not exact
    bool exact = false;  // count is the exact number of distinct texts
    // "N", or "at most N" when the count is only an upper bound.
    std::string Text() const;
};

// Bounds of the distinct count and of the enumeration of distinct texts.
struct SpintaxLimits {
    // Parts of the spintax with at most this many distinct texts are
    // expanded into their list of texts.
    std::size_t listedTexts = 1024;
    // Where the structure does not show that different choices give
    // different texts, at most this many choices (in all) are spelled out:
    // kept as a list of texts when small, compared by fingerprint otherwise.
    std::uint64_t enumeratedChoices = 10'000'000;
};

class SpintaxAnalysis;

// A parsed spintax text.
class Spintax {
  public:
    // Deepest nesting of groups a text may use.
    static constexpr int kMaxDepth = 200;

    // Parses text strictly; on a syntax error returns nothing and fills *error (when given).
    static std::optional<Spintax> Parse(std::string_view text, SpintaxError* error = nullptr);
    // Parses text in the given reading; the lenient reading fills *notes
    // (when given) with what it took as text. Only nesting deeper than
    // kMaxDepth fails a lenient reading.
    static std::optional<Spintax> Parse(std::string_view text, SpintaxReading reading,
                                        SpintaxError* error, std::vector<SpintaxNote>* notes);

    // Appends one text to out, choosing with rng: one draw per choice group
    // passed (options picked in proportion to their weights), n - 1 draws per
    // permutation of n options.
    void SpinInto(Random& rng, std::string& out) const;
    // One text chosen with rng.
    std::string Spin(Random& rng) const;

    // How many ways there are to choose: options of a group written the same
    // count once, so do groups that offer the same options in another order,
    // and a permutation of n options gives n! orders (fewer when options are
    // written the same). An upper bound of the distinct texts; see
    // CountDistinct for the exact number.
    BigCount Combinations() const;

    // How many distinct texts the spintax gives: exact where the structure
    // shows that different choices spell different texts, or where at most
    // limits.enumeratedChoices choices must be spelled out; otherwise an
    // upper bound.
    SpintaxCount CountDistinct(const SpintaxLimits& limits = {}) const;

    // Every choice or permutation group, outer groups before the groups nested
    // in them, in text order.
    std::vector<SpintaxGroupView> Groups() const;
    // Number of groups.
    std::size_t GroupCount() const;
    // The text with every choice group resolved to its first option and every
    // permutation in its written order.
    std::string FirstText() const;

  private:
    friend class SpintaxAnalysis;
    friend class SpintaxEnumerator;
    friend class SpintaxWalker;
    struct Item {
        bool isGroup = false;     // a group, otherwise a literal
        std::uint32_t index = 0;  // into groups_ or literals_
    };
    struct Group {
        bool permutation = false;            // "[...]": every option, in a random order
        bool dead = false;                   // taken back as text by the lenient reading
        std::vector<std::uint32_t> options;  // sequence indexes
        std::vector<double> weights;         // choice groups: one per option
        std::vector<std::string> rawHeads;   // as written before each option ("3::"), for undoing
        double totalWeight = 0;              // choice groups: the sum of weights
        bool weighted = false;               // some weight is not 1
        std::string separator;               // permutations: between options
        std::string rawOpen;                 // as written: "{", "[" or "[+sep+"
        SpintaxPosition at;
    };
    void SpinSeq(std::uint32_t seq, Random& rng, std::string& out) const;
    void FirstSeq(std::uint32_t seq, std::string& out) const;

    std::vector<std::vector<Item>> seqs_;  // seqs_[0] is the whole text
    std::vector<Group> groups_;
    std::vector<std::string> literals_;
};

// Lists the distinct texts of a spintax one at a time, each once, in a
// stable order: choices as written, the last group passed varying fastest.
// Memory stays flat where the structure shows that different choices spell
// different texts (the usual case: options that start or end differently,
// or plain text between groups), or where the parts it cannot show apart
// are small enough to be spelled out and kept as lists of distinct texts
// (within SpintaxLimits::enumeratedChoices); otherwise the fingerprints of
// the texts given so far are kept to skip repeats.
class SpintaxEnumerator {
  public:
    explicit SpintaxEnumerator(const Spintax& spintax, const SpintaxLimits& limits = {});
    ~SpintaxEnumerator();
    SpintaxEnumerator(const SpintaxEnumerator&) = delete;
    SpintaxEnumerator& operator=(const SpintaxEnumerator&) = delete;
    // Puts the next distinct text in out (replacing it); false when all were given.
    bool Next(std::string& out);
    // True when repeats are skipped by fingerprints (memory grows with the texts).
    bool KeepsFingerprints() const;
    // Fingerprints kept so far.
    std::size_t FingerprintsKept() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The number of distinct orders of a multiset whose equal members come in
// runs of these sizes: n! / (m1! m2! ...).
BigCount MultisetOrders(const std::vector<std::size_t>& runs);

// Text with "\", "{", "}", "|", "[", "]" and every ":" of a "::" escaped by a
// backslash, so that spintax reads it back as it is.
std::string SpintaxEscape(std::string_view text);

}  // namespace vm::engine
