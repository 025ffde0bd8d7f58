/*
 * Reads spintax into flat tables: sequences, each an ordered list of items that point into a table
 * of literals or a table of groups, with sequence 0 the whole text and each option of a group a
 * sequence of its own. Parse walks the text once, keeping a stack of open groups and the sequence
 * being filled. In the lenient reading it turns unmatched groups back into literals, then joins
 * neighbouring literals and sums the weights. SpinSeq, FirstSeq and Combinations all start from
 * sequence 0 and recurse or loop through the same three tables.
 */
#include "engine/spintax.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vm::engine {

namespace {
// Marks the bottom frame of the parse stack, which stands for the text outside every group;
// Combinations reuses it to mean "no id yet".
constexpr std::uint32_t kTop = UINT32_MAX;
// A larger weight is refused by the strict reading and read as text by the lenient one; the error
// message spells out the same number.
constexpr double kMaxWeight = 1e9;

// '+' is left out because it is special only inside a permutation separator, which the separator
// scan in Parse escapes on its own.
bool Escapable(char c) {
    return c == '{' || c == '}' || c == '|' || c == '[' || c == ']' || c == ':' || c == '\\';
}

std::string PositionText(const SpintaxPosition& at) {
    return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}
}  // namespace

std::string SpintaxError::Text() const {
    return PositionText(at) + ": " + message;
}

std::string SpintaxNote::Text() const {
    return PositionText(at) + ": " + message;
}

std::string SpintaxCount::Text() const {
    return exact ? count.ToString() : "at most " + count.ToString();
}

std::optional<Spintax> Spintax::Parse(std::string_view text, SpintaxError* error) {
    return Parse(text, SpintaxReading::Strict, error, nullptr);
}

std::optional<Spintax> Spintax::Parse(std::string_view text, SpintaxReading reading,
                                      SpintaxError* error, std::vector<SpintaxNote>* notes) {
    const bool lenient = reading == SpintaxReading::Lenient;
    Spintax s;
    // Sequence 0 is created before any group, so the top-level text always has index 0.
    s.seqs_.emplace_back();
    struct Frame {
        std::uint32_t group;
        std::uint32_t seq;  // the sequence being filled: the current option
    };
    // The bottom frame is never popped, so stack.back() always exists and stack.size() > 1 means
    // at least one group is still open.
    std::vector<Frame> stack{{kTop, 0}};
    std::string lit;
    SpintaxPosition pos;
    bool optionStart = false;  // just after the "{" or "|" of a choice group
    // Called before every structural step (a new group, a bar, a closer), so the pending text
    // lands ahead of the group item or option change that follows it.
    auto flush = [&] {
        if (lit.empty()) return;
        s.literals_.push_back(std::move(lit));
        // The clear is needed because a moved-from string is valid but is not promised to be
        // empty.
        lit.clear();
        s.seqs_[stack.back().seq].push_back(
            {false, static_cast<std::uint32_t>(s.literals_.size() - 1)});
    };
    // Unlike flush, it targets the sequence it is given; undo uses it to write into the parent
    // sequence.
    auto addLiteral = [&](std::uint32_t seq, std::string t) {
        if (t.empty()) return;
        s.literals_.push_back(std::move(t));
        s.seqs_[seq].push_back({false, static_cast<std::uint32_t>(s.literals_.size() - 1)});
    };
    // Moves pos past byte i of the text.
    auto step = [&](std::size_t i) {
        const char c = text[i];
        // A CR followed by LF adds nothing here, and the LF then ends the line, so CR LF counts
        // once. UTF-8 continuation bytes (10xxxxxx) leave the column alone: "é" is two bytes, but
        // only the first one moves the column.
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++pos.line;
            pos.column = 1;
        } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++pos.column;
        }
    };
    auto fail = [&](SpintaxPosition at, std::string message) -> std::optional<Spintax> {
        if (error) *error = SpintaxError{at, std::move(message)};
        return std::nullopt;
    };
    auto note = [&](SpintaxPosition at, std::string message) {
        if (notes) notes->push_back({at, std::move(message)});
    };
    // Takes the group of the innermost frame back as text: its opening as
    // written, its options with the bars and weights between them.
    auto undo = [&] {
        // The group's frame must be on top. The group is only marked dead, not erased, so every
        // group index stays valid. Groups, GroupCount and the import skip it.
        const Frame f = stack.back();
        stack.pop_back();
        Group& g = s.groups_[f.group];
        g.dead = true;
        auto& parent = s.seqs_[stack.back().seq];
        // This holds because nothing is added to the parent while the group's frame is on top.
        parent.pop_back();  // the group's own item is the last one of its parent
        for (std::size_t k = 0; k < g.options.size(); ++k) {
            // The first option gets the opening as written (for example "{" or "[+, +"), each
            // later one a bar, and each is followed by any "3::" weight it had.
            std::string head = k ? std::string("|") : g.rawOpen;
            head += g.rawHeads[k];
            addLiteral(stack.back().seq, std::move(head));
            const auto items = s.seqs_[g.options[k]];
            // The option sequence is emptied, so its items, nested groups included, now live only
            // in the parent. No closing text is added here; a caller that saw a closer adds it.
            s.seqs_[g.options[k]].clear();
            for (const Item& item : items)
                s.seqs_[stack.back().seq].push_back(item);
        }
    };
    auto openGroup = [&](bool permutation, SpintaxPosition at, std::string rawOpen,
                         std::string separator) {
        // Each new group starts with one option of weight 1 and an empty head. Its item goes into
        // the current sequence before its frame is pushed.
        flush();
        const auto g = static_cast<std::uint32_t>(s.groups_.size());
        const auto seq = static_cast<std::uint32_t>(s.seqs_.size());
        Group group;
        group.permutation = permutation;
        group.options = {seq};
        group.weights = {1.0};
        group.rawHeads = {""};
        group.rawOpen = std::move(rawOpen);
        group.separator = std::move(separator);
        group.at = at;
        s.groups_.push_back(std::move(group));
        s.seqs_.emplace_back();
        s.seqs_[stack.back().seq].push_back({true, g});
        stack.push_back({g, seq});
    };
    // Returns null at the top level. Callers use that to read a bar or a closer outside every
    // group as text.
    auto innermost = [&]() -> Group* {
        return stack.back().group == kTop ? nullptr : &s.groups_[stack.back().group];
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The position of this character before stepping, used by every error and note about it.
        const SpintaxPosition here = pos;
        const bool atOptionStart = optionStart;
        // The flag holds only for the one character right after "{" or a choice group's "|", so a
        // digit later in an option is ordinary text.
        optionStart = false;
        // For "{3::a|b}", the '3' follows '{', j stops at the first ':' and the next byte is ':',
        // so the number is "3". A dot counts only when a digit follows it, so "{2.::a}" is not a
        // weight.
        if (atOptionStart && c >= '0' && c <= '9') {
            // A weight: digits, maybe a fraction, then "::".
            std::size_t j = i;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                ++j;
            if (j + 1 < text.size() && text[j] == '.' && text[j + 1] >= '0' && text[j + 1] <= '9') {
                ++j;
                while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                    ++j;
            }
            if (j + 1 < text.size() && text[j] == ':' && text[j + 1] == ':') {
                const std::string number(text.substr(i, j - i));
                const double w = std::strtod(number.c_str(), nullptr);
                // Zero, as in "{0::a}", fails here, and so does anything above kMaxWeight.
                if (w > 0 && w <= kMaxWeight) {
                    // innermost is not null here, because optionStart is only set after "{" or
                    // after a bar inside a choice group.
                    Group& g = *innermost();
                    g.weights.back() = w;
                    g.rawHeads.back() = number + "::";
                    // weighted stays false while every weight is 1, which lets SpinSeq pick with a
                    // single multiplication.
                    if (w != 1.0) g.weighted = true;
                    // Steps over the digits and the first colon, then the second colon at j + 1; i
                    // stays there, so the loop's ++i moves past "::".
                    for (; i < j + 1; ++i)
                        step(i);
                    step(i);
                    continue;
                }
                if (!lenient)
                    return fail(here, "the weight " + number + " is not above 0 and at most " +
                                          "1000000000");
                // In the lenient reading the digits and colons then fall through one by one as
                // text, since optionStart is already false.
                note(here, "the weight " + number + " is out of range: read as text");
            }
        }
        // A backslash before any other character is not matched here and is kept as text by the
        // last branch.
        if (c == '\\' && i + 1 < text.size() && Escapable(text[i + 1])) {
            lit += text[i + 1];
            step(i);
            // Both bytes are stepped, and the loop's ++i moves past the escaped character.
            step(++i);
            continue;
        }
        if (c == '{' || c == '[') {
            // The bottom frame is counted, so with 200 groups open the size is 201 and the next
            // opening fails. This limit holds in both readings.
            if (static_cast<int>(stack.size()) > kMaxDepth)
                return fail(here,
                            "groups are nested more than " + std::to_string(kMaxDepth) + " deep");
            if (c == '{') {
                openGroup(false, here, "{", "");
                optionStart = true;
                step(i);
                continue;
            }
            // A separator between "+" signs may follow the bracket.
            std::string separator;
            std::size_t j = i + 1;
            bool header = false;
            // For "[+, +a|b]" the scan collects ", " and stops at the second '+'. If a brace,
            // bracket, bar or line break comes first, there is no separator, and "[" opens a plain
            // permutation whose first option starts with the "+" text.
            if (j < text.size() && text[j] == '+') {
                for (++j; j < text.size(); ++j) {
                    const char d = text[j];
                    if (d == '\\' && j + 1 < text.size() &&
                        (Escapable(text[j + 1]) || text[j + 1] == '+')) {
                        separator += text[++j];
                    } else if (d == '+') {
                        header = true;
                        break;
                    } else if (d == '{' || d == '}' || d == '[' || d == ']' || d == '|' ||
                               d == '\n' || d == '\r') {
                        break;
                    } else {
                        separator += d;
                    }
                }
            }
            if (!header) {
                openGroup(true, here, "[", "");
                step(i);
                continue;
            }
            // rawOpen keeps "[+sep+" exactly as written so undo can restore it. Permutations never
            // set optionStart, so weights are not read in them.
            openGroup(true, here, std::string(text.substr(i, j + 1 - i)), std::move(separator));
            for (; i < j; ++i)
                step(i);
            step(i);
            continue;
        }
        Group* top = innermost();
        // Outside every group top is null, and the bar falls through to the last branch as text.
        if (c == '|' && top) {
            flush();
            const auto seq = static_cast<std::uint32_t>(s.seqs_.size());
            s.seqs_.emplace_back();
            top->options.push_back(seq);
            top->weights.push_back(1.0);
            top->rawHeads.emplace_back();
            // The frame now fills the new option; later text and groups go into it.
            stack.back().seq = seq;
            optionStart = !top->permutation;
        } else if (c == '}' || c == ']') {
            const bool brace = c == '}';
            // A brace closes only a choice group and a bracket only a permutation.
            if (top && top->permutation != brace) {
                flush();
                const std::uint32_t g = stack.back().group;
                stack.pop_back();
                // "[sic]" has one option and no separator, so it is text. The frame is pushed back
                // because undo expects it on top. Undo writes "[" and "sic" into the parent, and
                // "]" waits in lit. The merge below joins them into "[sic]".
                if (!brace && s.groups_[g].options.size() == 1 && s.groups_[g].rawOpen == "[") {
                    // "[text]": plain text with its brackets.
                    stack.push_back({g, s.groups_[g].options[0]});
                    undo();
                    lit += ']';
                }
            } else {
                std::string message;
                if (!top)
                    message = brace ? "'}' without an opening '{'" : "']' without an opening '['";
                else
                    message = std::string("'") + c + "' where the '" + (brace ? '[' : '{') +
                              "' at " + PositionText(top->at) + " is still open";
                // In the lenient reading the stray character becomes text and any open group stays
                // open.
                if (!lenient) return fail(here, message);
                note(here, std::string("'") + c + "' closes nothing: read as text");
                lit += c;
            }
        } else {
            lit += c;
        }
        step(i);
    }
    // The text after the last group still sits in lit.
    flush();
    if (stack.size() > 1) {
        // The strict reading reports only the innermost group still open.
        if (!lenient) {
            const Group& g = s.groups_[stack.back().group];
            return fail(g.at, std::string("'") + g.rawOpen[0] + "' is never closed");
        }
        std::vector<SpintaxNote> unclosed;
        // Innermost first, so each undone group's content moves into its parent, which may itself
        // be undone next. The notes are gathered inner to outer and reversed.
        while (stack.size() > 1) {
            const Group& g = s.groups_[stack.back().group];
            unclosed.push_back(
                {g.at, std::string("'") + g.rawOpen[0] + "' is never closed: read as text"});
            undo();
        }
        if (notes) notes->insert(notes->end(), unclosed.rbegin(), unclosed.rend());
    }
    // Neighbouring literals (left by groups taken back as text) become one.
    for (auto& seq : s.seqs_) {
        std::vector<Item> merged;
        for (const Item& item : seq) {
            if (!item.isGroup && !merged.empty() && !merged.back().isGroup) {
                // Each join adds a new literal and repoints the item at it; the literals already
                // stored are left as they are.
                std::string joined = s.literals_[merged.back().index] + s.literals_[item.index];
                s.literals_.push_back(std::move(joined));
                merged.back().index = static_cast<std::uint32_t>(s.literals_.size() - 1);
            } else {
                merged.push_back(item);
            }
        }
        seq = std::move(merged);
    }
    // Sums over every group, permutations and dead groups too; only choice groups read the total.
    for (Group& g : s.groups_) {
        g.totalWeight = 0;
        for (double w : g.weights)
            g.totalWeight += w;
    }
    if (notes)
        std::stable_sort(notes->begin(), notes->end(), [](const auto& a, const auto& b) {
            return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
        });
    return s;
}

void Spintax::SpinSeq(std::uint32_t seq, Random& rng, std::string& out) const {
    // Recursion goes one level per nested group, so its depth is bounded by kMaxDepth.
    for (const Item& item : seqs_[seq]) {
        if (!item.isGroup) {
            out += literals_[item.index];
            continue;
        }
        const Group& g = groups_[item.index];
        const auto& options = g.options;
        const std::size_t k = options.size();
        if (g.permutation) {
            // Fisher-Yates: n - 1 draws.
            std::vector<std::uint32_t> order(options);
            // For k = 3: t = 0 draws j from 0..2, and t = 1 draws j from 1..2, two draws in all.
            // The clamp keeps j below k even if the product rounds up to k.
            for (std::size_t t = 0; t + 1 < k; ++t) {
                std::size_t j =
                    t + static_cast<std::size_t>(rng.Next() * static_cast<double>(k - t));
                if (j >= k) j = k - 1;
                std::swap(order[t], order[j]);
            }
            for (std::size_t t = 0; t < k; ++t) {
                if (t) out += g.separator;
                SpinSeq(order[t], rng, out);
            }
            continue;
        }
        std::size_t pick;
        if (!g.weighted) {
            // Every weight is 1, so one uniform draw scaled by k picks the option directly.
            pick = static_cast<std::size_t>(rng.Next() * static_cast<double>(k));
        } else {
            const double r = rng.Next() * g.totalWeight;
            double sum = 0;
            // Weights {3, 1} give a total of 4: r = 2.5 stops at pick 0, and r = 3.2 runs to pick
            // 1. The last option is never added in, so it takes whatever is left of the range.
            for (pick = 0; pick + 1 < k; ++pick) {
                sum += g.weights[pick];
                if (r < sum) break;
            }
        }
        if (pick >= k) pick = k - 1;
        SpinSeq(options[pick], rng, out);
    }
}

// Appends to out without clearing it, so several texts can be built in one buffer.
void Spintax::SpinInto(Random& rng, std::string& out) const {
    SpinSeq(0, rng, out);
}

std::string Spintax::Spin(Random& rng) const {
    std::string out;
    SpinSeq(0, rng, out);
    return out;
}

// Makes no draws, so the result depends only on the parse.
void Spintax::FirstSeq(std::uint32_t seq, std::string& out) const {
    for (const Item& item : seqs_[seq]) {
        if (!item.isGroup) {
            out += literals_[item.index];
            continue;
        }
        const Group& g = groups_[item.index];
        if (!g.permutation) {
            FirstSeq(g.options.front(), out);
            continue;
        }
        for (std::size_t t = 0; t < g.options.size(); ++t) {
            if (t) out += g.separator;
            FirstSeq(g.options[t], out);
        }
    }
}

std::string Spintax::FirstText() const {
    std::string out;
    FirstSeq(0, out);
    return out;
}

// Literals count 1 and a sequence counts the product of its groups. "{a|a|b}" counts 2 because
// equal option ids are removed. "[a|a|b]" gives runs {2, 1}, and MultisetOrders returns 3!/(2! 1!)
// = 3.
BigCount Spintax::Combinations() const {
    // Canonical ids: sequences written alike share an id, and so do groups
    // of the same kind whose option ids are equal as sets (choices) or as
    // multisets with the same separator (permutations). Options are created
    // after the sequence that holds their group, so walking the sequences
    // from the last to the first meets every option before the group that
    // offers it.
    std::vector<std::uint32_t> seqId(seqs_.size(), 0);
    std::vector<std::uint32_t> groupId(groups_.size(), kTop);
    std::map<std::string, std::uint32_t> seqIds, groupIds;
    std::vector<BigCount> seqCount;    // by canonical sequence id
    std::vector<BigCount> groupCount;  // by canonical group id

    auto groupCanon = [&](std::uint32_t g) {
        // Each group is worked out once; a later call returns the stored id.
        if (groupId[g] != kTop) return groupId[g];
        const Group& group = groups_[g];
        std::vector<std::uint32_t> ids;
        for (std::uint32_t seq : group.options)
            ids.push_back(seqId[seq]);
        std::sort(ids.begin(), ids.end());
        std::string key = group.permutation
                              ? "P" + std::to_string(group.separator.size()) + ":" + group.separator
                              : "C";
        BigCount count;
        if (group.permutation) {
            // n! / (m1! m2! ...) orders, times each option's combinations.
            count = 1;
            std::vector<std::size_t> runs;
            for (std::size_t k = 0; k < ids.size(); ++k) {
                if (k && ids[k] == ids[k - 1])
                    ++runs.back();
                else
                    runs.push_back(1);
                count *= seqCount[ids[k]];
            }
            count *= MultisetOrders(runs);
        } else {
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            for (std::uint32_t id : ids)
                count += seqCount[id];
        }
        for (std::uint32_t id : ids)
            key += std::to_string(id) + ",";
        // If a group with the same key was already seen, it takes that id and its count, and the
        // count just computed is dropped.
        auto [it, added] = groupIds.emplace(key, static_cast<std::uint32_t>(groupCount.size()));
        if (added) groupCount.push_back(count);
        return groupId[g] = it->second;
    };

    // The "s-- > 0" form counts an unsigned index down through 0 without wrapping.
    for (std::size_t s = seqs_.size(); s-- > 0;) {
        std::string key;
        BigCount product = 1;
        for (const Item& item : seqs_[s]) {
            if (item.isGroup) {
                const std::uint32_t g = groupCanon(item.index);
                key += "G" + std::to_string(g) + ";";
                product *= groupCount[g];
            } else {
                const std::string& l = literals_[item.index];
                // The length prefix keeps the key from being ambiguous when a literal itself
                // contains "L", ":" or ";".
                key += "L" + std::to_string(l.size()) + ":" + l;
            }
        }
        auto [it, added] =
            seqIds.emplace(std::move(key), static_cast<std::uint32_t>(seqCount.size()));
        if (added) seqCount.push_back(product);
        seqId[s] = it->second;
    }
    return seqCount[seqId[0]];
}

// groups_ is in creation order, which is the order of the openings in the text, so outer groups
// come before the groups nested in them.
std::vector<SpintaxGroupView> Spintax::Groups() const {
    std::vector<SpintaxGroupView> out;
    out.reserve(groups_.size());
    for (const Group& g : groups_) {
        if (g.dead) continue;
        SpintaxGroupView v;
        v.at = g.at;
        v.permutation = g.permutation;
        for (std::uint32_t seq : g.options) {
            std::string text;
            for (const Item& item : seqs_[seq]) {
                if (item.isGroup) {
                    // Stops at the first nested group. The partly built text is still pushed, and
                    // the clear below then drops every option.
                    v.allPlain = false;
                    break;
                }
                text += literals_[item.index];
            }
            v.options.push_back(std::move(text));
        }
        if (!v.allPlain) v.options.clear();
        out.push_back(std::move(v));
    }
    return out;
}

std::size_t Spintax::GroupCount() const {
    return static_cast<std::size_t>(
        std::count_if(groups_.begin(), groups_.end(), [](const Group& g) { return !g.dead; }));
}

// Only multiplies, and never forms n! itself. For runs {2, 1}: n = 3, the exponent of 2 is 1 − 1 −
// 0 = 0 and the exponent of 3 is 1, so the result is 3. Empty runs give 1.
BigCount MultisetOrders(const std::vector<std::size_t>& runs) {
    // n! / (m1! m2! ...) by the exponent of every prime p <= n (Legendre's formula).
    std::size_t n = 0;
    for (std::size_t m : runs)
        n += m;
    auto exponent = [](std::size_t x, std::size_t p) {
        std::size_t e = 0;
        // Sums x/p + x/p² + … The break stops before q * p would pass x, so q never overflows.
        for (std::size_t q = p; q <= x; q *= p) {
            e += x / q;
            if (q > x / p) break;
        }
        return e;
    };
    std::vector<bool> composite(n + 1, false);
    BigCount out = 1;
    for (std::size_t p = 2; p <= n; ++p) {
        if (composite[p]) continue;
        for (std::size_t q = p * p; q <= n; q += p)
            composite[q] = true;
        std::size_t e = exponent(n, p);
        for (std::size_t m : runs)
            e -= exponent(m, p);
        for (std::size_t k = 0; k < e; ++k)
            out *= BigCount(p);
    }
    return out;
}

std::string SpintaxEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "a:b" is kept as it is, while "a::b" becomes "a\:\:b", because each colon of the pair
        // has a neighbouring colon.
        if (c == ':') {
            // Only a colon of a "::" could be read as part of a weight.
            const bool pair =
                (i > 0 && text[i - 1] == ':') || (i + 1 < text.size() && text[i + 1] == ':');
            if (pair) out += '\\';
        } else if (Escapable(c)) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace vm::engine
