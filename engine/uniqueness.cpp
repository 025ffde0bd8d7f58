#include "engine/uniqueness.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "common/text.h"
#include "engine/engine.h"
#include "engine/text_file.h"

namespace vm::engine {

namespace {

std::uint64_t Fnv1a(std::string_view s, std::uint64_t h = 0xcbf29ce484222325ULL) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// The words of a text: runs of characters that are not delimiters.
std::vector<std::string_view> Words(std::string_view s) {
    // One table look-up per byte: single-byte delimiters are marked by their
    // byte, longer ones (curly quotes) are compared whole after their first byte.
    struct Table {
        std::array<std::uint8_t, 256>
            kind{};  // 0 no delimiter, 1 one byte, 2 may start a longer one
        std::vector<std::string> longer;
        Table() {
            for (const auto& d : ArticleDelimiters()) {
                const auto b = static_cast<unsigned char>(d[0]);
                if (d.size() == 1) {
                    kind[b] = 1;
                } else {
                    if (kind[b] == 0) kind[b] = 2;
                    longer.push_back(d);
                }
            }
            // CR and tab separate words too, so that line ends written as CR
            // LF do not glue a word to its line break.
            kind['\r'] = kind['\t'] = 1;
        }
    };
    static const Table table;
    std::vector<std::string_view> out;
    std::size_t start = std::string_view::npos;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        switch (table.kind[static_cast<unsigned char>(s[i])]) {
            case 1:
                len = 1;
                break;
            case 2:
                for (const auto& d : table.longer)
                    if (s.compare(i, d.size(), d) == 0) {
                        len = d.size();
                        break;
                    }
                break;
            default:
                break;
        }
        if (len) {
            if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
            i += len;
        } else {
            if (start == std::string_view::npos) start = i;
            ++i;
        }
    }
    if (start != std::string_view::npos) out.push_back(s.substr(start));
    return out;
}

// Sorts 64-bit values: a radix sort of four 16-bit passes for long lists
// (a fraction of a comparison sort's time on the shingles of a long text).
void SortHashes(std::vector<std::uint64_t>& v) {
    if (v.size() < 256) {
        std::sort(v.begin(), v.end());
        return;
    }
    // Digits of 16 bits for long lists, of 8 bits for shorter ones (where
    // clearing 65,536 counters four times would cost more than the sort).
    const int bits = v.size() < 65536 ? 8 : 16;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    std::vector<std::uint64_t> tmp(v.size());
    std::vector<std::size_t> count((std::size_t{1} << bits) + 1);
    for (int shift = 0; shift < 64; shift += bits) {
        std::fill(count.begin(), count.end(), 0);
        for (std::uint64_t x : v)
            ++count[((x >> shift) & mask) + 1];
        for (std::size_t k = 1; k < count.size(); ++k)
            count[k] += count[k - 1];
        for (std::uint64_t x : v)
            tmp[count[(x >> shift) & mask]++] = x;
        v.swap(tmp);
    }
}

std::string Percent(double share) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %%", share * 100.0);
    return buf;
}

}  // namespace

std::vector<std::string> SpinOutcomes(const std::string& w, const std::string& a,
                                      std::size_t* comparisons) {
    std::vector<std::string> out{w};
    if (text::TrimSpaces(a).empty()) return out;
    // Texts already given, hashed, so that a word file of many thousands of
    // alternatives costs time in proportion to its size.
    struct Equal {
        std::size_t* count;
        bool operator()(std::string_view x, std::string_view y) const {
            if (count) ++*count;
            return x == y;
        }
    };
    std::vector<std::string> pieces;
    for (const std::string& piece : text::Split(a, ",")) {
        std::string r = text::TrimSpaces(piece);
        if (r.empty()) continue;
        pieces.push_back(WithCapitalOf(w, std::move(r)));
    }
    std::unordered_set<std::string_view, std::hash<std::string_view>, Equal> seen(
        pieces.size() * 2 + 2, std::hash<std::string_view>{}, Equal{comparisons});
    seen.insert(w);
    // The set views the pieces, which stay where they are; out gets copies.
    for (const std::string& r : pieces)
        if (seen.insert(r).second) out.push_back(r);
    return out;
}

std::string ArticleTitleText(const Engine& engine) {
    std::string out;
    const auto& t = engine.sTitleWords;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        out += t[i];
    return out;
}

std::string ArticleContentsText(const Engine& engine) {
    std::string out;
    const std::size_t n = engine.ContentTokenCount();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view t = engine.ContentToken(i);
        if (t.size() == 1 && t[0] == '\n')
            out += "\r\n";  // LF is a token of its own
        else
            out += t;
    }
    return out;
}

std::string RecordText(const std::string& title, const std::string& contents) {
    return title + "\r\n\r\n" + contents;
}

BigCount ArticleCombinations(const Engine& engine) {
    // Outcomes per distinct token (1 for a token that is not spinnable).
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::uint64_t, Hash, std::equal_to<>> perWord;
    BigCount total = 1;
    std::uint64_t small = 1;  // a product kept in 64 bits until it would overflow
    auto occurrence = [&](std::string_view t) {
        auto it = perWord.find(t);
        if (it == perWord.end()) {
            const std::string w(t);
            const std::size_t k =
                engine.IsSpinnableWord(w) ? SpinOutcomes(w, engine.Store().Read(w)).size() : 1;
            it = perWord.emplace(w, k).first;
        }
        const std::uint64_t k = it->second;
        if (k <= 1) return;
        if (small > UINT64_MAX / k) {
            total *= BigCount(small);
            small = 1;
        }
        small *= k;
    };
    const auto& title = engine.sTitleWords;
    for (std::size_t i = 0; i + 1 < title.size(); ++i)
        occurrence(title[i]);
    const std::size_t n = engine.ContentTokenCount();
    for (std::size_t i = 0; i < n; ++i)
        occurrence(engine.ContentToken(i));
    total *= BigCount(small);
    return total;
}

std::string DescribeCount(const BigCount& count) {
    // Past the exact size the count is already "about ...".
    const std::string digits = count.ToString();
    if (!count.IsExact()) return digits;
    if (digits.size() <= 24) return digits;
    std::string out = "about ";
    out += digits[0];
    out += '.';
    out += digits.substr(1, 2);
    out += " \u00D7 10^" + std::to_string(digits.size() - 1);
    return out;
}

double WordsChangedShare(std::string_view article, std::string_view variant) {
    const auto a = Words(article);
    const auto b = Words(variant);
    const std::size_t n = a.size();
    if (n == 0) return 0.0;
    // Bit-parallel longest common subsequence: one bit per article word.
    const std::size_t blocks = (n + 63) / 64;
    std::unordered_map<std::string_view, std::size_t> ids;
    std::vector<std::uint64_t> masks;  // blocks per distinct word
    for (std::size_t i = 0; i < n; ++i) {
        auto [it, added] = ids.emplace(a[i], ids.size());
        if (added) masks.resize(masks.size() + blocks, 0);
        masks[it->second * blocks + i / 64] |= std::uint64_t{1} << (i % 64);
    }
    std::vector<std::uint64_t> v(blocks, ~std::uint64_t{0});
    const std::uint64_t topMask = n % 64 ? (std::uint64_t{1} << (n % 64)) - 1 : ~std::uint64_t{0};
    v.back() &= topMask;
    for (const auto& word : b) {
        const auto it = ids.find(word);
        if (it == ids.end()) continue;
        const std::uint64_t* m = &masks[it->second * blocks];
        std::uint64_t carry = 0;
        for (std::size_t k = 0; k < blocks; ++k) {
            const std::uint64_t u = v[k] & m[k];
            const std::uint64_t s1 = v[k] + u;
            const std::uint64_t s2 = s1 + carry;
            carry = (s1 < v[k] || s2 < s1) ? 1 : 0;
            v[k] = s2 | (v[k] & ~u);
        }
        v.back() &= topMask;
    }
    std::size_t ones = 0;
    for (std::uint64_t x : v)
        ones += static_cast<std::size_t>(std::popcount(x));
    const std::size_t lcs = n - ones;
    return static_cast<double>(n - lcs) / static_cast<double>(n);
}

std::vector<std::uint64_t> Shingles(std::string_view text) {
    // Each word is hashed once, lower-cased on the way; a shingle's hash
    // combines the hashes of its four words in order.
    std::vector<std::uint64_t> word;
    for (auto w : Words(text)) {
        std::uint64_t h = 0xcbf29ce484222325ULL;
        if (std::all_of(w.begin(), w.end(), [](char c) { return (c & 0x80) == 0; })) {
            for (char c : w) {
                h ^= static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
                h *= 0x100000001b3ULL;
            }
        } else {
            h = Fnv1a(text::ToLower(w));
        }
        word.push_back(h);
    }
    auto hashRun = [&](std::size_t from, std::size_t count) {
        std::uint64_t h = count;
        for (std::size_t k = 0; k < count; ++k)
            h = Mix(h * 0x9E3779B97F4A7C15ULL + word[from + k]);
        return h;
    };
    std::vector<std::uint64_t> out;
    if (word.empty()) return out;
    if (word.size() < 4) {
        out.push_back(hashRun(0, word.size()));
        return out;
    }
    out.reserve(word.size() - 3);
    for (std::size_t i = 0; i + 4 <= word.size(); ++i)
        out.push_back(hashRun(i, 4));
    SortHashes(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

double Jaccard(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    if (a.empty() && b.empty()) return 1.0;
    // A merge of the two sorted lists without branches on the values (the
    // steps of variants of one article are too irregular to predict).
    std::size_t i = 0, j = 0, common = 0;
    const std::uint64_t* pa = a.data();
    const std::uint64_t* pb = b.data();
    const std::size_t na = a.size(), nb = b.size();
    while (i < na && j < nb) {
        const std::uint64_t x = pa[i], y = pb[j];
        common += x == y;
        i += x <= y;
        j += y <= x;
    }
    const std::size_t uni = a.size() + b.size() - common;
    return static_cast<double>(common) / static_cast<double>(uni);
}

namespace {
// A 64-bit hash of a long text taken eight bytes at a time (a byte-wise hash
// costs as much as the rest of the figures on variants of a long article).
std::uint64_t WideHash(std::string_view s) {
    std::uint64_t h = 0x243F6A8885A308D3ULL ^ (s.size() * 0x9E3779B97F4A7C15ULL);
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ Mix(w)) * 0x9E3779B97F4A7C15ULL;
    }
    std::uint64_t tail = 0;
    if (i < s.size()) std::memcpy(&tail, s.data() + i, s.size() - i);
    return Mix(h ^ Mix(tail ^ 0xA5A5A5A5A5A5A5A5ULL));
}
}  // namespace

TextPrint Fingerprint(std::string_view text) {
    return TextPrint{WideHash(text), Mix(std::hash<std::string_view>{}(text) ^ 0x5EEDULL)};
}

std::string BatchStats::Text() const {
    std::string out = "Uniqueness: " + std::to_string(variants) + " variant" +
                      (variants == 1 ? "" : "s") + ", " + std::to_string(distinct) + " distinct";
    if (possibleKnown) out += " (" + source + " can give " + DescribeCount(possible) + ")";
    out += "; similarity (word 4-gram Jaccard) ";
    if (pairs > 0) {
        out += "between variants mean " + Percent(meanPair) + ", worst " + Percent(worstPair);
        if (pairVariants < variants)
            out += " (pairs among the first " + std::to_string(pairVariants) + ")";
        out += "; ";
    }
    if (variants > 0)
        out +=
            "against the article mean " + Percent(meanArticle) + ", worst " + Percent(worstArticle);
    else
        out += "not measured (no variant)";
    if (skipRepeats && repeatsKept > 0)
        out += "; " + std::to_string(repeatsKept) + " repeated an earlier variant" +
               (exhausted ? " (the article cannot give that many distinct variants)"
                          : " after every retry");
    return out;
}

BatchSimilarity::BatchSimilarity(std::string_view article) : article_(Shingles(article)) {}

void BatchSimilarity::Add(std::string_view text) {
    ++n_;
    distinct_.insert(Fingerprint(text));
    std::vector<std::uint64_t> s = Shingles(text);
    const double toArticle = Jaccard(s, article_);
    artSum_ += toArticle;
    artWorst_ = std::max(artWorst_, toArticle);
    if (keepLimit_ == 0) {
        const double size = static_cast<double>(std::max<std::size_t>(s.size(), 1));
        keepLimit_ = static_cast<std::size_t>(
            std::clamp(std::sqrt(2.0 * kPairWork / (2.0 * size)), 2.0, 100000.0));
    }
    if (kept_.size() >= keepLimit_) return;
    for (const auto& k : kept_) {
        const double sim = Jaccard(s, k);
        pairSum_ += sim;
        pairWorst_ = std::max(pairWorst_, sim);
        ++pairs_;
    }
    kept_.push_back(std::move(s));
}

BatchStats BatchSimilarity::Stats() const {
    BatchStats st;
    st.variants = n_;
    st.distinct = static_cast<int>(distinct_.size());
    st.pairVariants = static_cast<int>(kept_.size());
    st.pairs = pairs_;
    st.meanPair = pairs_ ? pairSum_ / static_cast<double>(pairs_) : 0.0;
    st.worstPair = pairWorst_;
    st.meanArticle = n_ ? artSum_ / n_ : 0.0;
    st.worstArticle = artWorst_;
    return st;
}

VariantBatch::VariantBatch(std::function<std::string()> title,
                           std::function<std::string()> contents)
    : title_(std::move(title)), contents_(std::move(contents)) {}

void VariantBatch::Begin(bool skipRepeats, const std::string& currentTitle,
                         const std::string& currentContents, const std::string& article,
                         const BigCount& possible) {
    active_ = true;
    skip_ = skipRepeats;
    pendingContents_ = false;
    seen_.clear();
    possible_ = possible;
    repeatsKept_ = 0;
    exhausted_ = false;
    currentRepeat_ = nextRepeat_ = false;
    similarity_ = std::make_unique<BatchSimilarity>(article);
    current_ = RecordText(currentTitle, currentContents);
    hasCurrent_ = true;
    seen_.insert(Fingerprint(current_));
}

void VariantBatch::BeginFresh(bool skipRepeats, const std::string& article,
                              const BigCount& possible) {
    Begin(skipRepeats, "", "", article, possible);
    seen_.clear();
    current_.clear();
    hasCurrent_ = false;
}

int VariantBatch::RetryBound(const BigCount& possible, std::size_t produced) {
    if (!possible.FitsUint64()) return kTries;
    const std::uint64_t p = possible.ToUint64Saturated();
    if (p <= produced) return kTries;
    const double expected = static_cast<double>(p) / static_cast<double>(p - produced);
    return static_cast<int>(
        std::clamp(20.0 * std::ceil(expected), double{kTries}, double{kMaxTries}));
}

void VariantBatch::Record(const std::string& title, const std::string& contents) {
    if (!hasCurrent_) {
        // No current variant: the new one is a record at once.
        similarity_->Add(RecordText(title, contents));
        if (nextRepeat_) ++repeatsKept_;
        return;
    }
    // The variant replaced as current was a record.
    similarity_->Add(current_);
    if (currentRepeat_) ++repeatsKept_;
    current_ = RecordText(title, contents);
    currentRepeat_ = nextRepeat_;
}

std::string VariantBatch::NextTitle() {
    std::string t = title_();
    std::string c = contents_();
    nextRepeat_ = false;
    if (active_ && skip_) {
        TextPrint p = Fingerprint(RecordText(t, c));
        if (seen_.count(p)) {
            // Known exhausted: every distinct variant has been produced already.
            exhausted_ = exhausted_ || !(BigCount(seen_.size()) < possible_);
            bool found = false;
            const int bound = RetryBound(possible_, seen_.size());
            for (int i = 1; i < bound && !exhausted_ && !found; ++i) {
                t = title_();
                c = contents_();
                p = Fingerprint(RecordText(t, c));
                found = !seen_.count(p);
            }
            nextRepeat_ = !found;
        }
        seen_.insert(p);
    }
    if (active_) Record(t, c);
    nextContents_ = std::move(c);
    pendingContents_ = true;
    return t;
}

std::string VariantBatch::NextContents() {
    if (!pendingContents_) {
        // Called without a title first: make a whole variant and give its contents.
        NextTitle();
    }
    pendingContents_ = false;
    return std::move(nextContents_);
}

BatchStats VariantBatch::Finish() const {
    BatchStats st = similarity_ ? similarity_->Stats() : BatchStats{};
    st.skipRepeats = skip_;
    st.repeatsKept = repeatsKept_;
    st.exhausted = exhausted_;
    st.possible = possible_;
    st.possibleKnown = true;
    return st;
}

std::string VerifyReport(const Engine& engine, const std::string& title,
                         const std::string& contents) {
    const std::string article = RecordText(ArticleTitleText(engine), ArticleContentsText(engine));
    const double changed = WordsChangedShare(article, RecordText(title, contents));
    std::string out = "This variant changes " + Percent(changed) + " of the article's words";
    try {
        out += "; the article can give " + DescribeCount(ArticleCombinations(engine)) +
               " distinct variants.";
    } catch (const FileError& e) {
        out += "; the number of distinct variants is not known (" + std::string(e.what()) + ").";
    }
    return out;
}

}  // namespace vm::engine
