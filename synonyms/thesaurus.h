#pragma once
// The thesaurus lookup of the suggestions window: loads the thesaurus page
// for a word (online through the page-fetch service, or from the offline
// thesaurus), reads its entries, retries the stem of a word with an "ing",
// "ed" or "s" ending and re-inflects what the stem yields, and lets the user
// confirm the entries in a frmConfirmOptions window.
//
// Settings (SETTINGS.INI of the application folder, section [URL]):
//   ThesaurusUrl      the search address, ending in "search?q="; empty or
//                     missing: the offline thesaurus is used
//   ThesaurusTimeout  seconds to wait for a page (default 15; 0 waits without limit)
//   ThesaurusSource   "offline" uses the offline thesaurus even when an address is set
//   ThesaurusLanguage the offline thesaurus's language ("de", "fr", "fr_CH", ...;
//                     empty or missing: English); see OfflineSourcesForLanguage

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/services.h"
#include "synonyms/offline_choice.h"
#include "synonyms/offline_thesaurus.h"
#include "synonyms/thesaurus_page.h"

namespace vm::synonyms {

class frmSuggestions;
class frmConfirmOptions;
class ConfirmWindowPresenter;

// Where the lookup takes its pages from.
struct ThesaurusSettings {
    std::string searchAddress;                          // ends in "search?q="; "" means offline
    int timeoutMs = 15000;                              // page wait limit, 0 for none
    bool offline = false;                               // use the offline thesaurus regardless
    std::string offlineIndex = kDefaultThesaurusIndex;  // offline index file
    std::string offlineData = kDefaultThesaurusData;    // offline data file
    OfflineSources sources;        // the offline thesaurus, word lists and spelling dictionary
    std::string languageError;     // why the language asked for cannot be used ("" when it can)

    // True when lookups go to the offline thesaurus.
    bool UsesOffline() const { return offline || searchAddress.empty(); }
    // Chooses the offline sources for a language code ("" is English); false,
    // with languageError set and the sources left as they were, when the code
    // is malformed or the language's thesaurus is not installed.
    bool SetLanguage(const std::string& code);
};

// The thesaurus settings of SETTINGS.INI under appFolder (see above).
ThesaurusSettings ReadThesaurusSettings(const std::string& appFolder);

class ThesaurusLookup {
  public:
    // A lookup reading the token arrays and bCancelled of engine, fetching
    // pages through the PageFetchService of services (needed only online)
    // and pumping events through its ProgramService.
    ThesaurusLookup(engine::Engine& engine, const platform::Services& services,
                    ThesaurusSettings settings = {});
    ~ThesaurusLookup();

    // The suggestions window whose "Manual" box, active-word label and rows
    // the lookup uses; without one the lookup behaves as with "Manual" ticked.
    void AttachSuggestions(frmSuggestions* form) { suggestions_ = form; }
    // Who shows confirm windows modally; without one no confirm window is shown.
    void SetConfirmPresenter(ConfirmWindowPresenter* presenter) { presenter_ = presenter; }

    // Online: the synonyms of the last entry found for word (stem retried and
    // re-inflected when nothing is found), "" when none; may show a confirm window.
    // Offline: the word's part of speech at row rowNumber of list listNumber
    // picks the meanings, put into the word's form (see OfflineSenseChooser);
    // the confirm window shows them, and the single words of the last entry
    // are returned.
    std::string LookupThesaurus(const std::string& word, const std::string& suffix, int listNumber,
                                int rowNumber);
    // Reads the entries of pageText, shows them in a confirm window unless
    // "Manual" is ticked or a stop was requested, and returns the trimmed
    // synonyms of the last entry ("" when none).
    std::string ParseThesaurusPage(const std::string& word, const std::string& suffix,
                                   const std::string& pageText, int listNumber, int rowNumber);

    // The body text of the thesaurus page for word ("" when the page could
    // not be had; LastError() then says why). Pumps events while waiting and
    // gives up when bCancelled is set. Within one LookupThesaurus call an
    // address is fetched once (a second load gets the first one's page or
    // reason), all its fetches together keep to the wait limit (a stem retry
    // gets what is left of it, and none starts once it is over), and after a
    // fetch that got no answer at all (no connection, the wait over) nothing
    // more is fetched.
    std::string LoadPageText(const std::string& word);

    // Entries of the most recent parse that recorded any, as shown to the user.
    const std::vector<ThesaurusEntry>& LastEntries() const { return lastEntries_; }
    // Every entry recorded during the last LookupThesaurus call, the stem retries included.
    const std::vector<ThesaurusEntry>& AllEntries() const { return allEntries_; }
    // Why the last page load gave no page ("" when it did).
    const std::string& LastError() const { return lastError_; }
    // Why the last LookupThesaurus call could not ask the thesaurus at all
    // (no connection, the wait limit, a server error, a missing thesaurus
    // file); "" when it could, also when the server said the page does not
    // exist (404, 410: the word is unknown there).
    const std::string& LastFailure() const { return lastFailure_; }
    // The settings in use (may be changed between lookups).
    ThesaurusSettings& Settings() { return settings_; }

    // The offline choice for word at row rowNumber (1-based) of list
    // listNumber; the word alone when that row does not hold it.
    OfflineChoice ChooseOffline(const std::string& word, int listNumber, int rowNumber);

  private:
    std::string LookupOffline(const std::string& word, int listNumber, int rowNumber);
    // Loads address with the page-fetch service, waiting at most waitMs (0: no
    // limit); when no answer came at all, *unreachable (if given) gets the reason.
    std::string FetchPage(const std::string& address, int waitMs, std::string* unreachable);
    std::string LookupStep(const std::string& word, const std::string& suffix, int listNumber,
                           int rowNumber);

    engine::Engine& engine_;
    const platform::Services& services_;
    ThesaurusSettings settings_;
    frmSuggestions* suggestions_ = nullptr;
    ConfirmWindowPresenter* presenter_ = nullptr;
    std::unique_ptr<OfflineThesaurus> offline_;
    std::unique_ptr<OfflineSenseChooser> chooser_;
    std::vector<ThesaurusEntry> lastEntries_;
    std::vector<ThesaurusEntry> allEntries_;
    std::string lastError_;
    std::string lastFailure_;
    // The pages of the current lookup by address: body text and the reason it failed.
    std::map<std::string, std::pair<std::string, std::string>> pages_;
    std::chrono::steady_clock::time_point deadline_{};  // end of the current lookup's wait
    bool fetched_ = false;     // the current lookup has fetched a page (its wait has begun)
    std::string unreachable_;  // why the current lookup's server gave no answer at all
    bool inLookup_ = false;                              // a LookupThesaurus call is running
};

}  // namespace vm::synonyms
