/*
 * Holds the command-line program's shared state and builds it lazily. The application folder, the
 * configuration page and the engine are each created on first access, and the engine asks for the
 * folder and page first. Every engine therefore carries the global options.
 * RecordingMessageService keeps the text of the last message box, so a refused check can be
 * rethrown as UsageError or Failure with that text. PrepareArticle reads, checks, pads and splits
 * the article that HintWhenNothingToSpin later inspects, and ParseWholeCount validates numeric
 * option text for the commands.
 */
#include "cli/cli_context.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>

#include "common/appdir.h"
#include "common/fileio.h"
#include "common/text.h"
#include "engine/article_file.h"
#include "engine/text_file.h"

namespace vm::cli {

platform::Answer RecordingMessageService::Show(const platform::Message& message) {
    // Only the last message is kept, so a caller must take it right after the call that may show
    // one.
    last_ = message.text;
    return platform::DefaultAnswer(message);
}

std::string RecordingMessageService::TakeLast() {
    std::string s;
    // The swap leaves last_ empty, so a second call returns "" until another message is shown.
    s.swap(last_);
    return s;
}

void ArticleOptions::Add(CLI::App* cmd) {
    cmd->add_option_function<std::string>(
           "--title", [this](const std::string& s) { title = s, hasTitle = true; },
           "the article's title")
        ->allow_extra_args(false);
    auto* c = cmd->add_option_function<std::string>(
        "--contents", [this](const std::string& s) { contents = s, hasContents = true; },
        "the article's contents as text");
    auto* f = cmd->add_option("--contents-file", contentsFile,
                              "a text file holding the article's contents");
    // CLI11 refuses the command line when both contents options are given.
    c->excludes(f);
    // The desktop program's article file, so one file serves both programs.
    auto* a = cmd->add_option("--article", articleFile,
                              "an article file: the title on the first line, an empty line, "
                              "then the contents");
    // --article replaces both contents options, but --title may still be given with it.
    a->excludes(c)->excludes(f);
}

CliContext::CliContext() {
    services.Provide<platform::MessageService>(messages);
    services.Provide<platform::ProgramService>(program);
}

void CliContext::AddGlobalOptions(CLI::App& app) {
    // Commands hand the options they do not know to the top level, so the
    // global options may also follow the command ("spin --level Maximum").
    // Commands added later inherit this.
    app.fallthrough();
    app.add_option("--app-dir", global.appDir,
                   "application folder (SETTINGS.INI, data, templates, config.txt)");
    // capture_default_str puts the default, "Level 2", into the help text.
    app.add_option("--level", global.level, "customization level")
        ->check(CLI::IsMember({"Maximum", "Level 3", "Level 2", "Level 1", "Minimum"}))
        ->capture_default_str();
    app.add_option("--min-letters", global.minLetters,
                   "words of this many letters or fewer are never replaced")
        ->check(CLI::IsMember({2, 3, 4, 5}))
        ->capture_default_str();
    app.add_option("--ignore", global.ignore, "a word that is never replaced (repeatable)")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--seed", global.seed,
                   "start the random sequence from another fixed seed (default: the program's)");
    app.add_flag("--tidy", global.tidy,
                 "after spinning, fix \"a\"/\"an\" before replaced words and reduce words a "
                 "replacement doubled (off by default)");
    app.add_option("--language", global.language,
                   "language of the offline thesaurus for lookup and words fill: en (the "
                   "default), de, fr, fr_CH, ... (overrides ThesaurusLanguage of SETTINGS.INI)");
    // The configuration page is set up from the options before any command
    // runs, so a refused --ignore word is a usage error whatever the command.
    app.parse_complete_callback([this] { Config(); });
}

const std::string& CliContext::AppFolder() {
    // An empty string means not resolved yet; after a failure it stays empty, so the next call
    // resolves again and throws again.
    if (appFolder_.empty()) {
        std::string error;
        appFolder_ = appdir::Resolve(global.appDir, &error);
        if (appFolder_.empty()) throw Failure(error);
    }
    return appFolder_;
}

engine::ConfigPage& CliContext::Config() {
    if (!config_) {
        config_ = std::make_unique<engine::ConfigPage>(services);
        config_->Load();
        config_->cmbCustomizationLevel.Select(global.level);
        // The combo entry is built from the number; for example, --min-letters 4 selects "4
        // Letters".
        config_->cmbIgnoreWords.Select(std::to_string(global.minLetters) + " Letters");
        config_->chkTidy.value = global.tidy;
        // config_ is already set while these words are added, so if one throws, a later call
        // returns the page without repeating the check.
        for (const auto& w : global.ignore) {
            const int before = config_->lstIgnoreWords.Count();
            config_->txtIgnoreWord.text = w;
            config_->cmdIgnoreWordsAdd_Click();
            // The list count does not grow when the page's own Add handler refuses the word; the
            // message that handler showed becomes the usage error.
            if (config_->lstIgnoreWords.Count() == before)
                throw UsageError("--ignore \"" + w + "\": " + messages.TakeLast());
        }
    }
    return *config_;
}

engine::Engine& CliContext::Engine() {
    if (!engine_) {
        // AppFolder() and Config() are evaluated first, so a bad folder or a refused --ignore word
        // fails before any engine exists.
        engine_ = std::make_unique<engine::Engine>(AppFolder(), Config(), services);
        // Without --seed, the engine keeps the generator it was constructed with.
        if (global.seed) engine_->rng = engine::Random(*global.seed);
    }
    return *engine_;
}

namespace {
std::string ReadInputFile(const std::string& path) {
    struct stat st {};
    // Calling stat first lets a missing path report the errno text and a folder be refused before
    // ReadTextFile is tried.
    if (::stat(path.c_str(), &st) != 0)
        throw Failure("cannot read '" + path + "': " + fileio::ErrnoText(errno));
    if (S_ISDIR(st.st_mode)) throw Failure("cannot read '" + path + "': it is a folder");
    std::string text;
    try {
        text = engine::ReadTextFile(path);
    } catch (const engine::FileError& e) {
        // The error is converted so that main reports it as a job failure, with exit status 1.
        throw Failure(e.what());
    }
    // An empty file is refused here, for --contents-file and for --article alike.
    if (text.empty()) throw Failure("the contents file '" + path + "' is empty");
    return text;
}
}  // namespace

void CliContext::PrepareArticle(const ArticleOptions& given, bool needTitle, bool needContents) {
    // Working on a copy lets --article fill in the title and contents without changing the
    // caller's options.
    ArticleOptions opts = given;
    if (!opts.articleFile.empty()) {
        const engine::ArticleText a = engine::ParseArticleFile(ReadInputFile(opts.articleFile));
        // --title still names the title when both are given.
        if (!opts.hasTitle) opts.title = a.title;
        // hasTitle is set even when the file's title line is empty, so --article always counts as
        // giving both parts.
        opts.hasTitle = true;
        opts.contents = a.contents;
        opts.hasContents = true;
    }
    // A contents file counts as given contents before it is read.
    const bool haveContents = opts.hasContents || !opts.contentsFile.empty();
    if (needTitle && !opts.hasTitle) throw UsageError("--title is required");
    if (needContents && !haveContents)
        throw UsageError("--contents, --contents-file or --article is required");
    // This catches a call that requires neither part but received neither, as words fill does with
    // no article options.
    if (!opts.hasTitle && !haveContents)
        throw UsageError("give --title and/or --contents or --contents-file");
    txtTitle.text = opts.title;
    // opts.contents comes from --contents or from --article; CLI11's exclusions keep either of
    // them from arriving together with a contents file.
    txtArticle.text = opts.contentsFile.empty() ? opts.contents : ReadInputFile(opts.contentsFile);

    engine::Engine& eng = Engine();
    {
        // Check the parts that were given, as Next does (the copies end here,
        // before the split: a long article is not held three times).
        controls::TextBox probeTitle = txtTitle, probeContents = txtArticle;
        // A missing part is probed as "-", so only the part that was given decides the check.
        if (!opts.hasTitle) probeTitle.text = "-";
        if (!haveContents) probeContents.text = "-";
        // VerifyArticle reports through the message service; that text becomes the Failure.
        if (!eng.VerifyArticle(probeTitle, probeContents)) throw Failure(messages.TakeLast());
    }

    // Adds one trailing blank unless the text is empty or already ends in one: "Hello world"
    // becomes "Hello world " and "Hi " stays as it is.
    auto appendBlank = [](std::string& s) {
        if (s.empty() || s.back() == ' ') return;
        s.reserve(s.size() + 1);  // one byte more, not twice the size
        s += ' ';
    };
    if (opts.hasTitle) appendBlank(txtTitle.text);
    if (haveContents) appendBlank(txtArticle.text);
    eng.SplitArticle(txtTitle.text, txtArticle.text);
}

void CliContext::HintWhenNothingToSpin() {
    engine::Engine& eng = Engine();
    const std::size_t titleCount = eng.sTitleWords.size();
    // One index walks the title tokens, then the content tokens; with 3 title tokens, i = 4 reads
    // content token 1.
    for (std::size_t i = 0; i < titleCount + eng.ContentTokenCount(); ++i) {
        const std::string_view t =
            i < titleCount ? std::string_view(eng.sTitleWords[i]) : eng.ContentToken(i - titleCount);
        try {
            // The first spinnable word whose stored text is not blank ends the search without a
            // hint.
            if (eng.IsSpinnableWord(t) && !text::TrimSpaces(eng.Store().Read(t)).empty()) return;
        } catch (const engine::FileError&) {
            return;  // the spin itself reports an unreadable word file
        }
    }
    // This is reached when no token qualifies, including for an article with no tokens at all.
    pendingHint =
        "verbamill-cli: no word of the article has alternatives in the word store, so every "
        "variant equals the article; fill the store first with 'verbamill-cli words fill "
        "--title TITLE --contents-file FILE' (or 'words set WORD TEXT')";
}

int CliContext::ParseWholeCount(const std::string& text, const std::string& option, int lo,
                                int hi) {
    const std::string t = text::TrimWhite(text);
    bool ok = !t.empty();
    // An optional sign is accepted, but a sign alone is not; after that, only digits pass, so
    // "1.5" and "12abc" are refused.
    std::size_t i = (ok && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (i == t.size()) ok = false;
    for (; ok && i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') ok = false;
    long long v = 0;
    if (ok) {
        try {
            // stoll throws on a number too large for long long, which is treated as refused.
            v = std::stoll(t);
        } catch (...) {
            ok = false;
        }
    }
    // The range is checked in long long before narrowing, so the int cast cannot overflow; the
    // message quotes the untrimmed text.
    if (!ok || v < lo || v > hi)
        throw UsageError(option + " must be a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", not \"" + text + "\"");
    return static_cast<int>(v);
}

}  // namespace vm::cli
