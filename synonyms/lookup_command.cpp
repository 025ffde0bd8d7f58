/*
 * Runs one thesaurus lookup from the command line. It reads the thesaurus settings of appFolder,
 * applies the request's language and address overrides and rejects bad requests with 2. It then
 * puts console message and program services and a curl page fetcher into one Services object. With
 * that it runs ThesaurusLookup on the request's engine or on one built here, prints every entry
 * and the result, and with store set writes the result to the word's file.
 */
#include "synonyms/lookup_command.h"

#include <memory>
#include <ostream>

#include "engine/config_page.h"
#include "engine/engine.h"
#include "platform/console_services.h"
#include "synonyms/curl_page_fetch.h"
#include "synonyms/thesaurus.h"

namespace vm::synonyms {

// Packs the plain arguments into a LookupRequest that has no language and no engine, then runs the
// request form below.
int RunLookupCommand(const std::string& appFolder, const std::string& urlOverride,
                     const std::string& word, std::ostream& out, std::ostream& err,
                     bool store) {
    LookupRequest request;
    request.urlOverride = urlOverride;
    request.store = store;
    return RunLookupCommand(appFolder, word, request, out, err);
}

int RunLookupCommand(const std::string& appFolder, const std::string& word,
                     const LookupRequest& request, std::ostream& out, std::ostream& err) {
    if (word.empty()) {
        err << "lookup: no word given\n";
        return 2;
    }
    // The overrides are applied after SETTINGS.INI is read, so they win over it. An address
    // override also switches offline off, so the lookup goes online.
    ThesaurusSettings settings = ReadThesaurusSettings(appFolder);
    if (request.language) settings.SetLanguage(*request.language);
    if (!request.urlOverride.empty()) {
        settings.searchAddress = request.urlOverride;
        settings.offline = false;
    }
    // A language error stops the run only when the lookup would be offline.
    if (settings.UsesOffline() && !settings.languageError.empty()) {
        err << "lookup: " << settings.languageError << "\n";
        return 2;
    }
    const bool store = request.store;
    const std::string tail = "search?q=";
    // Only an online lookup needs the address check. An address of 8 characters such as "search?q"
    // is shorter than the 9-character tail and is rejected before the compare.
    if (!settings.UsesOffline() &&
        (settings.searchAddress.size() < tail.size() ||
         settings.searchAddress.compare(settings.searchAddress.size() - tail.size(), tail.size(),
                                        tail) != 0)) {
        err << "lookup: the thesaurus address must end in \"search?q=\": " << settings.searchAddress
            << "\n";
        return 2;
    }
    // These services are locals that stay alive until return, so the engine and the lookup that
    // use them can rely on them throughout the run.
    platform::ConsoleMessageService messages;
    platform::ConsoleProgramService program;
    CurlPageFetchService fetch;
    platform::Services services;
    services.Provide<platform::MessageService>(messages);
    services.Provide<platform::ProgramService>(program);
    services.Provide<platform::PageFetchService>(fetch);
    engine::ConfigPage config(services);
    std::unique_ptr<engine::Engine> own;
    // The configuration is loaded only for an engine built here. A supplied engine keeps its own
    // configuration and word store.
    if (!request.engine) {
        config.Load();
        own = std::make_unique<engine::Engine>(appFolder, config, services);
    }
    engine::Engine& eng = request.engine ? *request.engine : *own;
    eng.bCancelled = false;
    // This is checked before any page is fetched, so a bad --store request costs no network use.
    if (store && !eng.IsSpinnableWord(word)) {
        err << "lookup: '" << word << "' is not a word that can have alternatives\n";
        return 2;
    }
    ThesaurusLookup lookup(eng, services, settings);
    const std::string result = lookup.LookupThesaurus(word, "", 1, 1);
    for (const auto& e : lookup.AllEntries())
        out << "entry: " << e.headword << '\t' << e.synonyms << '\n';
    out << "result: " << result << '\n';
    // The lookup's error is reported only when nothing was found.
    if (result.empty() && !lookup.LastError().empty())
        err << "lookup: " << lookup.LastError() << "\n";
    // An empty result is written too, and a write failure gives 1 even when something was found.
    if (store) {
        try {
            eng.Store().Write(word, result);
        } catch (const std::exception& e) {
            err << "lookup: " << e.what() << "\n";
            return 1;
        }
    }
    return result.empty() ? 1 : 0;
}

}  // namespace vm::synonyms
