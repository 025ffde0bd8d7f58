/*
 * Looks up synonyms for one word of the article, either in the offline thesaurus or from a search
 * page fetched through the page-fetch service, and shows the entries in a modal confirm window.
 * LookupThesaurus resets the per-lookup state, then goes to ChooseOffline for suffix-free offline
 * words or to LookupStep, which loads, parses and retries on the stem. LoadPageText caches pages
 * by address within a lookup, shares one wait limit across the retries and stops after an
 * unreachable server. FetchPage pumps events until the page arrives or bCancelled is set.
 * ParseThesaurusPage records the entries and, unless Manual is ticked, shows them.
 */
#include "synonyms/thesaurus.h"

#include "common/appdir.h"
#include "common/numeric.h"
#include "common/profile.h"
#include "common/text.h"
#include "platform/page_fetch_service.h"
#include "platform/program_service.h"
#include "synonyms/frm_confirm_options.h"
#include "synonyms/frm_suggestions.h"
#include "synonyms/inflection.h"

namespace vm::synonyms {

// Each key of section [URL] is read as at most 2048 code points, defaulting to empty. The timeout
// is kept only when it parses as a number from 0 to 3600 seconds (2.5 gives 2500 ms); otherwise
// the 15000 ms default stays. ThesaurusSource matches "offline" in any case, and a language that
// cannot be used is left in languageError.
ThesaurusSettings ReadThesaurusSettings(const std::string& appFolder) {
    ThesaurusSettings s;
    const std::string ini = appdir::Join(appFolder, "SETTINGS.INI");
    auto read = [&](const char* key) {
        return profile::GetString(ini, "URL", key, "", 2048, profile::Unit::CodePoints);
    };
    s.searchAddress = read("ThesaurusUrl");
    if (const auto secs = numeric::ParseNumber(read("ThesaurusTimeout"));
        secs && *secs >= 0 && *secs <= 3600)
        s.timeoutMs = static_cast<int>(*secs * 1000.0);
    s.offline = text::EqualsNoCase(read("ThesaurusSource"), "offline");
    s.SetLanguage(read("ThesaurusLanguage"));
    return s;
}

// On success offlineIndex and offlineData are both overwritten with the language's files, so paths
// set before this call are replaced.
bool ThesaurusSettings::SetLanguage(const std::string& code) {
    std::string error;
    std::optional<OfflineSources> found = OfflineSourcesForLanguage(code, &error);
    if (!found) {
        languageError = error;
        return false;
    }
    languageError.clear();
    sources = std::move(*found);
    offlineIndex = sources.thesaurusIndex;
    offlineData = sources.thesaurusData;
    return true;
}

ThesaurusLookup::ThesaurusLookup(engine::Engine& engine, const platform::Services& services,
                                 ThesaurusSettings settings)
    : engine_(engine), services_(services), settings_(std::move(settings)) {}

ThesaurusLookup::~ThesaurusLookup() = default;

std::string ThesaurusLookup::LookupThesaurus(const std::string& word, const std::string& suffix,
                                             int listNumber, int rowNumber) {
    // Every field reset here belongs to one lookup: LoadPageText relies on pages_, fetched_ and
    // unreachable_ starting empty so that the stem retries share one cache and one deadline.
    allEntries_.clear();
    lastError_.clear();
    lastFailure_.clear();
    pages_.clear();
    fetched_ = false;
    unreachable_.clear();
    inLookup_ = true;
    // Clears inLookup_ on every return path, so a direct LoadPageText call outside a lookup uses
    // no cache, no shared deadline and no unreachable reason.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{inLookup_};
    // An unusable language fails an offline lookup before anything is read, with the reason in
    // both LastError and LastFailure.
    if (settings_.UsesOffline() && !settings_.languageError.empty()) {
        lastError_ = lastFailure_ = settings_.languageError;
        return {};
    }
    // A suffix sends even an offline lookup through LookupStep and the offline page text; only
    // suffix-free offline words go through the sense chooser.
    std::string result = settings_.UsesOffline() && suffix.empty()
                             ? LookupOffline(word, listNumber, rowNumber)
                             : LookupStep(word, suffix, listNumber, rowNumber);
    // An offline thesaurus that cannot be read fails every lookup.
    if (result.empty() && settings_.UsesOffline() && lastFailure_.empty()) lastFailure_ = lastError_;
    return result;
}

OfflineChoice ThesaurusLookup::ChooseOffline(const std::string& word, int listNumber,
                                             int rowNumber) {
    // The chooser is built once, on first use, from the settings at that time; later changes made
    // through Settings() do not reach it.
    if (!chooser_) {
        OfflineSources sources = settings_.sources;
        sources.thesaurusIndex = settings_.offlineIndex;
        sources.thesaurusData = settings_.offlineData;
        chooser_ = std::make_unique<OfflineSenseChooser>(std::move(sources));
    }
    const auto& tokens = listNumber == 1 ? engine_.sContentWords : engine_.sTitleWords;
    // Rows are 1-based; a row below 1 puts at past the end, so the word is chosen alone, as it is
    // when the row holds another token.
    const std::size_t at = rowNumber >= 1 ? static_cast<std::size_t>(rowNumber - 1) : tokens.size();
    SentenceWords sentence{{word}, 0};
    // Names, parts of hyphenated words and codes found in the article get an empty choice, so
    // LookupOffline shows no window and returns "".
    if (at < tokens.size() && text::EqualsNoCase(tokens[at], word)) {
        sentence = SentenceAround(tokens, at);
        if (IsNameInArticle(word, engine_.sTitleWords, engine_.sContentWords,
                            settings_.sources.capitalisedNouns) ||
            IsHyphenPartInArticle(word, engine_.sTitleWords, engine_.sContentWords) ||
            IsCodeInArticle(word, engine_.sTitleWords, engine_.sContentWords))
            return {};
    }
    OfflineChoice choice = chooser_->Choose(sentence);
    // A chooser error replaces lastError_ only; LookupThesaurus copies it into lastFailure_ when
    // the result is empty.
    if (!chooser_->Error().empty()) lastError_ = chooser_->Error();
    if (choice.partOfSpeech != PartOfSpeech::Unknown && !choice.automatic.empty()) {
        // One word file serves every place of the word: alternatives are
        // stored without review only when every sentence reads the word as the
        // same part of speech ("study" as a verb here and a noun there is left
        // to the confirm window).
        bool clear = true;
        // Visits every place of the word in both lists, case-insensitively; the inner scan stops
        // once one place disagrees.
        for (const auto* list : {&engine_.sTitleWords, &engine_.sContentWords})
            for (std::size_t i = 0; clear && i < list->size(); ++i)
                if (text::EqualsNoCase((*list)[i], word)) {
                    const SentenceWords around = SentenceAround(*list, i);
                    // Nor when one place is in a set phrase ("at least", "for
                    // example"), a noun is half of a compound ("Unix shell") or
                    // a verb governs the preposition after it ("rely on").
                    if (chooser_->PartOfSpeechAt(around) != choice.partOfSpeech || InSetPhrase(around) ||
                        chooser_->InCompound(around) ||
                        (choice.partOfSpeech == PartOfSpeech::Verb && VerbBeforePreposition(around)))
                        clear = false;
                }
        // Only the automatic text is dropped; the entries remain, so the confirm window still
        // offers them.
        if (!clear) choice.automatic.clear();
    }
    return choice;
}

std::string ThesaurusLookup::LookupOffline(const std::string& word, int listNumber,
                                           int rowNumber) {
    if (engine_.bCancelled) return {};
    const OfflineChoice choice = ChooseOffline(word, listNumber, rowNumber);
    if (choice.entries.empty()) return {};
    std::vector<std::string> definitions;
    for (const auto& e : choice.entries)
        definitions.push_back(e.headword);
    // Through the page form, so the confirm window shows the entries as for a page.
    ParseThesaurusPage(word, "", RenderPageText(choice.entries, choice.marks, definitions),
                       listNumber, rowNumber);
    // Returns the automatic text rather than the parsed result, so a word whose places disagree
    // returns "" even though its entries were shown.
    return choice.automatic;
}

std::string ThesaurusLookup::LookupStep(const std::string& word, const std::string& suffix,
                                        int listNumber, int rowNumber) {
    if (engine_.bCancelled) return {};
    const std::string page = LoadPageText(word);
    std::string result = ParseThesaurusPage(word, suffix, page, listNumber, rowNumber);
    if (result.empty()) {
        // Every retry works on a strictly shorter word, so the retries end.
        const auto split = SplitSuffix(word);
        // An empty stem or one equal to word leaves nothing shorter to try. The stem is looked up
        // with the ending as its suffix, and what it yields is re-inflected here with that ending.
        if (!split[0].empty() && split[0] != word) {
            result = LookupStep(split[0], split[1], listNumber, rowNumber);
            if (!result.empty()) result = ReinflectList(result, split[1]);
        }
    }
    return result;
}

std::string ThesaurusLookup::LoadPageText(const std::string& word) {
    // Offline pages come from a reader built once from the file settings of the first call; its
    // error replaces lastError_.
    if (settings_.UsesOffline()) {
        if (!offline_)
            offline_ =
                std::make_unique<OfflineThesaurus>(settings_.offlineIndex, settings_.offlineData);
        std::string page = offline_->PageText(word);
        if (!offline_->Error().empty()) lastError_ = offline_->Error();
        return page;
    }
    // Without the service an online lookup fails at once, counted as a failure to reach the
    // thesaurus.
    if (!services_.Has<platform::PageFetchService>()) {
        lastError_ = lastFailure_ = "no page browser is available for the online thesaurus";
        return {};
    }
    const std::string address = RequestAddress(settings_.searchAddress, word);
    // The cache is used only inside LookupThesaurus; the stored reason comes back with the page,
    // so a repeated address reports its first failure again.
    if (inLookup_) {
        if (const auto it = pages_.find(address); it != pages_.end()) {
            lastError_ = it->second.second;
            return it->second.first;
        }
    }
    // A server that gave no answer at all (no connection, the wait over) is
    // not asked again for a shorter word in the same lookup.
    if (inLookup_ && !unreachable_.empty()) {
        lastError_ = unreachable_;
        return {};
    }
    int waitMs = settings_.timeoutMs;
    // The first fetch of a lookup starts the deadline and gets the full limit; later fetches get
    // what is left (15000 ms with 12000 ms spent leaves 3000). With a limit of 0, waitMs stays 0
    // and there is no limit.
    if (inLookup_ && !fetched_) {
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.timeoutMs);
        fetched_ = true;
    } else if (inLookup_ && settings_.timeoutMs > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline_ - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            // Names seconds when the limit is whole seconds (15000 gives "15 s"), and milliseconds
            // otherwise (1234 gives "1234 ms").
            lastError_ = lastFailure_ = "the lookup's wait limit of " +
                         (settings_.timeoutMs % 1000 == 0
                              ? std::to_string(settings_.timeoutMs / 1000) + " s"
                              : std::to_string(settings_.timeoutMs) + " ms") +
                         " is over";
            return {};
        }
        waitMs = static_cast<int>(left);
    }
    // The reason kept with the page is this fetch's own.
    const std::string earlier = lastError_;
    lastError_.clear();
    std::string page = FetchPage(address, waitMs, inLookup_ ? &unreachable_ : nullptr);
    // A fetch during a cancel is not cached, so its empty page is never replayed as that address's
    // answer.
    if (inLookup_ && !engine_.bCancelled) pages_[address] = {page, lastError_};
    if (lastError_.empty()) lastError_ = earlier;
    return page;
}

std::string ThesaurusLookup::FetchPage(const std::string& address, int waitMs,
                                       std::string* unreachable) {
    auto& fetch = services_.Get<platform::PageFetchService>();
    auto* program = services_.Has<platform::ProgramService>()
                        ? &services_.Get<platform::ProgramService>()
                        : nullptr;
    // Stops any load still running before starting this one; waitMs is handed to the service as
    // its limit.
    fetch.Stop();
    fetch.Navigate(address, waitMs);
    // Wait for the page, letting the user interface run; Cancel stops the wait.
    while (!fetch.Poll()) {
        if (program) program->ProcessPendingEvents();
        if (engine_.bCancelled) {
            fetch.Stop();
            lastError_ = "the lookup was cancelled";
            return {};
        }
    }
    const platform::PageLoad load = fetch.Result();
    // 404 and 410 set only lastError_; other failures also set lastFailure_. Only a Failed load
    // with no HTTP status marks the server unreachable for the rest of the lookup.
    if (load.state != platform::PageLoadState::Complete) {
        lastError_ = load.error.empty() ? "the page could not be loaded" : load.error;
        if (load.httpStatus != 404 && load.httpStatus != 410) lastFailure_ = lastError_;
        if (load.httpStatus == 0 && load.state == platform::PageLoadState::Failed && unreachable)
            *unreachable = lastError_;
        return {};
    }
    return load.bodyText;
}

std::string ThesaurusLookup::ParseThesaurusPage(const std::string& word, const std::string& suffix,
                                                const std::string& pageText, int listNumber,
                                                int rowNumber) {
    const ParsedPage parsed = ParsePageText(pageText, suffix);
    // A page without entries leaves lastEntries_ from the previous parse untouched.
    if (parsed.entries.empty()) return {};
    lastEntries_.clear();
    for (const auto& e : parsed.entries) {
        ThesaurusEntry shown{text::TrimSpaces(e.headword), text::TrimSpaces(e.synonyms)};
        lastEntries_.push_back(shown);
        allEntries_.push_back(std::move(shown));
    }
    // No suggestions window counts as Manual ticked. A pending cancel or a missing presenter also
    // skips the window, but the entries are still recorded and the result returned.
    const bool dontPrompt = suggestions_ == nullptr || suggestions_->chkDontPrompt.value;
    if (!dontPrompt && !engine_.bCancelled && presenter_ != nullptr) {
        // The form is built on the suggestions window and shown modally, so it is gone again when
        // this method returns; the active-word label is refreshed before it appears.
        frmConfirmOptions form(suggestions_);
        suggestions_->lblActiveWord.caption = word;
        suggestions_->Refresh();
        form.lblSuggestLabel.caption = ConfirmQuestion(word, suffix);
        form.lblList.caption = std::to_string(listNumber);
        form.lblItem.caption = std::to_string(rowNumber);
        form.caption = ConfirmCaption(word);
        // List 1 is the content list and any other number the title list; ContextLine takes the
        // tokens around the 1-based rowNumber.
        const auto& tokens = listNumber == 1 ? engine_.sContentWords : engine_.sTitleWords;
        form.lblSuggestSentence.caption = ContextLine(tokens, rowNumber);
        for (const auto& e : lastEntries_)
            form.AddEntry(e.headword, e.synonyms);
        presenter_->ShowModal(form);
    }
    // The result keeps the parser's base forms when a suffix was given, while the recorded entries
    // carry the inflected forms.
    return parsed.result;
}

}  // namespace vm::synonyms
