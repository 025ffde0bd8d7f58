#include "synonyms/offline_thesaurus.h"

#include <cstdio>
// The thesaurus library's header needs <cstdio> before it.
#include <mythes.hxx>

#include <set>

#include "common/text.h"

namespace vm::synonyms {

struct OfflineThesaurus::Impl {
    std::unique_ptr<MyThes> thes;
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
    impl_ = std::move(impl);
    return true;
}

namespace {

// "bright (similar term)" -> "bright"; the note in brackets says how the term relates.
std::string StripNote(const std::string& s, std::string* note) {
    const std::size_t open = s.rfind(" (");
    if (open != std::string::npos && !s.empty() && s.back() == ')') {
        if (note) *note = s.substr(open + 2, s.size() - open - 3);
        return text::TrimSpaces(s.substr(0, open));
    }
    if (note) note->clear();
    return text::TrimSpaces(s);
}

}  // namespace

std::vector<OfflineMeaning> OfflineThesaurus::Lookup(const std::string& word) {
    std::vector<OfflineMeaning> out;
    if (!Open() || word.empty()) return out;
    const std::string key = text::ToLower(text::TrimSpaces(word));
    if (key.empty()) return out;
    mentry* meanings = nullptr;
    const int n = impl_->thes->Lookup(key.c_str(), static_cast<int>(key.size()), &meanings);
    for (int m = 0; m < n; ++m) {
        OfflineMeaning meaning;
        // The definition starts with the part of speech in brackets: "(adj) glad".
        std::string defn = meanings[m].defn ? meanings[m].defn : "";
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
            const std::string term = StripNote(meanings[m].psyns[k], &note);
            if (term.empty() || note == "antonym") continue;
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
