#include "synonyms/offline_choice.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/text.h"

namespace vm::synonyms {

namespace {

bool IsAsciiLetters(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The first of folder's files named prefix + tag + suffix for the tags in
// order; "*" stands for any region ("_XX"), the file names sorted.
std::string FindFile(const std::string& folder, const std::string& prefix,
                     const std::vector<std::string>& tags, const std::string& suffix) {
    for (const auto& tag : tags) {
        if (tag != "*") {
            const std::string path = folder + "/" + prefix + tag + suffix;
            if (IsFile(path)) return path;
            continue;
        }
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                name[prefix.size()] == '_' && IsFile(entry.path().string()))
                found.push_back(entry.path().string());
        }
        std::sort(found.begin(), found.end());
        if (!found.empty()) return found.front();
    }
    return {};
}

}  // namespace

std::optional<OfflineSources> OfflineSourcesForLanguage(const std::string& codeIn,
                                                        std::string* error,
                                                        const std::string& thesaurusFolder,
                                                        const std::string& spellingFolder) {
    const std::string code = text::TrimSpaces(codeIn);
    // "de", "fr_CH", "pt-BR": two or three letters, then a region of two to four.
    std::string language = code, region;
    if (const std::size_t cut = code.find_first_of("_-"); cut != std::string::npos) {
        language = code.substr(0, cut);
        region = code.substr(cut + 1);
        if (region.empty()) region = "?";  // a separator without a region is malformed
    }
    if (!code.empty() && (!IsAsciiLetters(language) || language.size() < 2 ||
                          language.size() > 3 ||
                          (!region.empty() && (!IsAsciiLetters(region) || region.size() < 2 ||
                                               region.size() > 4)))) {
        if (error) *error = "\"" + code + "\" is not a language code (such as en, de, fr or fr_CH)";
        return std::nullopt;
    }
    language = text::ToLower(language);
    region = text::ToUpper(region);
    OfflineSources s;
    if (language.empty() || language == "en") return s;  // English: the defaults
    const std::string own = region.empty() ? std::string() : "_" + region;
    // The language's main region ("de" -> "de_DE"), the language alone, any region.
    const std::vector<std::string> tags = {language + own, language + "_" + text::ToUpper(language),
                                           language, language + "*"};
    s.language = language + own;
    for (const auto& tag : tags) {
        if (tag.back() == '*') {
            s.thesaurusIndex = FindFile(thesaurusFolder, "th_" + language, {"*"}, "_v2.idx");
        } else {
            s.thesaurusIndex = FindFile(thesaurusFolder, "th_" + tag, {""}, "_v2.idx");
        }
        if (!s.thesaurusIndex.empty()) break;
    }
    if (s.thesaurusIndex.empty()) {
        if (error)
            *error = "no offline thesaurus for the language \"" + code + "\" is installed (no " +
                     thesaurusFolder + "/th_" + language + "*_v2.idx; the mythes-" + language +
                     " package provides it)";
        return std::nullopt;
    }
    s.thesaurusData = s.thesaurusIndex.substr(0, s.thesaurusIndex.size() - 4) + ".dat";
    if (!IsFile(s.thesaurusData)) {
        if (error) *error = "the offline thesaurus file " + s.thesaurusData + " is missing";
        return std::nullopt;
    }
    s.wordNetFolder.clear();
    s.affix.clear();
    s.dictionary.clear();
    for (const auto& tag : tags) {
        const std::string aff = tag.back() == '*' ? FindFile(spellingFolder, language, {"*"}, ".aff")
                                                  : FindFile(spellingFolder, tag, {""}, ".aff");
        if (aff.empty()) continue;
        const std::string dic = aff.substr(0, aff.size() - 4) + ".dic";
        if (!IsFile(dic)) continue;
        s.affix = aff;
        s.dictionary = dic;
        break;
    }
    s.capitalisedNouns = language == "de" || language == "lb";
    return s;
}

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
    // A word the corpus never met as pos but that is listed as another part
    // of speech too ("countersign", a noun and a verb) reads either way: left out.
    const int own = lexicon_.Frequency(term, pos);
    for (const PartOfSpeech other : {PartOfSpeech::Noun, PartOfSpeech::Verb,
                                     PartOfSpeech::Adjective, PartOfSpeech::Adverb}) {
        if (other == pos) continue;
        const int theirs = lexicon_.Frequency(term, other);
        if (2 * std::max(theirs, 0) > std::max(own, 0) || (theirs >= 0 && own <= 0)) return false;
    }
    return true;
}

bool OfflineSenseChooser::MeaningShared(const std::string& lemma, const std::string& term,
                                        PartOfSpeech pos, bool wider, bool predicative) {
    const std::optional<SharedMeaning> m = lexicon_.Shared(lemma, term, pos);
    if (!m || (predicative && m->attributiveOnly) || m->towardHead) return false;
    // A word never met in the corpus gives no evidence of how it is read
    // ("executable", whose one sense in the word list is "feasible", not
    // the program a reader thinks of).
    const bool wordHasIt = m->wordTotal > 0 && 5 * m->wordCount >= 2 * m->wordTotal;
    // A wider word says less than the word it replaces, so it must at least
    // be read in that meaning most of the time and be met more than once or
    // twice: "curiosity" for "interest" (19 of 19), not "communication" for
    // "language" (9 of 36) nor "artifact" for "structure" (met once).
    const bool readerTakesIt =
        wider ? m->altTotal >= 3 && 2 * m->altCount >= m->altTotal
              : m->altTotal > 0 ? 4 * m->altCount >= m->altTotal : m->altSenses == 1;
    if (!wordHasIt || !readerTakesIt) return false;
    return !m->onlySimilar || m->altCount >= std::max(m->towardSatellite ? 5 : 3, m->wordCount / 8);
}

namespace {

// True when the readings include a verb's -ing or -ed form (regular or
// irregular) of a base word other than the word itself.
bool HasParticipleReading(const std::vector<WordReading>& verbReadings) {
    for (const auto& r : verbReadings)
        if (r.form == WordForm::Gerund || r.form == WordForm::Past) return true;
    return false;
}

}  // namespace

bool OfflineSenseChooser::ReadsAs(const std::string& term, const std::string& formed,
                                  PartOfSpeech pos, WordForm form, const std::string& original) {
    if (formed.find(' ') != std::string::npos) return true;
    // "larger" (listed as an adjective of its own) says more than "large".
    if (pos == PartOfSpeech::Adjective && form == WordForm::Base)
        for (const auto& r : lexicon_.Readings(formed, pos))
            if (r.lemma != text::ToLower(formed) &&
                (r.form == WordForm::Comparative || r.form == WordForm::Superlative))
                return false;
    if (pos == PartOfSpeech::Noun || pos == PartOfSpeech::Adjective) {
        // The base term is judged too: "groupings" for "systems" is the plural of "grouping".
        if (!HasParticipleReading(lexicon_.Readings(formed, PartOfSpeech::Verb)) &&
            !HasParticipleReading(lexicon_.Readings(term, PartOfSpeech::Verb)))
            return true;
        // "reading" may give "interpreting" (a noun met as one in the corpus)
        // but not "construing"; "detailed" may give "elaborate" but not
        // "elaborated", which the corpus never met as an adjective.
        return HasParticipleReading(lexicon_.Readings(original, PartOfSpeech::Verb)) &&
               lexicon_.Frequency(term, pos) > 0;
    }
    if (pos == PartOfSpeech::Verb && (form == WordForm::Past || form == WordForm::Gerund)) {
        auto leaning = [&](const std::string& w) {
            return std::max({lexicon_.Frequency(w, PartOfSpeech::Adjective),
                             lexicon_.Frequency(w, PartOfSpeech::Noun), 0});
        };
        return leaning(formed) <= leaning(original);
    }
    return true;
}

namespace {

// Marks of meanings the thesaurus gives for function words (French
// "(Preposition)", "(Pronom)", ...): such meanings never replace a word.
bool IsFunctionMark(const std::string& mark) {
    if (mark.empty()) return false;
    for (const auto& part : text::Split(mark, " ")) {
        const std::string p = text::ToLower(part);
        if (p.empty()) continue;
        bool function = false;
        for (const char* f : {"preposition", "préposition", "conjonction", "conjunction",
                              "pronom", "pronoun", "determinant", "déterminant", "determiner",
                              "article", "interjection"})
            if (p == f) function = true;
        if (!function) return false;
    }
    return true;
}

}  // namespace

OfflineChoice OfflineSenseChooser::ChooseWithoutPartOfSpeech(const SentenceWords& sentence) {
    // No word list for this language: the meanings of the word as written, or
    // of the first of its stems the thesaurus knows, with every alternative
    // put into the word's form by the spelling dictionary (one it cannot
    // form is left out); the data file's first meaning is the best fit.
    OfflineChoice c;
    const std::string& word = sentence.words[sentence.index];
    const std::string lower = text::ToLower(word);
    std::vector<OfflineMeaning> meanings = thesaurus_.Lookup(word);
    std::string stem;  // the base word looked up instead, "" when the word itself was found
    if (meanings.empty() && !sources_.affix.empty()) {
        for (const auto& st : forms_.Stems(word)) {
            if (text::ToLower(st) == lower) continue;
            meanings = thesaurus_.Lookup(st);
            if (!meanings.empty()) {
                stem = st;
                break;
            }
        }
    }
    std::vector<std::string> automatic;
    for (const auto& m : meanings) {
        if (IsFunctionMark(m.partOfSpeech)) continue;
        std::vector<std::string> formed;
        std::set<std::string> seen{lower, text::ToLower(stem)};
        std::string plain;  // single words without a note: stored without review
        for (const auto& t : Terms(m.entry)) {
            std::string f = t;
            if (!stem.empty()) {
                if (t.find(' ') != std::string::npos) continue;  // a phrase cannot be formed
                f = forms_.FormLike(t, word, stem).value_or("");
            }
            if (f.empty() || !seen.insert(text::ToLower(f)).second) continue;
            formed.push_back(f);
            if (f.find_first_of(" ()") == std::string::npos && !m.noted.count(t))
                plain += (plain.empty() ? "" : ", ") + f;
        }
        if (formed.empty()) continue;
        automatic.push_back(plain);
        ThesaurusEntry e{formed[0], ""};
        for (std::size_t k = 1; k < formed.size(); ++k)
            e.synonyms += (k > 1 ? ", " : "") + formed[k];
        c.entries.push_back(std::move(e));
        c.marks.push_back(m.partOfSpeech);
    }
    std::reverse(c.entries.begin(), c.entries.end());
    std::reverse(c.marks.begin(), c.marks.end());
    if (!automatic.empty()) c.automatic = automatic.front();
    return c;
}

bool OfflineSenseChooser::InCompound(const SentenceWords& sentence) {
    if (PartOfSpeechAt(sentence) != PartOfSpeech::Noun) return false;
    const auto pauseAfter = [&](std::size_t i) {
        return i < sentence.pauseAfter.size() && sentence.pauseAfter[i];
    };
    const auto partner = [&](std::size_t i) {
        const std::string& w = sentence.words[i];
        const std::string lower = text::ToLower(w);
        if (IsFunctionWord(lower) || lower.find_first_not_of("0123456789") == std::string::npos)
            return false;
        SentenceWords other = sentence;
        other.index = i;
        if (LooksLikeName(other, sources_.capitalisedNouns)) return true;
        bool known = false;
        for (const PartOfSpeech p : {PartOfSpeech::Noun, PartOfSpeech::Verb, PartOfSpeech::Adjective,
                                     PartOfSpeech::Adverb})
            known |= !lexicon_.Readings(lower, p).empty();
        return !known || PartOfSpeechAt(other) == PartOfSpeech::Noun;
    };
    const std::size_t i = sentence.index;
    // The end of a hyphenated word before it ("real-world problems") qualifies it as an adjective does.
    const auto hyphenAfter = [&](std::size_t k) {
        return k < sentence.hyphenAfter.size() && sentence.hyphenAfter[k];
    };
    if (i >= 2 && hyphenAfter(i - 2) && !pauseAfter(i - 1))
        return i + 1 < sentence.words.size() && !pauseAfter(i) && partner(i + 1);
    return (i > 0 && !pauseAfter(i - 1) && partner(i - 1)) ||
           (i + 1 < sentence.words.size() && !pauseAfter(i) && partner(i + 1));
}

PartOfSpeech OfflineSenseChooser::PartOfSpeechAt(const SentenceWords& sentence) {
    if (sources_.wordNetFolder.empty() || !lexicon_.Open()) return PartOfSpeech::Unknown;
    return tagger_.Tag(sentence);
}

OfflineChoice OfflineSenseChooser::Choose(const SentenceWords& sentence) {
    OfflineChoice c;
    if (sentence.index >= sentence.words.size() ||
        LooksLikeName(sentence, sources_.capitalisedNouns))
        return c;
    const std::string& word = sentence.words[sentence.index];
    const std::string lower = text::ToLower(word);
    if (sources_.wordNetFolder.empty() || !lexicon_.Open()) return ChooseWithoutPartOfSpeech(sentence);
    if (IsFunctionWord(lower)) return c;
    c.partOfSpeech = tagger_.Tag(sentence);
    if (c.partOfSpeech == PartOfSpeech::Unknown) return c;
    const std::string_view mark = PartOfSpeechMark(c.partOfSpeech);
    bool qualifiesNext = false;  // a noun before the noun it qualifies
    if (c.partOfSpeech == PartOfSpeech::Noun && sentence.index + 1 < sentence.words.size() &&
        !(sentence.index < sentence.pauseAfter.size() && sentence.pauseAfter[sentence.index])) {
        SentenceWords after = sentence;
        ++after.index;
        qualifiesNext = tagger_.Tag(after) == PartOfSpeech::Noun;
    }
    const bool predicative = c.partOfSpeech == PartOfSpeech::Adjective && AfterLinkingVerb(sentence);
    // The commonest base word first: "numbers" is the plural of "number"
    // before it is the book of that name.
    std::vector<WordReading> readings = lexicon_.Readings(lower, c.partOfSpeech);
    std::stable_sort(readings.begin(), readings.end(), [&](const WordReading& a, const WordReading& b) {
        return lexicon_.Frequency(a.lemma, c.partOfSpeech) > lexicon_.Frequency(b.lemma, c.partOfSpeech);
    });
    for (const WordReading& reading : readings) {
        std::vector<OfflineMeaning> meanings = thesaurus_.Lookup(reading.lemma);
        std::vector<ThesaurusEntry> entries;
        std::vector<std::string> automatic;
        for (const auto& m : meanings) {
            if (m.partOfSpeech != mark) continue;
            std::vector<std::string> formed;
            std::set<std::string> seen{lower, reading.lemma};
            std::string plain;  // single words read mostly as this part of speech
            std::string wider;  // those of them that are wider words ("group" for "system")
            for (const auto& t : Terms(m.entry)) {
                const std::string f = Formed(t, c.partOfSpeech, reading.form, lower);
                if (f.empty() || !seen.insert(text::ToLower(f)).second) continue;
                formed.push_back(f);
                // An alternative stored without review must be a word the
                // corpus met as this part of speech three times or more:
                // archaic or rare words ("belike" for "probably", never met;
                // "withal" for "however", once) and loose relatives
                // ("bear-sized", "long-familiar") were not. They stay in the
                // confirm window.
                bool rare = lexicon_.Frequency(t, c.partOfSpeech) < 3;
                // An abbreviation ("hr" for "hour", "ft") is no word to write out in prose.
                if (t.find_first_of("aeiouyAEIOUY") == std::string::npos) rare = true;
                // A similar or related adjective met often enough in the
                // corpus stands in only when it was met in a sense similar to
                // the word replaced at least a fifth of the time, or the word
                // replaced in a sense similar to it: "huge" for "large" and
                // "careful" for "detailed", not "old" for "familiar" (5 of
                // 235) nor "dead" for "complete" (never).
                if (c.partOfSpeech == PartOfSpeech::Adjective && m.noted.count(t)) {
                    const int all = lexicon_.Frequency(t, c.partOfSpeech);
                    if (all >= 5 && 5 * lexicon_.FrequencyNear(t, reading.lemma) < all &&
                        lexicon_.FrequencyNear(reading.lemma, t) == 0)
                        rare = true;
                }
                if (f.find(' ') == std::string::npos && !rare && MostlyThis(t, c.partOfSpeech) &&
                    ReadsAs(t, f, c.partOfSpeech, reading.form, lower) &&
                    MeaningShared(reading.lemma, t, c.partOfSpeech, m.wider.count(t) > 0,
                                  predicative)) {
                    std::string& to = m.wider.count(t) ? wider : plain;
                    to += (to.empty() ? "" : ", ") + f;
                }
            }
            // A wider noun ("room" for "library") stands in only when the
            // meaning has no synonym proper; a wider verb ("move" for "take",
            // "travel" for "come") says too little to stand in at all.
            // Nor does a wider noun stand in for one that qualifies the noun
            // after it ("person account" for "user account").
            if (plain.empty() && c.partOfSpeech != PartOfSpeech::Verb && !qualifiesNext) plain = wider;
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
        // An adjective that is a verb's -ed or -ing form may be the verb
        // itself ("disabled in the default installation" is switched off,
        // not "handicapped"): left to the confirm window.
        if (c.partOfSpeech == PartOfSpeech::Adjective &&
            HasParticipleReading(lexicon_.Readings(lower, PartOfSpeech::Verb)))
            c.automatic.clear();
        break;
    }
    return c;
}

}  // namespace vm::synonyms
