#include "synonyms/offline_thesaurus.h"

#include <cstdio>
// The thesaurus library's header needs <cstdio> before it.
#include <mythes.hxx>

#include <set>

#include "common/text.h"
#include "synonyms/dictionary_encoding.h"

namespace vm::synonyms {

struct OfflineThesaurus::Impl {
    std::unique_ptr<MyThes> thes;
    DictionaryEncoding encoding;  // the data file's encoding (named on its first line)
};

OfflineThesaurus::OfflineThesaurus(std::string indexPath, std::string dataPath)
    : indexPath_(std::move(indexPath)), dataPath_(std::move(dataPath)) {}

OfflineThesaurus::~OfflineThesaurus() = default;

bool OfflineThesaurus::Open() {
    if (tried_) return impl_ != nullptr;
    tried_ = true;
    // The library reads whatever it is given without checking; make sure both files are there.
    for (const std::string* p : {&indexPath_, &dataPath_}) {
        std::FILE* f = std::fopen(p->c_str(), "rb");
        if (!f) {
            error_ = "the offline thesaurus file " + *p + " cannot be opened";
            return false;
        }
        std::fclose(f);
    }
    auto impl = std::make_unique<Impl>();
    impl->thes = std::make_unique<MyThes>(indexPath_.c_str(), dataPath_.c_str());
    const char* encoding = impl->thes->get_th_encoding();
    impl->encoding = DictionaryEncoding(encoding ? encoding : "");
    if (!impl->encoding.Known()) {
        error_ = "the offline thesaurus file " + dataPath_ + " is in an unknown encoding (" +
                 (encoding ? encoding : "") + ")";
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

namespace {

// "bright (similar term)" -> "bright"; the note in brackets says how the term
// relates or where it is used ("(ugs.)"). A term may carry several notes
// ("im Jahre des Herrn (feierlich) (ironisch)"); *note is the last one.
std::string StripNote(const std::string& s, std::string* note) {
    std::string term = text::TrimSpaces(s);
    if (note) note->clear();
    for (std::size_t open; !term.empty() && term.back() == ')' &&
                           (open = term.rfind(" (")) != std::string::npos;) {
        if (note && note->empty()) *note = term.substr(open + 2, term.size() - open - 3);
        term = text::TrimSpaces(term.substr(0, open));
    }
    return term;
}

// Notes that mark a term as no synonym at all: an opposite, or a wider or
// narrower word.
bool IsNoSynonym(const std::string& note) {
    for (const char* n : {"antonym", "Antonym", "Gegenteil", "Gegenbegriff", "Oberbegriff",
                          "Unterbegriff"})
        if (note == n) return true;
    return false;
}

}  // namespace

std::vector<OfflineMeaning> OfflineThesaurus::Lookup(const std::string& word) {
    std::vector<OfflineMeaning> out;
    if (!Open() || word.empty()) return out;
    const std::string key = text::ToLower(text::TrimSpaces(word));
    if (key.empty()) return out;
    // A word the data file's encoding cannot write is not in the thesaurus.
    const std::optional<std::string> fileKey = impl_->encoding.ToDictionary(key);
    if (!fileKey || fileKey->empty()) return out;
    auto utf8 = [&](const char* s) { return impl_->encoding.FromDictionary(s ? s : ""); };
    mentry* meanings = nullptr;
    const int n =
        impl_->thes->Lookup(fileKey->c_str(), static_cast<int>(fileKey->size()), &meanings);
    for (int m = 0; m < n; ++m) {
        OfflineMeaning meaning;
        // The definition starts with the part of speech in brackets: "(adj) glad".
        const std::string defn = utf8(meanings[m].defn);
        if (defn.size() > 1 && defn[0] == '(') {
            const std::size_t close = defn.find(')');
            if (close != std::string::npos) meaning.partOfSpeech = defn.substr(1, close - 1);
        }
        // The meaning's own term (the first one without a note) is the headword,
        // the other terms its synonyms; antonyms and the word itself are left out.
        std::vector<std::string> terms;
        std::set<std::string> seen{key};
        std::string headword;
        for (int k = 0; k < meanings[m].count; ++k) {
            if (!meanings[m].psyns[k]) continue;
            std::string note;
            const std::string term = StripNote(utf8(meanings[m].psyns[k]), &note);
            // A note alone ("(Jahreszahl)") is no term.
            // Terms are listed with ", " between them, so a term holding a comma
            // ("(unansehnliches, großes) Bauwerk") cannot be offered.
            // "Haus..." stands for the start of compounds, no word of its own.
            if (term.empty() || IsNoSynonym(note) || (term.front() == '(' && term.back() == ')') ||
                term.find(',') != std::string::npos || term.find("...") != std::string::npos ||
                term.find("\u2026") != std::string::npos)
                continue;
            if (!note.empty()) meaning.noted.insert(term);
            if (note == "generic term") meaning.wider.insert(term);
            if (headword.empty() && note.empty() && text::ToLower(term) != key) {
                headword = term;
                seen.insert(text::ToLower(term));
                continue;
            }
            if (seen.insert(text::ToLower(term)).second) terms.push_back(term);
        }
        if (headword.empty()) headword = key;
        std::string synonyms;
        for (const auto& t : terms)
            synonyms += (synonyms.empty() ? "" : ", ") + t;
        if (synonyms.empty()) continue;  // a meaning with nothing to offer
        meaning.entry = {headword, synonyms};
        out.push_back(std::move(meaning));
    }
    if (meanings) impl_->thes->CleanUpAfterLookup(&meanings, n);
    return out;
}

std::string OfflineThesaurus::PageText(const std::string& word) {
    const std::vector<OfflineMeaning> meanings = Lookup(word);
    if (meanings.empty()) return {};
    std::vector<ThesaurusEntry> entries;
    std::vector<std::string> parts;
    std::vector<std::string> definitions;
    for (const auto& m : meanings) {
        entries.push_back(m.entry);
        parts.push_back(m.partOfSpeech);
        definitions.push_back(m.entry.headword);
    }
    return RenderPageText(entries, parts, definitions);
}

}  // namespace vm::synonyms
