// verbamill-cli words fill: the thesaurus's alternatives for every word of an
// article that has no word file yet.
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>

#include "cli/cli_context.h"
#include "common/text.h"
#include "engine/text_file.h"
#include "synonyms/curl_page_fetch.h"
#include "synonyms/pos_tagger.h"
#include "synonyms/thesaurus.h"

namespace vm::cli {

namespace {

// Options of one fill run; the command creates them in a shared_ptr, so the option bindings and
// the callback share one object.
struct FillOptions {
    ArticleOptions article;
    bool dryRun = false;
    bool overwrite = false;
};

// Writes raw bytes to stdout without formatting and without adding a newline.
void Print(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

// Joins with ", ": {"a","b","c"} gives "a, b, c", and an empty list gives "".
std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words)
        out += (out.empty() ? "" : ", ") + w;
    return out;
}

// Looks up each distinct spinnable word of the title and then the contents, and sorts out names,
// hyphen parts, code and stored words. It writes the lookup result into the word store and prints
// a summary at the end.
void Fill(CliContext& ctx, const FillOptions& o) {
    // Neither part is required here, but PrepareArticle still refuses an article with neither
    // part.
    ctx.PrepareArticle(o.article, false, false);
    engine::Engine& eng = ctx.Engine();
    synonyms::CurlPageFetchService fetch;
    // A local registry adds the page fetcher beside the context's program service, for this lookup
    // only.
    platform::Services services;
    services.Provide<platform::ProgramService>(ctx.program);
    services.Provide<platform::PageFetchService>(fetch);
    synonyms::ThesaurusSettings settings = synonyms::ReadThesaurusSettings(ctx.AppFolder());
    // A refused --language value is a usage error; a bad language read from SETTINGS.INI is a
    // Failure, and only when the offline thesaurus is in use.
    if (ctx.global.language && !settings.SetLanguage(*ctx.global.language))
        throw UsageError("--language: " + settings.languageError);
    if (settings.UsesOffline() && !settings.languageError.empty())
        throw Failure("ThesaurusLanguage of SETTINGS.INI: " + settings.languageError);
    const bool capitalisedNouns = settings.UsesOffline() && settings.sources.capitalisedNouns;
    synonyms::ThesaurusLookup lookup(eng, services, settings);
    eng.bCancelled = false;

    // Words are stored lower-cased, so "The" and "the" are looked up only once.
    std::set<std::string> seen;
    std::vector<std::string> nothing, names, hyphenParts, code;
    int withAlternatives = 0, kept = 0;
    for (int list = 0; list < 2; ++list) {
        const auto& tokens = list == 0 ? eng.sTitleWords : eng.sContentWords;
        // The title's last token is the blank added after it, never a word.
        const std::size_t count = list == 0 && !tokens.empty() ? tokens.size() - 1 : tokens.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& word = tokens[i];
            if (!eng.IsSpinnableWord(word)) continue;
            // The first place of a word decides, as the suggestions window's first row does.
            if (!seen.insert(text::ToLower(word)).second) continue;
            if (synonyms::IsNameInArticle(word, eng.sTitleWords, eng.sContentWords,
                                          capitalisedNouns)) {
                names.push_back(word);
                continue;
            }
            // "real" of "real-world": replacing a part alone breaks the hyphenated word.
            if (synonyms::IsHyphenPartInArticle(word, eng.sTitleWords, eng.sContentWords)) {
                hyphenParts.push_back(word);
                continue;
            }
            // "exit" of "exit()": another word breaks the code.
            if (synonyms::IsCodeInArticle(word, eng.sTitleWords, eng.sContentWords)) {
                code.push_back(word);
                continue;
            }
            // This check comes after the name, hyphen and code filters, so those words are
            // reported as left out even when they have a file.
            if (!o.overwrite && eng.Store().WordFileExists(word)) {
                ++kept;
                continue;
            }
            const std::string result =
                lookup.LookupThesaurus(word, "", list, static_cast<int>(i) + 1);
            // Only an empty result whose error mentions "cannot be opened" ends the run; any other
            // empty result counts the word as nothing found.
            if (!lookup.LastError().empty() && result.empty() &&
                lookup.LastError().find("cannot be opened") != std::string::npos)
                throw Failure(lookup.LastError());
            if (result.empty())
                nothing.push_back(word);
            else
                ++withAlternatives;
            // A dry run still takes every count; it only skips the write, and the summary says
            // "would fill".
            if (o.dryRun) {
                Print(word + "\t" + result + "\n");
                continue;
            }
            try {
                // An empty result is written too, so a word with nothing found is stored empty.
                eng.Store().Write(word, result);
            } catch (const engine::FileError& e) {
                throw Failure(e.what());
            }
        }
    }
    if (!nothing.empty()) Print("nothing found: " + Joined(nothing) + "\n");
    if (!names.empty()) Print("left out as names: " + Joined(names) + "\n");
    if (!hyphenParts.empty())
        Print("left out as parts of hyphenated words: " + Joined(hyphenParts) + "\n");
    if (!code.empty()) Print("left out as code: " + Joined(code) + "\n");
    // For example: "filled 5 words with alternatives, 2 with nothing found (stored empty), 0 names
    // left out, 3 already in the store"; the hyphen and code counts appear only when nonzero.
    Print(std::string(o.dryRun ? "would fill " : "filled ") +
          std::to_string(withAlternatives) +
          " words with alternatives, " + std::to_string(nothing.size()) + " with nothing found" +
          (o.dryRun ? "" : " (stored empty)") + ", " + std::to_string(names.size()) +
          " names left out, " +
          (hyphenParts.empty() ? std::string()
                               : std::to_string(hyphenParts.size()) +
                                     " parts of hyphenated words left out, ") +
          (code.empty() ? std::string() : std::to_string(code.size()) + " code words left out, ") +
          std::to_string(kept) + " already in the store\n");
}

}  // namespace

void RegisterWordsFill(CLI::App* words, CliContext& ctx) {
    auto opts = std::make_shared<FillOptions>();
    auto* fill = words->add_subcommand(
        "fill",
        "Give every word of the article that has no word file the thesaurus's alternatives "
        "for its place in the article (the offline thesaurus of --language or SETTINGS.INI's "
        "ThesaurusLanguage, English by default: the meaning of the word's part of speech, in "
        "the word's form; the online page when SETTINGS.INI sets one). Names "
        "(a capital inside a sentence or all capitals at any of the word's places), parts "
        "of hyphenated words (\"real\" of \"real-world\" at any place) and "
        "ignored words are left out. Prints "
        "the words that yielded nothing (stored empty, so they count as reviewed) and a "
        "one-line summary");
    opts->article.Add(fill);
    fill->add_flag("--dry-run", opts->dryRun,
                   "store nothing; print WORD<TAB>ALTERNATIVES for what would be stored");
    fill->add_flag("--overwrite", opts->overwrite,
                   "look up words that already have a word file too, and replace the file");
    // ctx is captured by reference, so it must outlive the parse that runs this callback.
    fill->callback([&ctx, opts] { Fill(ctx, *opts); });
}

}  // namespace vm::cli
