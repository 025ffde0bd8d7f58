#include "engine/spintax.h"

#include <algorithm>
#include <map>

namespace vm::engine {

namespace {
constexpr std::uint32_t kTop = UINT32_MAX;

bool Escapable(char c) {
    return c == '{' || c == '}' || c == '|' || c == '\\';
}
}  // namespace

std::string SpintaxError::Text() const {
    return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " +
           message;
}

std::optional<Spintax> Spintax::Parse(std::string_view text, SpintaxError* error) {
    Spintax s;
    s.seqs_.emplace_back();
    struct Frame {
        std::uint32_t group;
        std::uint32_t seq;
    };
    std::vector<Frame> stack{{kTop, 0}};
    std::string lit;
    SpintaxPosition pos;
    auto flush = [&] {
        if (lit.empty()) return;
        s.literals_.push_back(std::move(lit));
        lit.clear();
        s.seqs_[stack.back().seq].push_back(
            {false, static_cast<std::uint32_t>(s.literals_.size() - 1)});
    };
    // Moves pos past byte i of the text.
    auto step = [&](std::size_t i) {
        const char c = text[i];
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

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const SpintaxPosition here = pos;
        if (c == '\\' && i + 1 < text.size() && Escapable(text[i + 1])) {
            lit += text[i + 1];
            step(i);
            step(++i);
            continue;
        }
        if (c == '{') {
            if (static_cast<int>(stack.size()) > kMaxDepth)
                return fail(here,
                            "groups are nested more than " + std::to_string(kMaxDepth) + " deep");
            flush();
            const auto g = static_cast<std::uint32_t>(s.groups_.size());
            const auto seq = static_cast<std::uint32_t>(s.seqs_.size());
            s.groups_.push_back({{seq}, here});
            s.seqs_.emplace_back();
            s.seqs_[stack.back().seq].push_back({true, g});
            stack.push_back({g, seq});
        } else if (c == '|' && stack.size() > 1) {
            flush();
            const auto seq = static_cast<std::uint32_t>(s.seqs_.size());
            s.seqs_.emplace_back();
            s.groups_[stack.back().group].options.push_back(seq);
            stack.back().seq = seq;
        } else if (c == '}') {
            if (stack.size() == 1) return fail(here, "'}' without an opening '{'");
            flush();
            stack.pop_back();
        } else {
            lit += c;
        }
        step(i);
    }
    if (stack.size() > 1) return fail(s.groups_[stack.back().group].at, "'{' is never closed");
    flush();
    return s;
}

void Spintax::SpinSeq(std::uint32_t seq, Random& rng, std::string& out) const {
    for (const Item& item : seqs_[seq]) {
        if (!item.isGroup) {
            out += literals_[item.index];
            continue;
        }
        const auto& options = groups_[item.index].options;
        const std::size_t k = options.size();
        std::size_t pick = static_cast<std::size_t>(rng.Next() * static_cast<double>(k));
        if (pick >= k) pick = k - 1;
        SpinSeq(options[pick], rng, out);
    }
}

void Spintax::SpinInto(Random& rng, std::string& out) const {
    SpinSeq(0, rng, out);
}

std::string Spintax::Spin(Random& rng) const {
    std::string out;
    SpinSeq(0, rng, out);
    return out;
}

void Spintax::FirstSeq(std::uint32_t seq, std::string& out) const {
    for (const Item& item : seqs_[seq]) {
        if (item.isGroup)
            FirstSeq(groups_[item.index].options.front(), out);
        else
            out += literals_[item.index];
    }
}

std::string Spintax::FirstText() const {
    std::string out;
    FirstSeq(0, out);
    return out;
}

BigCount Spintax::Combinations() const {
    // Canonical ids: sequences written alike share an id, and so do groups
    // whose sets of option ids are equal. Options are created after the
    // sequence that holds their group, so walking the sequences from the last
    // to the first meets every option before the group that offers it.
    std::vector<std::uint32_t> seqId(seqs_.size(), 0);
    std::vector<std::uint32_t> groupId(groups_.size(), kTop);
    std::map<std::string, std::uint32_t> seqIds, groupIds;
    std::vector<BigCount> seqCount;    // by canonical sequence id
    std::vector<BigCount> groupCount;  // by canonical group id

    auto groupCanon = [&](std::uint32_t g) {
        if (groupId[g] != kTop) return groupId[g];
        std::vector<std::uint32_t> ids;
        for (std::uint32_t seq : groups_[g].options)
            ids.push_back(seqId[seq]);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::string key;
        for (std::uint32_t id : ids)
            key += std::to_string(id) + ",";
        auto [it, added] = groupIds.emplace(key, static_cast<std::uint32_t>(groupCount.size()));
        if (added) {
            BigCount sum;
            for (std::uint32_t id : ids)
                sum += seqCount[id];
            groupCount.push_back(sum);
        }
        return groupId[g] = it->second;
    };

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

std::vector<SpintaxGroupView> Spintax::Groups() const {
    std::vector<SpintaxGroupView> out;
    out.reserve(groups_.size());
    for (const Group& g : groups_) {
        SpintaxGroupView v;
        v.at = g.at;
        for (std::uint32_t seq : g.options) {
            std::string text;
            for (const Item& item : seqs_[seq]) {
                if (item.isGroup) {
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

std::string SpintaxEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (Escapable(c)) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace vm::engine
