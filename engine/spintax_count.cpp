// Distinct texts of a spintax: how many there are, and each of them once.
//
// Every part of the spintax (a sequence of text and groups, or a group) gets
// a summary of the set of texts it spells: how many ways there are to
// choose in it, how many distinct texts (exact or an upper bound), and the
// facts that decide whether joining sets can make two choices spell one
// text: the first and last bytes its texts can have, their shortest and
// longest length, whether it can be empty, and whether no text of it is a
// prefix (suffix) of another. Small parts are listed outright.
//
// Joining A then B gives |A| x |B| distinct texts when A is prefix-free or B
// is suffix-free: the split point of a joined text is then fixed. Options
// of a choice add up when their sets are disjoint: they start or end with
// different bytes, their lengths do not overlap, or their lists share no
// text. A permutation of options that form a prefix (or suffix) code, with
// no option empty, gives every order and every text of each option apart.
// Where none of this holds and the part has few enough choices, its texts
// are spelled out: kept as its list when they are few (the part then walks
// its distinct texts and its facts are exact), otherwise counted by
// fingerprint. Past the bound the count is an upper bound.
#include <algorithm>
#include <bitset>
#include <map>
#include <unordered_set>

#include "engine/spintax.h"

namespace vm::engine {

namespace {
using Bytes = std::bitset<256>;
constexpr std::size_t kListedBytes = 1 << 14;  // most bytes a listed part may hold
constexpr std::size_t kPairChecks = 1 << 16;   // most text pairs compared for one test
// Most a part spelled out keeps as its list of texts.
constexpr std::size_t kSpelledBytes = 1 << 22;
constexpr std::size_t kSpelledTexts = 1 << 16;
constexpr std::size_t kSpelledBytesInAll = 1 << 26;  // by all parts spelled out together

// A text's fingerprint: two independent 64-bit hashes (FNV-1a and the
// standard library's), so that two texts share one by chance about once in
// 2^128 pairs.
struct Print {
    std::uint64_t a = 0, b = 0;
    friend bool operator==(const Print& x, const Print& y) { return x.a == y.a && x.b == y.b; }
};
struct PrintHash {
    std::size_t operator()(const Print& p) const {
        return static_cast<std::size_t>(p.a ^ (p.b * 0x9E3779B97F4A7C15ULL));
    }
};
using PrintSet = std::unordered_set<Print, PrintHash>;
Print PrintOf(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return {h, std::hash<std::string_view>{}(text)*0xff51afd7ed558ccdULL};
}

std::size_t AddSat(std::size_t a, std::size_t b) {
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

// What is known about the set of texts of one part.
struct Lang {
    BigCount paths = 1;  // ways to choose when walking the part (its list, when listed)
    BigCount count = 1;  // distinct texts; an upper bound unless exact
    bool exact = true;
    bool unique = true;  // different walks spell different texts
    bool listed = false;
    std::vector<std::string> texts;  // listed: the distinct texts, first met first
    std::size_t bytes = 0;           // listed: their total size
    bool prefixFree = true, suffixFree = true;
    Bytes first, last;        // first and last bytes of the non-empty texts (or more)
    bool canBeEmpty = false;  // true when the empty text may be among them
    std::size_t minLen = 0, maxLen = 0;
};

bool IsPrefix(const std::string& a, const std::string& b) {
    return a.size() <= b.size() && b.compare(0, a.size(), a) == 0;
}
bool IsSuffix(const std::string& a, const std::string& b) {
    return a.size() <= b.size() && b.compare(b.size() - a.size(), a.size(), a) == 0;
}

// The summary of a listed set, every fact exact.
Lang Listed(std::vector<std::string> texts) {
    Lang l;
    l.listed = true;
    l.count = l.paths = BigCount(texts.size());
    l.minLen = SIZE_MAX;
    for (const auto& t : texts) {
        l.bytes += t.size();
        l.minLen = std::min(l.minLen, t.size());
        l.maxLen = std::max(l.maxLen, t.size());
        if (t.empty()) {
            l.canBeEmpty = true;
        } else {
            l.first.set(static_cast<unsigned char>(t.front()));
            l.last.set(static_cast<unsigned char>(t.back()));
        }
    }
    if (texts.empty()) l.minLen = 0;
    std::vector<std::string> sorted(texts);
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 0; k + 1 < sorted.size() && l.prefixFree; ++k)
        if (IsPrefix(sorted[k], sorted[k + 1])) l.prefixFree = false;
    for (auto& t : sorted)
        std::reverse(t.begin(), t.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 0; k + 1 < sorted.size() && l.suffixFree; ++k)
        if (IsPrefix(sorted[k], sorted[k + 1])) l.suffixFree = false;
    l.texts = std::move(texts);
    return l;
}

// Facts that hold for any set whose texts all have one length.
void FixedLength(Lang& l) {
    if (l.minLen == l.maxLen) l.prefixFree = l.suffixFree = true;
}

// No text of a is a prefix of a text of b, nor the other way round.
bool PrefixApart(const Lang& a, const Lang& b) {
    if (!a.canBeEmpty && !b.canBeEmpty && (a.first & b.first).none()) return true;
    if (a.listed && b.listed && a.texts.size() * b.texts.size() <= kPairChecks) {
        for (const auto& x : a.texts)
            for (const auto& y : b.texts)
                if (IsPrefix(x, y) || IsPrefix(y, x)) return false;
        return true;
    }
    return false;
}
bool SuffixApart(const Lang& a, const Lang& b) {
    if (!a.canBeEmpty && !b.canBeEmpty && (a.last & b.last).none()) return true;
    if (a.listed && b.listed && a.texts.size() * b.texts.size() <= kPairChecks) {
        for (const auto& x : a.texts)
            for (const auto& y : b.texts)
                if (IsSuffix(x, y) || IsSuffix(y, x)) return false;
        return true;
    }
    return false;
}
// No text is in both.
bool Disjoint(const Lang& a, const Lang& b) {
    if (!(a.canBeEmpty && b.canBeEmpty) && ((a.first & b.first).none() || (a.last & b.last).none()))
        return true;
    if (a.maxLen < b.minLen || b.maxLen < a.minLen) return true;
    if (a.listed && b.listed) {
        const Lang& small = a.texts.size() <= b.texts.size() ? a : b;
        const Lang& big = &small == &a ? b : a;
        std::unordered_set<std::string_view> in(small.texts.begin(), small.texts.end());
        for (const auto& t : big.texts)
            if (in.count(t)) return false;
        return true;
    }
    return false;
}

// Appends the distinct texts of `add` to a list being built.
struct ListBuilder {
    std::vector<std::string> texts;
    std::unordered_set<std::string> seen;
    std::size_t bytes = 0;
    void Add(std::string t) {
        if (!seen.insert(t).second) return;
        bytes += t.size();
        texts.push_back(std::move(t));
    }
};

// A then B.
Lang Join(const Lang& a, const Lang& b, std::size_t limit) {
    if (a.listed && b.listed && a.texts.size() * b.texts.size() <= limit &&
        a.maxLen + b.maxLen <= kListedBytes &&
        (a.bytes * b.texts.size() + b.bytes * a.texts.size()) <= kListedBytes) {
        ListBuilder list;
        for (const auto& x : a.texts)
            for (const auto& y : b.texts)
                list.Add(x + y);
        return Listed(std::move(list.texts));
    }
    Lang l;
    const bool split = a.prefixFree || b.suffixFree;
    l.paths = a.paths * b.paths;
    l.count = a.count * b.count;
    l.exact = a.exact && b.exact && split;
    l.unique = a.unique && b.unique && split;
    l.prefixFree = a.prefixFree && b.prefixFree;
    l.suffixFree = a.suffixFree && b.suffixFree;
    l.first = a.first;
    if (a.canBeEmpty) l.first |= b.first;
    l.last = b.last;
    if (b.canBeEmpty) l.last |= a.last;
    l.canBeEmpty = a.canBeEmpty && b.canBeEmpty;
    l.minLen = AddSat(a.minLen, b.minLen);
    l.maxLen = AddSat(a.maxLen, b.maxLen);
    FixedLength(l);
    return l;
}
}  // namespace

// The summaries of every part of a spintax, and how its walk chooses.
class SpintaxAnalysis {
  public:
    SpintaxAnalysis(const Spintax& s, const SpintaxLimits& limits);

    const Spintax& s;
    SpintaxLimits limits;
    std::vector<Lang> seqLang, groupLang;
    // Per group: choices: the options written differently, in written order;
    // permutations: every option, sorted so that options written alike are
    // neighbours (their rank is that of the first of them).
    std::vector<std::vector<std::uint32_t>> walkOptions;
    std::vector<std::vector<std::uint32_t>> ranks;  // permutations: rank per walkOptions entry

  private:
    void Group(std::uint32_t g);
    void Seq(std::uint32_t seq);
    // Counts the texts of a part whose structure leaves the count open.
    void SpellOut(Lang& l, bool isGroup, std::uint32_t index);
    std::vector<std::uint32_t> seqId_, groupId_;
    std::map<std::string, std::uint32_t> ids_;
    std::uint64_t budget_;
    std::size_t keptBytes_ = 0;  // held by the lists of parts spelled out
};

// Walks the choices of one part of a spintax in order, one text per step.
class SpintaxWalker {
  public:
    SpintaxWalker(const SpintaxAnalysis& a, bool isGroup, std::uint32_t root)
        : a_(a), isGroup_(isGroup), root_(root) {}
    // The next text in out; false when every choice was walked.
    bool Next(std::string& out) {
        if (started_) {
            std::size_t j = decisions_.size();
            while (j > 0 && decisions_[j - 1].value + 1 >= decisions_[j - 1].count)
                --j;
            if (j == 0) return false;
            ++decisions_[j - 1].value;
            decisions_.resize(j);
        }
        started_ = true;
        out.clear();
        cursor_ = 0;
        if (isGroup_)
            WalkGroup(root_, out);
        else
            WalkSeq(root_, out);
        return true;
    }

  private:
    struct Decision {
        std::size_t value, count;
    };
    std::size_t Decide(std::size_t count) {
        if (count <= 1) return 0;
        if (cursor_ < decisions_.size()) return decisions_[cursor_++].value;
        decisions_.push_back({0, count});
        ++cursor_;
        return 0;
    }
    void WalkSeq(std::uint32_t seq, std::string& out) {
        const Lang& l = a_.seqLang[seq];
        if (l.listed) {
            out += l.texts[Decide(l.texts.size())];
            return;
        }
        for (const auto& item : a_.s.seqs_[seq]) {
            if (item.isGroup)
                WalkGroup(item.index, out);
            else
                out += a_.s.literals_[item.index];
        }
    }
    void WalkGroup(std::uint32_t g, std::string& out) {
        const Lang& l = a_.groupLang[g];
        if (l.listed) {
            out += l.texts[Decide(l.texts.size())];
            return;
        }
        const auto& options = a_.walkOptions[g];
        if (!a_.s.groups_[g].permutation) {
            WalkSeq(options[Decide(options.size())], out);
            return;
        }
        // One option after another: at each place, each rank still left.
        const auto& ranks = a_.ranks[g];
        std::vector<bool> used(options.size(), false);
        std::vector<std::size_t> free;
        for (std::size_t t = 0; t < options.size(); ++t) {
            free.clear();
            for (std::size_t k = 0; k < options.size(); ++k)
                if (!used[k] && (free.empty() || ranks[free.back()] != ranks[k])) free.push_back(k);
            const std::size_t k = free[Decide(free.size())];
            used[k] = true;
            if (t) out += a_.s.groups_[g].separator;
            WalkSeq(options[k], out);
        }
    }

    const SpintaxAnalysis& a_;
    bool isGroup_;
    std::uint32_t root_;
    bool started_ = false;
    std::vector<Decision> decisions_;
    std::size_t cursor_ = 0;
};

SpintaxAnalysis::SpintaxAnalysis(const Spintax& sp, const SpintaxLimits& lim)
    : s(sp), limits(lim), budget_(lim.enumeratedChoices) {
    seqLang.resize(s.seqs_.size());
    groupLang.resize(s.groups_.size());
    walkOptions.resize(s.groups_.size());
    ranks.resize(s.groups_.size());
    seqId_.assign(s.seqs_.size(), 0);
    groupId_.assign(s.groups_.size(), UINT32_MAX);
    // Options are created after the sequence that holds their group.
    for (std::size_t q = s.seqs_.size(); q-- > 0;)
        Seq(static_cast<std::uint32_t>(q));
}

void SpintaxAnalysis::SpellOut(Lang& l, bool isGroup, std::uint32_t index) {
    if ((l.exact && l.unique) || !l.paths.FitsUint64() || l.paths.ToUint64Saturated() > budget_)
        return;
    budget_ -= l.paths.ToUint64Saturated();
    // Kept as a list while it is small: the part then walks its distinct
    // texts, and its exact facts may show its neighbours apart. Past that,
    // only fingerprints are kept for the count.
    SpintaxWalker walker(*this, isGroup, index);
    ListBuilder list;
    PrintSet seen;
    bool listing = true;
    std::string text;
    while (walker.Next(text)) {
        if (!listing) {
            seen.insert(PrintOf(text));
            continue;
        }
        list.Add(text);
        if (list.bytes > kSpelledBytes || list.texts.size() > kSpelledTexts ||
            keptBytes_ + list.bytes > kSpelledBytesInAll) {
            listing = false;
            for (const auto& t : list.texts)
                seen.insert(PrintOf(t));
            list = ListBuilder{};
        }
    }
    if (listing) {
        keptBytes_ += list.bytes;
        l = Listed(std::move(list.texts));
        return;
    }
    l.count = BigCount(seen.size());
    l.exact = true;
}

void SpintaxAnalysis::Group(std::uint32_t g) {
    const auto& group = s.groups_[g];
    Lang& l = groupLang[g];
    std::vector<std::uint32_t> ids;
    for (std::uint32_t seq : group.options)
        ids.push_back(seqId_[seq]);
    auto& options = walkOptions[g];
    std::string key;
    if (!group.permutation) {
        // Options written alike give the same texts: walk the first of them.
        std::vector<std::uint32_t> distinctIds;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            if (std::find(distinctIds.begin(), distinctIds.end(), ids[k]) != distinctIds.end())
                continue;
            distinctIds.push_back(ids[k]);
            options.push_back(group.options[k]);
        }
        std::sort(distinctIds.begin(), distinctIds.end());
        key = "C";
        for (auto id : distinctIds)
            key += std::to_string(id) + ",";

        std::size_t total = 0;
        bool allListed = true;
        for (auto seq : options) {
            allListed = allListed && seqLang[seq].listed;
            total += seqLang[seq].texts.size();
        }
        if (allListed && total <= limits.listedTexts) {
            ListBuilder list;
            for (auto seq : options)
                for (const auto& t : seqLang[seq].texts)
                    list.Add(t);
            if (list.bytes <= kListedBytes) l = Listed(std::move(list.texts));
        }
        if (!l.listed) {
            l = Lang{};
            l.paths = l.count = 0;
            l.minLen = SIZE_MAX;
            bool apart = options.size() <= 64, prefixApart = apart, suffixApart = apart;
            for (std::size_t k = 0; k < options.size(); ++k) {
                const Lang& o = seqLang[options[k]];
                l.paths += o.paths;
                l.count += o.count;
                l.exact = l.exact && o.exact;
                l.unique = l.unique && o.unique;
                l.prefixFree = l.prefixFree && o.prefixFree;
                l.suffixFree = l.suffixFree && o.suffixFree;
                l.first |= o.first;
                l.last |= o.last;
                l.canBeEmpty = l.canBeEmpty || o.canBeEmpty;
                l.minLen = std::min(l.minLen, o.minLen);
                l.maxLen = std::max(l.maxLen, o.maxLen);
                for (std::size_t m = 0; m < k && apart; ++m) {
                    const Lang& p = seqLang[options[m]];
                    apart = Disjoint(o, p);
                    prefixApart = prefixApart && PrefixApart(o, p);
                    suffixApart = suffixApart && SuffixApart(o, p);
                }
            }
            l.exact = l.exact && apart;
            l.unique = l.unique && apart;
            l.prefixFree = l.prefixFree && prefixApart && apart;
            l.suffixFree = l.suffixFree && suffixApart && apart;
            FixedLength(l);
            SpellOut(l, true, g);
        }
    } else {
        // Options that are always empty, with nothing between options, leave
        // no trace in any order: they are not walked. The others are sorted
        // so that options written alike become neighbours.
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < ids.size(); ++k)
            if (!group.separator.empty() || seqLang[group.options[k]].maxLen > 0)
                order.push_back(k);
        // Options written alike follow the first of them; otherwise as written.
        std::vector<std::size_t> firstOf(ids.size());
        for (std::size_t k = 0; k < ids.size(); ++k)
            firstOf[k] =
                static_cast<std::size_t>(std::find(ids.begin(), ids.end(), ids[k]) - ids.begin());
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return firstOf[x] < firstOf[y]; });
        auto& rank = ranks[g];
        std::vector<std::size_t> runs;
        for (std::size_t k = 0; k < order.size(); ++k) {
            options.push_back(group.options[order[k]]);
            const bool same = k && ids[order[k]] == ids[order[k - 1]];
            rank.push_back(same ? rank.back() : static_cast<std::uint32_t>(k));
            if (same)
                ++runs.back();
            else
                runs.push_back(1);
        }
        key = "P" + std::to_string(group.separator.size()) + ":" + group.separator;
        std::vector<std::uint32_t> sortedIds(ids);
        std::sort(sortedIds.begin(), sortedIds.end());
        for (auto id : sortedIds)
            key += std::to_string(id) + ",";
        const BigCount orders = MultisetOrders(runs);
        const std::size_t n = options.size();

        // Small enough: list every order of every text.
        BigCount listedSize = orders;
        bool allListed = true;
        for (auto seq : options) {
            allListed = allListed && seqLang[seq].listed;
            listedSize *= BigCount(seqLang[seq].texts.size());
        }
        if (allListed && listedSize.FitsUint64() &&
            listedSize.ToUint64Saturated() <= limits.listedTexts) {
            ListBuilder list;
            // Orders of the ranks; each order once.
            std::vector<std::uint32_t> arrangement(rank.begin(), rank.end());
            bool tooBig = false;
            do {
                // Map the arrangement of ranks to options (options of one rank are alike).
                std::vector<std::uint32_t> pick;
                std::vector<std::size_t> nextOf(n, 0);
                for (auto r : arrangement)
                    pick.push_back(options[r + nextOf[r]++]);
                std::vector<std::string> partial{""};
                for (std::size_t t = 0; t < n; ++t) {
                    std::vector<std::string> next;
                    for (const auto& head : partial)
                        for (const auto& tail : seqLang[pick[t]].texts)
                            next.push_back(head + (t ? group.separator : "") + tail);
                    partial = std::move(next);
                }
                for (auto& t : partial)
                    list.Add(std::move(t));
                if (list.bytes > kListedBytes) tooBig = true;
            } while (!tooBig && std::next_permutation(arrangement.begin(), arrangement.end()));
            if (!tooBig) l = Listed(std::move(list.texts));
        }
        if (!l.listed) {
            l = Lang{};
            l.paths = orders;
            l.count = orders;
            bool anyEmpty = false, allEmpty = true;
            bool prefixCode = true, suffixCode = true;
            for (std::size_t k = 0; k < n; ++k) {
                const Lang& o = seqLang[options[k]];
                l.paths *= o.paths;
                l.count *= o.count;
                l.exact = l.exact && o.exact;
                l.unique = l.unique && o.unique;
                anyEmpty = anyEmpty || o.canBeEmpty;
                allEmpty = allEmpty && o.canBeEmpty;
                prefixCode = prefixCode && o.prefixFree && !o.canBeEmpty;
                suffixCode = suffixCode && o.suffixFree && !o.canBeEmpty;
                l.first |= o.first;
                l.last |= o.last;
                l.minLen = AddSat(l.minLen, o.minLen);
                l.maxLen = AddSat(l.maxLen, o.maxLen);
                for (std::size_t m = 0; m < k; ++m) {
                    if (rank[m] == rank[k]) continue;  // alike: one codeword set
                    const Lang& p = seqLang[options[m]];
                    prefixCode = prefixCode && PrefixApart(o, p);
                    suffixCode = suffixCode && SuffixApart(o, p);
                }
            }
            const std::size_t sep = group.separator.size();
            for (std::size_t k = 1; k < n; ++k) {
                l.minLen = AddSat(l.minLen, sep);
                l.maxLen = AddSat(l.maxLen, sep);
            }
            if (anyEmpty) l.first.set(), l.last.set();
            l.canBeEmpty = allEmpty && (n == 1 || sep == 0);
            const bool apart = n == 1 || prefixCode || suffixCode;
            l.exact = l.exact && apart;
            l.unique = l.unique && apart;
            if (n == 1) {
                l.prefixFree = seqLang[options[0]].prefixFree;
                l.suffixFree = seqLang[options[0]].suffixFree;
            } else {
                l.prefixFree = prefixCode;
                l.suffixFree = suffixCode;
            }
            FixedLength(l);
            SpellOut(l, true, g);
        }
    }
    auto [it, added] = ids_.emplace(key, static_cast<std::uint32_t>(ids_.size()));
    groupId_[g] = it->second;
    // A listed group is walked from its list: its options' lists are no longer needed.
    if (l.listed)
        for (auto seq : group.options) {
            seqLang[seq].texts.clear();
            seqLang[seq].texts.shrink_to_fit();
        }
}

void SpintaxAnalysis::Seq(std::uint32_t seq) {
    std::string key = "S";
    Lang acc = Listed({""});
    bool walkUnique = true;
    BigCount walkPaths = 1;
    for (const auto& item : s.seqs_[seq]) {
        if (item.isGroup) {
            Group(item.index);
            const Lang& g = groupLang[item.index];
            key += "G" + std::to_string(groupId_[item.index]) + ";";
            walkUnique = walkUnique && g.unique && (acc.prefixFree || g.suffixFree);
            walkPaths *= g.paths;
            acc = Join(acc, g, limits.listedTexts);
        } else {
            const std::string& t = s.literals_[item.index];
            key += "L" + std::to_string(t.size()) + ":" + t;
            acc = Join(acc, Listed({t}), std::max<std::size_t>(limits.listedTexts, 1));
        }
    }
    auto [it, added] = ids_.emplace(key, static_cast<std::uint32_t>(ids_.size()));
    seqId_[seq] = it->second;
    Lang& l = seqLang[seq];
    l = std::move(acc);
    if (l.listed && l.texts.size() > limits.listedTexts) {
        // Only plain text, kept listed though the limit is below one text.
        l.listed = false;
        l.texts.clear();
    }
    if (!l.listed) {
        // Walked item by item: its walk and its count follow the items.
        l.paths = walkPaths;
        l.unique = walkUnique;
        SpellOut(l, false, seq);
    }
    if (l.listed) {
        for (const auto& item : s.seqs_[seq])
            if (item.isGroup) {
                groupLang[item.index].texts.clear();
                groupLang[item.index].texts.shrink_to_fit();
            }
    }
}

SpintaxCount Spintax::CountDistinct(const SpintaxLimits& limits) const {
    const SpintaxAnalysis a(*this, limits);
    const Lang& root = a.seqLang[0];
    return {root.count, root.exact};
}

struct SpintaxEnumerator::State {
    State(const Spintax& s, const SpintaxLimits& limits)
        : analysis(s, limits), walker(analysis, false, 0), dedupe(!analysis.seqLang[0].unique) {}
    SpintaxAnalysis analysis;
    SpintaxWalker walker;
    bool dedupe;
    PrintSet seen;
};

SpintaxEnumerator::SpintaxEnumerator(const Spintax& spintax, const SpintaxLimits& limits)
    : state_(std::make_unique<State>(spintax, limits)) {}

SpintaxEnumerator::~SpintaxEnumerator() = default;

bool SpintaxEnumerator::Next(std::string& out) {
    while (state_->walker.Next(out))
        if (!state_->dedupe || state_->seen.insert(PrintOf(out)).second) return true;
    return false;
}

bool SpintaxEnumerator::KeepsFingerprints() const {
    return state_->dedupe;
}

std::size_t SpintaxEnumerator::FingerprintsKept() const {
    return state_->seen.size();
}

}  // namespace vm::engine
