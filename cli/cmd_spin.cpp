// verbamill-cli spin: N variants of the article, or N texts of a spintax file.
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "cli/cli_context.h"
#include "common/text.h"
#include "engine/spintax.h"
#include "engine/text_file.h"
#include "engine/uniqueness.h"

namespace vm::cli {

namespace {
// Count and limit stay text so they can be checked with their own messages; the default count "1"
// gives one text.
struct SpinOptions {
    ArticleOptions article;
    std::string count = "1";
    std::string format = "text";
    std::string spintax;        // --spintax FILE
    bool unique = false;        // --unique
    bool combinations = false;  // --combinations
    bool stats = false;         // --stats
    bool lenient = false;       // --lenient: unmatched braces and brackets are text
    bool all = false;           // --all: every distinct text once
    std::string limit;          // --limit N with --all
};

// Writes exactly size() bytes with no newline added, so embedded NUL bytes are kept and the caller
// decides the separators.
void Write(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

// In jsonl form every text is one object ending in a newline. In text form CR LF CR LF goes only
// between texts, so the first has none before it and the last has none after it. Callers pass
// first as true only for index 0.
void WriteText(const SpinOptions& o, const std::string& text, bool first) {
    if (o.format == "jsonl") {
        Write("{\"text\": " + text::JsonQuote(text) + "}\n");
    } else {
        if (!first) Write("\r\n\r\n");
        Write(text);
    }
}

// --limit: a whole number from 1.
std::uint64_t ParseLimit(const std::string& text) {
    std::uint64_t v = 0;
    // At most 19 digits keeps v below 10^19, under the 64-bit maximum, so the accumulation cannot
    // overflow; an empty string fails at once.
    bool ok = !text.empty() && text.size() <= 19;
    for (char c : text) {
        if (c < '0' || c > '9') ok = false;
        // Once a non-digit is seen, ok stays false and accumulation stops. For example, "250"
        // builds 2, 25, 250, while "2x5" is rejected.
        if (ok) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Zero is rejected as well, and the message quotes the raw text.
    if (!ok || v == 0)
        throw UsageError("--limit must be a whole number from 1, not '" + text + "'");
    return v;
}

// Texts of a spintax file: one draw per group passed, never expanding the
// combinations; or, with --all, every distinct text once.
void SpinSpintax(CliContext& ctx, const SpinOptions& o, int n) {
    const std::string source = ReadSpintaxFile(o.spintax);
    engine::SpintaxError error;
    std::vector<engine::SpintaxNote> notes;
    // Parse gives an empty result and fills error on a syntax error; in lenient reading, the notes
    // collect what was read as plain text.
    const auto spintax = engine::Spintax::Parse(
        source, o.lenient ? engine::SpintaxReading::Lenient : engine::SpintaxReading::Strict,
        &error, &notes);
    if (!spintax) throw Failure(o.spintax + ": " + error.Text());
    // Each note goes to stderr, prefixed with the file path, before any text is written.
    for (const auto& note : notes)
        std::fprintf(stderr, "%s: %s\n", o.spintax.c_str(), note.Text().c_str());
    if (o.all) {
        // Without --limit, UINT64_MAX leaves the loop bounded only by the enumerator running out.
        const std::uint64_t limit = o.limit.empty() ? UINT64_MAX : ParseLimit(o.limit);
        engine::SpintaxEnumerator texts(*spintax);
        std::string text;
        // i < limit is tested before Next, so no text past the limit is produced; --count does not
        // apply here.
        for (std::uint64_t i = 0; i < limit && texts.Next(text); ++i)
            WriteText(o, text, i == 0);
        std::fflush(stdout);
        return;
    }
    // Counting may spell parts out: only when the count is asked for or needed.
    engine::SpintaxCount distinct;
    // When none of these flags is set, distinct keeps its default and possible is never compared.
    if (o.combinations || o.unique || o.stats) distinct = spintax->CountDistinct();
    const engine::BigCount& possible = distinct.count;
    // --combinations prints only the count and writes no texts.
    if (o.combinations) {
        std::printf("%s\n", distinct.Text().c_str());
        return;
    }
    // An upper bound below --count is as final as an exact count.
    if (o.unique && possible < engine::BigCount(static_cast<std::uint64_t>(n)))
        throw Failure("the spintax can give only " + distinct.Text() +
                      " distinct texts, fewer than --count " + std::to_string(n));
    // The engine's generator, seeded as the article's spin is.
    engine::Random rng(ctx.global.seed.value_or(engine::Random::kDefaultSeed));
    std::unique_ptr<engine::BatchSimilarity> similarity;
    // Similarity is measured against the spintax's first text.
    if (o.stats) similarity = std::make_unique<engine::BatchSimilarity>(spintax->FirstText());
    // Fingerprints of the texts written so far; it is filled only with --unique.
    std::unordered_set<engine::TextPrint, engine::TextPrintHash> seen;
    std::string text;
    for (int i = 0; i < n; ++i) {
        text.clear();
        // SpinInto appends to text, so text is cleared before every draw.
        spintax->SpinInto(rng, text);
        if (o.unique) {
            int tries = 1;
            // The bound is computed once per variant, from possible and the count already seen.
            const int bound = engine::VariantBatch::RetryBound(possible, seen.size());
            // insert fails on a repeat, and the first draw counts as try 1. With a bound of 3,
            // three draws that all repeat end the run. The message counts the i texts already
            // written.
            while (!seen.insert(engine::Fingerprint(text)).second) {
                if (tries++ >= bound)
                    throw Failure("no new text after " + std::to_string(bound) +
                                  " tries at variant " + std::to_string(i + 1) + " of " +
                                  std::to_string(n) + "; " + std::to_string(i) +
                                  " distinct texts were written");
                text.clear();
                spintax->SpinInto(rng, text);
            }
        }
        // Only accepted texts enter the similarity figures.
        if (similarity) similarity->Add(text);
        WriteText(o, text, i == 0);
    }
    // stdout is flushed before the stats line is written to stderr.
    std::fflush(stdout);
    if (similarity) {
        engine::BatchStats st = similarity->Stats();
        st.possible = possible;
        // When the count is only an "at most" bound, possibleKnown is false.
        st.possibleKnown = distinct.exact;
        st.source = "the spintax (its first text)";
        std::fprintf(stderr, "%s\n", st.Text().c_str());
    }
}
}  // namespace

void RegisterSpin(CLI::App& app, CliContext& ctx) {
    auto opts = std::make_shared<SpinOptions>();
    auto* cmd = app.add_subcommand(
        "spin",
        "Generate variants of the article. Text format: title, CR LF, CR LF, contents for each "
        "variant, variants separated by CR LF CR LF; jsonl: one {\"title\", \"contents\"} object "
        "per line. The first variant after a start is always the same for the same seed. With "
        "--spintax FILE the texts come from a spintax file instead (jsonl: {\"text\"}).");
    opts->article.Add(cmd);
    cmd->add_option("--count", opts->count, "number of variants, 1 to 32767")
        ->capture_default_str();
    cmd->add_option("--format", opts->format, "output format")
        ->check(CLI::IsMember({"text", "jsonl"}))
        ->capture_default_str();
    auto* spintax = cmd->add_option(
        "--spintax", opts->spintax,
        "spin this spintax file instead of the article: {a|b} picks one option, {3::a|b} "
        "picks a three times as often as b, [a|b|c] writes every option in a random order, "
        "[+, +a|b|c] with \", \" between them; groups nest; \\{ \\} \\| \\[ \\] \\: \\\\ "
        "are the characters themselves");
    for (const char* name : {"--title", "--contents", "--contents-file"})
        spintax->excludes(cmd->get_option(name));
    cmd->add_flag("--lenient", opts->lenient,
                  "read the spintax as other tools do: a '}' or ']' that closes nothing and a '{' "
                  "or '[' never closed are text (each noted on stderr); without it they are "
                  "errors naming line and column")
        ->needs(spintax);
    auto* all = cmd->add_flag("--all", opts->all,
                              "write every distinct text of the spintax once, in a stable order "
                              "(options as written, the last group varying fastest), streaming")
                    ->needs(spintax);
    cmd->add_option("--limit", opts->limit, "with --all: stop after N texts")->needs(all);
    cmd->add_flag("--unique", opts->unique,
                  "never repeat a variant: regenerate repeats (bounded tries); exit 1 when the "
                  "article or spintax cannot give --count distinct ones");
    cmd->add_flag("--combinations", opts->combinations,
                  "print only how many distinct variants the article and word store (or the "
                  "spintax) can give, exactly below 2^65536, past that as \"about d.dd × 10^e\"; "
                  "for a spintax, distinct texts: \"at most N\" when different choices might "
                  "spell the same text and more than 10 million choices would have to be "
                  "compared");
    cmd->add_flag("--stats", opts->stats,
                  "after the variants, print on stderr one line with the uniqueness figures: "
                  "distinct variants, mean and worst word 4-gram similarity between the variants "
                  "and against the article (distinct variants are counted over all of them; in a "
                  "large batch the similarities cover part of the variants, and the line says "
                  "which)");
    for (const char* name : {"--count", "--unique", "--combinations", "--stats"})
        all->excludes(cmd->get_option(name));
    cmd->callback([&ctx, opts] {
        // Parsing rejects anything outside 1..32767, before the spintax or article branch is
        // taken.
        const int n = CliContext::ParseWholeCount(opts->count, "--count", 1, 32767);
        // The spintax branch reads the remaining options itself and ends the command.
        if (!opts->spintax.empty()) {
            SpinSpintax(ctx, *opts, n);
            return;
        }
        // Spinning needs no token strings: a long article stays a small
        // multiple of its size.
        ctx.Engine().compactTokens = true;
        ctx.PrepareArticle(opts->article, true, true);
        ctx.HintWhenNothingToSpin();
        engine::Engine& eng = ctx.Engine();
        engine::BigCount possible;
        // Counting can read word files, so a FileError becomes a Failure here.
        try {
            if (opts->combinations || opts->unique || opts->stats)
                possible = engine::ArticleCombinations(eng);
        } catch (const engine::FileError& e) {
            throw Failure(e.what());
        }
        if (opts->combinations) {
            std::printf("%s\n", possible.ToString().c_str());
            return;
        }
        // A variant count below --count fails before any output is written.
        if (opts->unique && possible < engine::BigCount(static_cast<std::uint64_t>(n)))
            throw Failure("the article can give only " + possible.ToString() +
                          " distinct variants, fewer than --count " + std::to_string(n));
        // Without --unique or --stats, the engine's generators are called directly and the batch
        // is never started.
        const bool watch = opts->unique || opts->stats;
        engine::VariantBatch batch([&eng] { return eng.GenerateTitle(); },
                                   [&eng] { return eng.GenerateContents(); });
        // The batch gets the article's own title and contents as its reference, along with
        // possible.
        if (watch)
            batch.BeginFresh(
                opts->unique,
                engine::RecordText(engine::ArticleTitleText(eng), engine::ArticleContentsText(eng)),
                possible);
        for (int i = 0; i < n; ++i) {
            // The title is generated first, so its draws come first.
            const std::string title = watch ? batch.NextTitle() : eng.GenerateTitle();
            // Contents are drawn after the title of the same variant.
            const std::string contents = watch ? batch.NextContents() : eng.GenerateContents();
            if (opts->format == "jsonl") {
                Write("{\"title\": " + text::JsonQuote(title) +
                      ", \"contents\": " + text::JsonQuote(contents) + "}\n");
            } else {
                // Written piece by piece: a long variant is not copied again.
                if (i > 0) Write("\r\n\r\n");
                Write(title);
                Write("\r\n\r\n");
                Write(contents);
            }
        }
        std::fflush(stdout);
        if (!watch) return;
        // The variants are already on stdout here; a repeat kept after every retry only makes the
        // command fail after printing, and the stats line is printed first.
        const engine::BatchStats st = batch.Finish();
        if (opts->stats) std::fprintf(stderr, "%s\n", st.Text().c_str());
        if (opts->unique && st.repeatsKept > 0)
            throw Failure(std::to_string(st.repeatsKept) +
                          " variant(s) repeated an earlier one after every retry");
    });
}

}  // namespace vm::cli
