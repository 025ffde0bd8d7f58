#pragma once
// How different the variants of an article really are.
//
// - The number of distinct variants the article and its word store can give:
//   the product, over the spinnable word occurrences of the title (all but its
//   last token) and the contents, of the number of distinct texts SpinWord can
//   put in that place (the word itself and every trimmed, non-empty,
//   capital-ruled candidate, each distinct text once). Counted, never
//   enumerated. It is the number of distinct variant texts unless stored
//   alternatives hold delimiters that let two different choices spell the
//   same text.
// - For one variant, the share of the article's words it does not keep in
//   order (the word-level longest common subsequence, words compared exactly).
// - For a batch, the mean and worst similarity between the variants and
//   against the article: Jaccard similarity of word 4-gram shingles (words
//   are runs of non-delimiter characters, lower-cased; a text of fewer than
//   four words is one shingle; shingles are compared by 64-bit hashes).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/uniqueness_count.h"
#include "engine/word_store.h"

namespace vm::engine {

class Engine;

// The distinct texts SpinWord(w, a) can give, the word itself first, then
// the candidates in their order. Linear in the size of a (expected); when
// comparisons is given, it is increased by the number of text comparisons made.
std::vector<std::string> SpinOutcomes(const std::string& w, const std::string& a,
                                      std::size_t* comparisons = nullptr);
// The same from the alternatives as the word store keeps them parsed.
std::vector<std::string> SpinOutcomes(const std::string& w, const Alternatives& a,
                                      std::size_t* comparisons = nullptr);

// The article's title as split: every title token but the last.
std::string ArticleTitleText(const Engine& engine);
// The article's contents as split, LF as CR LF (what a variant without replacements is).
std::string ArticleContentsText(const Engine& engine);
// Title, CR LF CR LF, contents: the text a batch is compared with.
std::string RecordText(const std::string& title, const std::string& contents);

// The number of distinct variants the current article and word store can
// give: exact up to BigCount::kExactBits bits, past that a power of ten.
// Costs one pass over the tokens and one read of each distinct word's file
// (none for the words whose parsed alternatives the store keeps).
BigCount ArticleCombinations(const Engine& engine);

// A count for people: all digits up to 24 of them, otherwise "about d.dd × 10^e".
std::string DescribeCount(const BigCount& count);

// Share (0 to 1) of the article's words the variant does not keep in order.
double WordsChangedShare(std::string_view article, std::string_view variant);

// The sorted, distinct shingle hashes of a text.
std::vector<std::uint64_t> Shingles(std::string_view text);
// Jaccard similarity of two shingle sets (1 when both are empty).
double Jaccard(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);

// The figures of one batch.
struct BatchStats {
    int variants = 0;            // records in the batch
    int distinct = 0;            // distinct records
    int pairVariants = 0;        // variants the pairwise figures cover (the first ones)
    int articleVariants = 0;     // variants the article figures cover (spread over the batch)
    long long pairs = 0;         // pairs compared
    double meanPair = 0;         // mean similarity between two variants
    double worstPair = 0;        // highest similarity between two variants
    double meanArticle = 0;      // mean similarity of a variant to the article
    double worstArticle = 0;     // highest similarity of a variant to the article
    bool skipRepeats = false;    // repeats were regenerated
    int repeatsKept = 0;         // repeats that could not be avoided
    bool exhausted = false;      // the article could not give that many distinct variants
    BigCount possible;           // distinct variants the article can give (when known)
    bool possibleKnown = false;  // possible is set
    std::string source = "the article";  // what possible counts and the figures compare with

    // One line for a message or panel, starting "Uniqueness: ".
    std::string Text() const;
};

// 128-bit fingerprint of a text, for telling repeats apart without keeping the texts.
struct TextPrint {
    std::uint64_t a = 0, b = 0;  // two independent 64-bit hashes
    // Equal fingerprints.
    friend bool operator==(const TextPrint& x, const TextPrint& y) {
        return x.a == y.a && x.b == y.b;
    }
};
// The fingerprint of text (128-bit XXH3).
TextPrint Fingerprint(std::string_view text);
// The fingerprint of RecordText(title, contents), without joining them.
TextPrint RecordFingerprint(std::string_view title, std::string_view contents);
// Hashes a fingerprint for unordered containers.
struct TextPrintHash {
    // The hash.
    std::size_t operator()(const TextPrint& p) const {
        return static_cast<std::size_t>(p.a ^ (p.b * 0x9E3779B97F4A7C15ULL));
    }
};

// Accumulates the similarity figures of a batch, one record at a time.
//
// Every record counts for the number of distinct records. The similarity
// figures cost work in proportion to the text they cover, and comparing every
// pair of variants grows with the square of their number, so both are bounded
// by a budget that is a function of the sizes only (never of time), and so
// the same batch always gives the same figures:
// - the article figures cover a record when the text covered so far, with
//   it, stays within kArticleFloor bytes plus kArticleShare of all the
//   records' text so far; past the floor the covered records are spread
//   evenly over the batch;
// - the pairwise figures cover the first covered records, as long as their
//   work stays within kPairFloor plus kPairShare per byte of all the records
//   so far; the work is counted in 64-bit words of bit-set comparison, and
//   numbering one shingle counts kNumberCost words (a table look-up that
//   mostly misses the cache).
// A batch of 100 variants of a 1,000-word article is covered whole, however
// different they are; Stats says how many records each figure covers.
//
// Shingles are compared exactly: each distinct shingle hash of the article
// and of the pairwise records gets a number, a record is a bit set over those
// numbers, and the shingles two records share are the bits of their AND.
class BatchSimilarity {
  public:
    // Bytes of text the article figures cover in any batch.
    static constexpr double kArticleFloor = 1 << 20;
    // Share of the batch's further text they cover.
    static constexpr double kArticleShare = 0.05;
    // Work (in words of bit-set comparison) the pairwise figures may cost in any batch.
    static constexpr double kPairFloor = 1e7;
    // The work of numbering one shingle of a pairwise record.
    static constexpr double kNumberCost = 64;
    // Further words of comparison per byte of the batch's text.
    static constexpr double kPairShare = 0.05;
    // A batch compared with article.
    explicit BatchSimilarity(std::string_view article);
    ~BatchSimilarity();
    BatchSimilarity(const BatchSimilarity&) = delete;
    BatchSimilarity& operator=(const BatchSimilarity&) = delete;
    // Adds one record.
    void Add(std::string_view text);
    // Adds the record RecordText(title, contents), without joining them.
    void Add(std::string_view title, std::string_view contents);
    // The figures so far.
    BatchStats Stats() const;

  private:
    struct Tables;
    void Cover(std::string_view title, std::string_view contents, std::size_t bytes);

    std::unique_ptr<Tables> t_;
    std::unordered_set<TextPrint, TextPrintHash> distinct_;
    int n_ = 0;
    double bytes_ = 0;       // text of all records so far
    double covered_ = 0;     // text the article figures cover
    double pairWork_ = 0;    // words of bit-set comparison so far
    bool pairsOpen_ = true;  // records may still join the pairwise figures
    int artCount_ = 0;       // records the article figures cover
    long long pairs_ = 0;
    double pairSum_ = 0, pairWorst_ = 0, artSum_ = 0, artWorst_ = 0;
};

// Stands between an export and the generator: records the figures of the
// batch and, when asked, regenerates a variant that repeats one already
// produced (a bounded number of tries, none once the article is known to be
// exhausted). Every exporter takes the current variant as a record and then
// replaces it, so the records are every current variant but the last.
class VariantBatch {
  public:
    // Fewest tries per record before a repeat is kept.
    static constexpr int kTries = 50;
    // Most tries per record.
    static constexpr int kMaxTries = 100000;
    // Tries for one record when `produced` distinct variants of `possible`
    // exist: twenty times the expected number of draws to meet a new one
    // with equal chances, at least kTries, at most kMaxTries.
    static int RetryBound(const BigCount& possible, std::size_t produced);
    // A batch over the generator's two operations.
    VariantBatch(std::function<std::string()> title, std::function<std::string()> contents);

    // Starts a batch: the current variant, the article, and how many distinct
    // variants the article can give (bounds the tries).
    void Begin(bool skipRepeats, const std::string& currentTitle,
               const std::string& currentContents, const std::string& article,
               const BigCount& possible);
    // Starts a batch without a current variant: every variant made is a record.
    void BeginFresh(bool skipRepeats, const std::string& article, const BigCount& possible);
    // Generates the next variant (title first, as the generator's order is)
    // and returns its title.
    std::string NextTitle();
    // The contents of the variant NextTitle made.
    std::string NextContents();
    // The figures of the records so far.
    BatchStats Finish() const;
    // True between Begin and the next Begin.
    bool Active() const { return active_; }

  private:
    void Record(const std::string& title, const std::string& contents);

    std::function<std::string()> title_, contents_;
    bool active_ = false, skip_ = false, pendingContents_ = false, hasCurrent_ = false;
    bool currentRepeat_ = false;  // the current variant is a repeat that was kept
    bool nextRepeat_ = false;     // the same for the variant NextTitle made
    std::string currentTitle_;    // the current variant, a record once replaced
    std::string currentContents_;
    std::string nextContents_;
    std::unordered_set<TextPrint, TextPrintHash> seen_;
    BigCount possible_;
    int repeatsKept_ = 0;
    bool exhausted_ = false;
    std::unique_ptr<BatchSimilarity> similarity_;
};

// The verify page's line: the share of words this variant changes and the
// number of distinct variants the article can give.
std::string VerifyReport(const Engine& engine, const std::string& title,
                         const std::string& contents);

}  // namespace vm::engine
