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

#define XXH_STATIC_LINKING_ONLY  // a streaming state on the stack
#include <xxhash.h>

namespace vm::engine {

namespace {

// What a byte is to the word scanners: one table look-up per byte.
enum ByteKind : std::uint8_t {
    kWordByte = 0,   // part of a word (ASCII)
    kDelim = 1,      // a one-byte delimiter
    kLongStart = 2,  // may start a longer delimiter (curly quotes); else part of a word
    kHighByte = 3,   // part of a word, not ASCII
};
struct ByteTable {
    std::array<std::uint8_t, 256> kind{};
    std::array<std::uint8_t, 256> lower{};  // ASCII capitals lower-cased
    std::vector<std::string> longer;
    ByteTable() {
        for (int c = 0; c < 256; ++c) {
            kind[c] = c < 0x80 ? kWordByte : kHighByte;
            lower[c] = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        for (const auto& d : ArticleDelimiters()) {
            const auto b = static_cast<unsigned char>(d[0]);
            if (d.size() == 1) {
                kind[b] = kDelim;
            } else {
                if (kind[b] != kDelim) kind[b] = kLongStart;
                longer.push_back(d);
            }
        }
        // CR and tab separate words too, so that line ends written as CR
        // LF do not glue a word to its line break.
        kind['\r'] = kind['\t'] = kDelim;
    }
    // Length of the longer delimiter at s[i], 0 when none starts there.
    std::size_t LongerAt(std::string_view s, std::size_t i) const {
        for (const auto& d : longer)
            if (s.compare(i, d.size(), d) == 0) return d.size();
        return 0;
    }
};
const ByteTable& Bytes() {
    static const ByteTable table;
    return table;
}

// The words of a text: runs of characters that are not delimiters.
std::vector<std::string_view> Words(std::string_view s) {
    const ByteTable& table = Bytes();
    std::vector<std::string_view> out;
    std::size_t start = std::string_view::npos;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        switch (table.kind[static_cast<unsigned char>(s[i])]) {
            case kDelim:
                len = 1;
                break;
            case kLongStart:
                len = table.LongerAt(s, i);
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

// ASCII capitals of eight ASCII bytes lower-cased at once.
inline std::uint64_t LowerAscii8(std::uint64_t x) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t atLeastA = x + kOnes * (0x80 - 'A');
    const std::uint64_t pastZ = x + kOnes * (0x80 - 'Z' - 1);
    return x | ((atLeastA & ~pastZ & kOnes * 0x80) >> 2);
}

// The hash of a lower-cased word of len bytes, eight bytes at a time
// (little-endian; the last piece padded with zeros). `chunk(k)` gives the
// k-th eight bytes, already lower-cased.
template <class Chunk>
inline std::uint64_t WordHash(std::size_t len, Chunk&& chunk) {
    std::uint64_t h = 0x243F6A8885A308D3ULL;
    for (std::size_t k = 0; 8 * k < len; ++k)
        h = std::rotl((h ^ chunk(k)) * 0x9E3779B97F4A7C15ULL, 29);
    // One multiply to finish: every bit of every piece reaches the low bits
    // (the rotation brought each product's high bits down).
    h = (h ^ (std::uint64_t{len} * 0xD6E8FEB86659FD93ULL)) * 0xFF51AFD7ED558CCDULL;
    return h ^ (h >> 32);
}

// The hash of a word already lower-cased (any bytes).
std::uint64_t LoweredWordHash(std::string_view w) {
    return WordHash(w.size(), [&](std::size_t k) {
        std::uint64_t x = 0;
        std::memcpy(&x, w.data() + 8 * k, std::min<std::size_t>(8, w.size() - 8 * k));
        return x;
    });
}

// The hash of the ASCII word s[from, to): read eight bytes at a time from
// the text itself (lower-cased on the way, never copied).
std::uint64_t AsciiWordHash(std::string_view s, std::size_t from, std::size_t to) {
    const std::size_t len = to - from;
    const char* p = s.data() + from;
    return WordHash(len, [&](std::size_t k) {
        const std::size_t left = len - 8 * k;
        std::uint64_t x = 0;
        if (from + 8 * k + 8 <= s.size()) {
            std::memcpy(&x, p + 8 * k, 8);  // may read past the word, never past the text
            if (left < 8) x &= (std::uint64_t{1} << (8 * left)) - 1;
        } else {
            std::memcpy(&x, p + 8 * k, std::min<std::size_t>(8, left));
        }
        return LowerAscii8(x);
    });
}

// Calls emit(hash) for each word of s in order, lower-cased: ASCII words
// straight from the text, words with other characters through
// text::ToLower. The byte loop only looks for the end of a word.
template <class Emit>
void ScanWords(std::string_view s, Emit&& emit) {
    const ByteTable& t = Bytes();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Delimiters before the word.
        const std::uint8_t kind = t.kind[p[i]];
        if (kind == kDelim) {
            ++i;
            continue;
        }
        if (kind == kLongStart) {
            if (const std::size_t len = t.LongerAt(s, i)) {
                i += len;
                continue;
            }
        }
        // The word: up to the next delimiter.
        const std::size_t start = i;
        bool wide = false;
        while (i < n) {
            const std::uint8_t k = t.kind[p[i]];
            if (k == kWordByte) {
                ++i;
                continue;
            }
            if (k == kDelim || (k == kLongStart && t.LongerAt(s, i) != 0)) break;
            wide = wide || p[i] >= 0x80;
            ++i;
        }
        emit(wide ? LoweredWordHash(text::ToLower(s.substr(start, i - start)))
                  : AsciiWordHash(s, start, i));
    }
}

// The hash of a run of `count` (1 to 4) word hashes, in order.
std::uint64_t RunHash(const std::uint64_t* w, std::size_t count) {
    static constexpr std::uint64_t kMul[4] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL,
                                              0x165667B19E3779F9ULL, 0xD6E8FEB86659FD93ULL};
    std::uint64_t h = count * 0x27D4EB2F165667C5ULL;
    for (std::size_t k = 0; k < count; ++k)
        h += std::rotl(w[k], static_cast<int>(k * 16)) * kMul[k];
    return h ^ (h >> 29);  // word hashes are mixed already
}

// Calls out(hash) for each word 4-gram shingle of the parts read as one text
// (a word never runs from one part into the next); a text of one to three
// words is one shingle. Shingles are given in text order, repeats included.
template <class Out>
void ScanShingles(std::initializer_list<std::string_view> parts, Out&& out) {
    std::uint64_t ring[4];
    std::size_t count = 0;
    for (std::string_view part : parts)
        ScanWords(part, [&](std::uint64_t h) {
            ring[count & 3] = h;
            if (++count >= 4) {
                const std::uint64_t run[4] = {ring[count & 3], ring[(count + 1) & 3],
                                              ring[(count + 2) & 3], ring[(count + 3) & 3]};
                out(RunHash(run, 4));
            }
        });
    if (count > 0 && count < 4) out(RunHash(ring, count));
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
    return SpinOutcomes(w, Alternatives::Parse(a), comparisons);
}

std::vector<std::string> SpinOutcomes(const std::string& w, const Alternatives& a,
                                      std::size_t* comparisons) {
    std::vector<std::string> out{w};
    if (a.blank) return out;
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
    for (const std::string& r : a.candidates)
        if (!r.empty()) pieces.push_back(WithCapitalOf(w, r));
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
    // The store's kept, parsed alternatives (as a file reads now): the
    // generator spins with the same ones, so no word file is read twice.
    engine.Store().Refresh();
    BigCount total = 1;
    std::uint64_t small = 1;  // a product kept in 64 bits until it would overflow
    auto occurrence = [&](std::string_view t) {
        auto it = perWord.find(t);
        if (it == perWord.end()) {
            const std::string w(t);
            const std::size_t k =
                engine.IsSpinnableWord(w) ? SpinOutcomes(w, engine.Store().Parsed(w)).size() : 1;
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
    std::vector<std::uint64_t> out;
    ScanShingles({text}, [&](std::uint64_t h) { out.push_back(h); });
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

TextPrint Fingerprint(std::string_view text) {
    const XXH128_hash_t h = XXH3_128bits(text.data(), text.size());
    return TextPrint{h.low64, h.high64};
}

TextPrint RecordFingerprint(std::string_view title, std::string_view contents) {
    XXH3_state_t state;
    XXH3_128bits_reset(&state);
    XXH3_128bits_update(&state, title.data(), title.size());
    XXH3_128bits_update(&state, "\r\n\r\n", 4);
    XXH3_128bits_update(&state, contents.data(), contents.size());
    const XXH128_hash_t h = XXH3_128bits_digest(&state);
    return TextPrint{h.low64, h.high64};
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
    if (variants > 0) {
        out +=
            "against the article mean " + Percent(meanArticle) + ", worst " + Percent(worstArticle);
        if (articleVariants < variants)
            out += " (over " + std::to_string(articleVariants) + " of the " +
                   std::to_string(variants) + " variants, spread over the batch)";
    } else
        out += "not measured (no variant)";
    if (skipRepeats && repeatsKept > 0)
        out += "; " + std::to_string(repeatsKept) + " repeated an earlier variant" +
               (exhausted ? " (the article cannot give that many distinct variants)"
                          : " after every retry");
    return out;
}

namespace {

// Shingle hash -> number, open addressing (a hash of 0 is kept aside, as 0
// marks a free slot). A slot holds the hash and its number together, one
// cache line read per look-up; Prefetch starts that read early.
class ShingleIds {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::uint32_t Size() const { return size_; }
    void Prefetch(std::uint64_t k) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[k & mask_]);
    }
    // The number of k, a new one (Size() before) when k is new.
    std::uint32_t Add(std::uint64_t k) {
        if (k == 0) return zero_ != kNone ? zero_ : (zero_ = size_++);
        if (4 * (used_ + 1) > 3 * slots_.size()) Grow();  // at most three quarters full
        std::size_t i = k & mask_;
        for (; slots_[i].key != 0; i = (i + 1) & mask_)
            if (slots_[i].key == k) return slots_[i].id;
        ++used_;
        slots_[i] = {k, size_};
        return size_++;
    }

  private:
    struct Slot {
        std::uint64_t key;
        std::uint32_t id;
    };
    void Grow() {
        std::vector<Slot> slots(std::max<std::size_t>(1024, slots_.size() * 2), Slot{0, 0});
        mask_ = slots.size() - 1;
        for (const Slot& s : slots_) {
            if (s.key == 0) continue;
            std::size_t i = s.key & mask_;
            while (slots[i].key != 0)
                i = (i + 1) & mask_;
            slots[i] = s;
        }
        slots_.swap(slots);
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0, used_ = 0;
    std::uint32_t size_ = 0, zero_ = kNone;
};

// The article's shingles and those of one record at a time, in one
// open-addressing table, for comparing records with the article by one
// look-up per shingle. The article's go in first and stay; a record's are
// stamped with the record's number, and a slot stamped for an earlier record
// is free again. Linear probing stays sound: no record's key ever lies
// between an article key's home and its place (the article's went in first,
// into a table holding nothing else), and a record's key takes the first
// free slot of its run, before any slot that turns free later.
class ArticleProbe {
  public:
    // The article's shingles (any order, repeats allowed).
    void SetArticle(const std::vector<std::uint64_t>& shingles) {
        article_ = shingles;
        Rebuild(0);
    }
    // Starts a record of at most n distinct shingles.
    void Begin(std::size_t n) {
        if (++stamp_ == 0 || 2 * (articleSize_ + n + 1) > slots_.size()) Rebuild(n);
    }
    void Prefetch(std::uint64_t k) const { __builtin_prefetch(&slots_[k & mask_]); }
    // Visits shingle k of the record: 0 when the record had it already,
    // 1 for a new shingle the article lacks, 2 for a new one the article has.
    int Visit(std::uint64_t k) {
        for (std::size_t i = k & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.kind == kEmpty || (s.kind == kRecord && s.stamp != stamp_)) {
                s = {k, stamp_, kRecord};
                return 1;
            }
            if (s.key == k) {
                if (s.stamp == stamp_) return 0;
                s.stamp = stamp_;  // an article slot, first seen in this record
                return 2;
            }
        }
    }

  private:
    enum : std::uint32_t { kEmpty = 0, kArticle = 1, kRecord = 2 };
    struct Slot {
        std::uint64_t key;
        std::uint32_t stamp;
        std::uint32_t kind;
    };
    // A table of room for the article and a record of n shingles.
    void Rebuild(std::size_t n) {
        std::size_t size = 1024;
        while (size < 2 * (article_.size() + n + 1))
            size *= 2;
        slots_.assign(size, Slot{0, 0, kEmpty});
        mask_ = size - 1;
        stamp_ = 1;
        articleSize_ = 0;
        for (std::uint64_t k : article_) {
            std::size_t i = k & mask_;
            while (slots_[i].kind != kEmpty && slots_[i].key != k)
                i = (i + 1) & mask_;
            articleSize_ += slots_[i].kind == kEmpty;
            slots_[i] = {k, 0, kArticle};
        }
    }
    std::vector<std::uint64_t> article_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0, articleSize_ = 0;
    std::uint32_t stamp_ = 1;
};

double JaccardOf(std::size_t common, std::size_t a, std::size_t b) {
    if (a == 0 && b == 0) return 1.0;
    return static_cast<double>(common) / static_cast<double>(a + b - common);
}

// The bits a and b share in their first `words` words (with the processor's
// population count where it has one).
__attribute__((target_clones("popcnt", "default"))) std::size_t CommonBits(
    const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b, std::size_t words) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < words; ++k)
        n += static_cast<std::size_t>(std::popcount(a[k] & b[k]));
    return n;
}

}  // namespace

struct BatchSimilarity::Tables {
    ShingleIds ids;             // the article's shingles first, then the pairwise records'
    ArticleProbe probe;         // the article's alone, and one record's (stays in the cache)
    std::uint32_t article = 0;  // distinct shingles of the article (numbers below this)
    std::vector<std::uint64_t> articleBits;  // the article as a bit set
    std::vector<std::uint64_t> shingles;     // the record being added
    struct Kept {
        std::vector<std::uint64_t> bits;
        std::size_t size;  // distinct shingles
    };
    std::vector<Kept> kept;  // the pairwise records
    double keptWords = 0;    // words of their bit sets
};

BatchSimilarity::BatchSimilarity(std::string_view article) : t_(std::make_unique<Tables>()) {
    std::vector<std::uint64_t> shingles;
    ScanShingles({article}, [&](std::uint64_t h) {
        t_->ids.Add(h);
        shingles.push_back(h);
    });
    t_->probe.SetArticle(shingles);
    t_->article = t_->ids.Size();
    t_->articleBits.assign((t_->article + 63) / 64, 0);
    for (std::uint32_t k = 0; k < t_->article; ++k)
        t_->articleBits[k / 64] |= std::uint64_t{1} << (k % 64);
}

BatchSimilarity::~BatchSimilarity() = default;

void BatchSimilarity::Add(std::string_view text) {
    ++n_;
    distinct_.insert(Fingerprint(text));
    Cover({}, text, text.size());
}

void BatchSimilarity::Add(std::string_view title, std::string_view contents) {
    ++n_;
    distinct_.insert(RecordFingerprint(title, contents));
    Cover(title, contents, title.size() + 4 + contents.size());
}

void BatchSimilarity::Cover(std::string_view title, std::string_view contents, std::size_t bytes) {
    bytes_ += static_cast<double>(bytes);
    // The first record is always covered, so that the figures exist.
    if (artCount_ > 0 &&
        covered_ + static_cast<double>(bytes) > kArticleFloor + kArticleShare * bytes_)
        return;
    covered_ += static_cast<double>(bytes);
    Tables& t = *t_;
    t.shingles.clear();
    // The separator only ends the title's last word: a record of no title
    // gives the shingles of its contents alone.
    ScanShingles({title, "\r\n\r\n", contents}, [&](std::uint64_t h) { t.shingles.push_back(h); });

    // Joins the pairwise records when every earlier record did and its work
    // fits the budget: numbering its shingles, and comparing its bit set (at
    // most one word per 64 numbers) with each earlier one.
    const double shingles = static_cast<double>(t.shingles.size());
    const double ownWords = (static_cast<double>(t.ids.Size()) + shingles) / 64.0 + 1;
    const double work = kNumberCost * shingles + t.keptWords + ownWords;
    if (pairsOpen_ && (static_cast<int>(t.kept.size()) != n_ - 1 ||
                       pairWork_ + work > kPairFloor + kPairShare * bytes_))
        pairsOpen_ = false;

    std::size_t size = 0, common = 0;
    constexpr std::size_t kAhead = 8;  // shingles looked up ahead of use
    if (pairsOpen_) {
        std::vector<std::uint64_t> bits;
        const std::size_t n = t.shingles.size();
        for (std::size_t j = 0; j < n; ++j) {
            if (j + kAhead < n) t.ids.Prefetch(t.shingles[j + kAhead]);
            const std::uint32_t id = t.ids.Add(t.shingles[j]);
            if (id / 64 >= bits.size()) bits.resize(id / 64 + 1, 0);
            const std::uint64_t bit = std::uint64_t{1} << (id % 64);
            size += (bits[id / 64] & bit) == 0;
            bits[id / 64] |= bit;
        }
        bits.resize((t.ids.Size() + 63) / 64, 0);
        common = CommonBits(bits, t.articleBits, t.articleBits.size());
        for (const auto& k : t.kept) {
            const double sim = JaccardOf(CommonBits(bits, k.bits, k.bits.size()), size, k.size);
            pairSum_ += sim;
            pairWorst_ = std::max(pairWorst_, sim);
            ++pairs_;
        }
        pairWork_ += kNumberCost * shingles + t.keptWords + static_cast<double>(bits.size());
        t.keptWords += static_cast<double>(bits.size());
        t.kept.push_back({std::move(bits), size});
    } else {
        t.probe.Begin(t.shingles.size());
        const std::size_t n = t.shingles.size();
        for (std::size_t j = 0; j < n; ++j) {
            if (j + kAhead < n) t.probe.Prefetch(t.shingles[j + kAhead]);
            const int v = t.probe.Visit(t.shingles[j]);
            size += v != 0;
            common += v == 2;
        }
    }
    const double toArticle = JaccardOf(common, size, t.article);
    ++artCount_;
    artSum_ += toArticle;
    artWorst_ = std::max(artWorst_, toArticle);
}

BatchStats BatchSimilarity::Stats() const {
    BatchStats st;
    st.variants = n_;
    st.distinct = static_cast<int>(distinct_.size());
    st.pairVariants = static_cast<int>(t_->kept.size());
    st.articleVariants = artCount_;
    st.pairs = pairs_;
    st.meanPair = pairs_ ? pairSum_ / static_cast<double>(pairs_) : 0.0;
    st.worstPair = pairWorst_;
    st.meanArticle = artCount_ ? artSum_ / artCount_ : 0.0;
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
    currentTitle_ = currentTitle;
    currentContents_ = currentContents;
    hasCurrent_ = true;
    seen_.insert(RecordFingerprint(currentTitle_, currentContents_));
}

void VariantBatch::BeginFresh(bool skipRepeats, const std::string& article,
                              const BigCount& possible) {
    Begin(skipRepeats, "", "", article, possible);
    seen_.clear();
    currentTitle_.clear();
    currentContents_.clear();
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
        similarity_->Add(title, contents);
        if (nextRepeat_) ++repeatsKept_;
        return;
    }
    // The variant replaced as current was a record.
    similarity_->Add(currentTitle_, currentContents_);
    if (currentRepeat_) ++repeatsKept_;
    currentTitle_ = title;
    currentContents_ = contents;
    currentRepeat_ = nextRepeat_;
}

std::string VariantBatch::NextTitle() {
    std::string t = title_();
    std::string c = contents_();
    nextRepeat_ = false;
    if (active_ && skip_) {
        TextPrint p = RecordFingerprint(t, c);
        if (seen_.count(p)) {
            // Known exhausted: every distinct variant has been produced already.
            exhausted_ = exhausted_ || !(BigCount(seen_.size()) < possible_);
            bool found = false;
            const int bound = RetryBound(possible_, seen_.size());
            for (int i = 1; i < bound && !exhausted_ && !found; ++i) {
                t = title_();
                c = contents_();
                p = RecordFingerprint(t, c);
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
