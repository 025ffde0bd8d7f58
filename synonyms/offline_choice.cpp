#include "synonyms/offline_choice.h"

#include <algorithm>
#include <set>

#include "common/text.h"

namespace vm::synonyms {

OfflineSenseChooser::OfflineSenseChooser(OfflineSources sources)
    : sources_(std::move(sources)),
      thesaurus_(sources_.thesaurusIndex, sources_.thesaurusData),
      lexicon_(sources_.wordNetFolder),
      forms_(lexicon_, sources_.affix, sources_.dictionary),
      tagger_(lexicon_) {}

OfflineSenseChooser::~OfflineSenseChooser() = default;

namespace {

bool StartsWithCapital(const std::string& s) {
    return !s.empty() && s[0] >= 'A' && s[0] <= 'Z';
}

std::vector<std::string> Terms(const ThesaurusEntry& e) {
    std::vector<std::string> out{text::TrimSpaces(e.headword)};
    for (const auto& t : text::Split(e.synonyms, ","))
        if (!text::TrimSpaces(t).empty()) out.push_back(text::TrimSpaces(t));
    return out;
}

// The single words among the terms of entry, each once: what is stored
// without the user's review.
std::string SingleWords(const ThesaurusEntry& e) {
    std::string out;
    std::set<std::string> seen;
    for (const auto& t : Terms(e)) {
        if (t.find(' ') != std::string::npos || !seen.insert(t).second) continue;
        out += (out.empty() ? "" : ", ") + t;
    }
    return out;
}

}  // namespace

std::string OfflineSenseChooser::Formed(const std::string& term, PartOfSpeech pos, WordForm form,
                                        const std::string& like) {
    // Names in the thesaurus ("Python" for the snake) never stand in for a common word.
    if (term.empty() || StartsWithCapital(term)) return {};
    if (term.find(' ') == std::string::npos) {
        if (form == WordForm::Base) return forms_.Knows(term) || sources_.affix.empty() ? term : "";
        return forms_.Make(term, pos, form, like).value_or("");
    }
    if (form == WordForm::Base) return term;
    // A phrase takes the form on its verb (the first word) or its noun (the last).
    std::vector<std::string> words = text::Split(term, " ");
    std::string& head = pos == PartOfSpeech::Verb ? words.front() : words.back();
    if (pos != PartOfSpeech::Verb && pos != PartOfSpeech::Noun) return {};
    const auto made = forms_.Make(head, pos, form, like);
    if (!made) return {};
    head = *made;
    std::string out;
    for (const auto& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

bool OfflineSenseChooser::MostlyThis(const std::string& term, PartOfSpeech pos) {
    const int own = lexicon_.TaggedCount(term, pos);
    for (const PartOfSpeech other : {PartOfSpeech::Noun, PartOfSpeech::Verb,
                                     PartOfSpeech::Adjective, PartOfSpeech::Adverb})
        if (other != pos && lexicon_.TaggedCount(term, other) > std::max(own, 0)) return false;
    return true;
}

OfflineChoice OfflineSenseChooser::ChooseWithoutPartOfSpeech(const std::string& lower) {
    // No lexicon for this language: the word as written, every meaning, the
    // data file's first meaning as the best fit.
    OfflineChoice c;
    for (const auto& m : thesaurus_.Lookup(lower)) {
        c.entries.push_back(m.entry);
        c.marks.push_back(m.partOfSpeech);
    }
    std::reverse(c.entries.begin(), c.entries.end());
    std::reverse(c.marks.begin(), c.marks.end());
    if (!c.entries.empty()) c.automatic = SingleWords(c.entries.back());
    return c;
}

OfflineChoice OfflineSenseChooser::Choose(const SentenceWords& sentence) {
    OfflineChoice c;
    if (sentence.index >= sentence.words.size() || LooksLikeName(sentence)) return c;
    const std::string& word = sentence.words[sentence.index];
    const std::string lower = text::ToLower(word);
    if (sources_.wordNetFolder.empty() || !lexicon_.Open()) return ChooseWithoutPartOfSpeech(lower);
    if (IsFunctionWord(lower)) return c;
    c.partOfSpeech = tagger_.Tag(sentence);
    if (c.partOfSpeech == PartOfSpeech::Unknown) return c;
    const std::string_view mark = PartOfSpeechMark(c.partOfSpeech);
    for (const WordReading& reading : lexicon_.Readings(lower, c.partOfSpeech)) {
        std::vector<OfflineMeaning> meanings = thesaurus_.Lookup(reading.lemma);
        std::vector<ThesaurusEntry> entries;
        std::vector<std::string> automatic;
        for (const auto& m : meanings) {
            if (m.partOfSpeech != mark) continue;
            std::vector<std::string> formed;
            std::set<std::string> seen{lower, reading.lemma};
            std::string plain;  // single words read mostly as this part of speech
            for (const auto& t : Terms(m.entry)) {
                const std::string f = Formed(t, c.partOfSpeech, reading.form, lower);
                if (f.empty() || !seen.insert(text::ToLower(f)).second) continue;
                formed.push_back(f);
                if (f.find(' ') == std::string::npos && MostlyThis(t, c.partOfSpeech))
                    plain += (plain.empty() ? "" : ", ") + f;
            }
            if (formed.empty()) continue;
            automatic.push_back(plain);
            ThesaurusEntry e{formed[0], ""};
            for (std::size_t k = 1; k < formed.size(); ++k)
                e.synonyms += (k > 1 ? ", " : "") + formed[k];
            entries.push_back(std::move(e));
        }
        if (entries.empty()) continue;
        // The data file lists the common meanings first; the best fit goes last.
        std::reverse(entries.begin(), entries.end());
        c.entries = std::move(entries);
        c.marks.assign(c.entries.size(), std::string(mark));
        // Stored without review: the single words of the best fit that a
        // reader takes for this part of speech ("extra" for an adjective
        // is read as a noun as often as not, and is left to the confirm window).
        c.automatic = automatic.front();
        break;
    }
    return c;
}

}  // namespace vm::synonyms
