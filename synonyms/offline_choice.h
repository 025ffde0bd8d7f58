#pragma once
// The offline thesaurus's choice for one word at its place in the article:
// the word's part of speech in its sentence, the meanings of that part of
// speech in the thesaurus's order turned round (so the last entry is the
// data file's first, most common meaning, which the lookup's last-entry rule
// then picks), every alternative put into the form of the word it replaces,
// and the single words of the best fit for automatic use. Alternatives that
// cannot be put into that form are left out, never invented.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "synonyms/morphology.h"
#include "synonyms/offline_thesaurus.h"
#include "synonyms/pos_tagger.h"
#include "synonyms/thesaurus_page.h"

namespace vm::synonyms {

// What the offline thesaurus offers for a word at its place.
struct OfflineChoice {
    PartOfSpeech partOfSpeech = PartOfSpeech::Unknown;  // the word's part of speech there
    std::vector<ThesaurusEntry> entries;  // meanings in the word's form, best fit last
    std::vector<std::string> marks;       // the part-of-speech mark of each entry
    std::string automatic;  // single-word alternatives of the best fit, ", " between them
};

// The folder of the system's spelling dictionaries.
inline constexpr const char* kSpellingFolder = "/usr/share/hunspell";

// Where the offline choice takes its data from.
struct OfflineSources {
    std::string language = "en";  // the language code the sources were chosen for
    std::string thesaurusIndex = kDefaultThesaurusIndex;
    std::string thesaurusData = kDefaultThesaurusData;
    std::string wordNetFolder = kDefaultWordNetFolder;  // "" when the language has no lexicon
    std::string affix = kDefaultEnglishAffix;           // spelling dictionary ("" for none)
    std::string dictionary = kDefaultEnglishDictionary;
    // The language writes its nouns with a capital (German): a capital inside
    // a sentence does not mark a name.
    bool capitalisedNouns = false;
};

// The sources for a language code: "en" (or "") is English with its word
// lists; another code ("de", "fr", "fr_CH", "pt-BR") takes the thesaurus
// th_<code>_v2 of thesaurusFolder (a code without a region takes the
// language's main region, "de" -> "de_DE", else any region) and the spelling
// dictionary <code>.aff/.dic of spellingFolder found the same way (none
// when missing: then only words the thesaurus lists as written get
// alternatives). Nothing, with *error saying why, for a malformed code or a
// language without an installed thesaurus.
std::optional<OfflineSources> OfflineSourcesForLanguage(
    const std::string& code, std::string* error,
    const std::string& thesaurusFolder = kThesaurusFolder,
    const std::string& spellingFolder = kSpellingFolder);

class OfflineSenseChooser {
  public:
    // A chooser on the given files (opened on first use).
    explicit OfflineSenseChooser(OfflineSources sources = {});
    ~OfflineSenseChooser();

    // The choice for sentence.words[sentence.index] (word as written in the article).
    OfflineChoice Choose(const SentenceWords& sentence);
    // The part of speech of sentence.words[sentence.index] there (Unknown for a
    // language without word lists).
    PartOfSpeech PartOfSpeechAt(const SentenceWords& sentence);
    // True when sentence.words[sentence.index] is a noun of a compound: next
    // to another noun, a name or a word the word lists do not know, with
    // nothing between them ("Unix shell", "standard input", "tty device",
    // "calculator mode"). Such a pair is a term; another word for one half
    // breaks it ("Unix ammunition").
    bool InCompound(const SentenceWords& sentence);
    // Why the thesaurus could not be read ("" when it could).
    const std::string& Error() const { return thesaurus_.Error(); }
    // The sources in use.
    const OfflineSources& Sources() const { return sources_; }

  private:
    // The choice for a language without a word list: the meanings of the word
    // as written, or of its stem put into the word's form; the data file's
    // first meaning is the best fit.
    OfflineChoice ChooseWithoutPartOfSpeech(const SentenceWords& sentence);
    // True when term was met as pos in the corpus at least twice as often as
    // as any other part of speech: "transfer" (a verb 26 times, a noun 22)
    // reads either way and is left to the confirm window.
    bool MostlyThis(const std::string& term, PartOfSpeech pos);
    // True when a reader takes term for lemma's meaning as pos: WordNet links
    // a sense of each, lemma was met in the linked senses at least 2/5 of the
    // time (so the article's word likely has that meaning: not "require" for
    // "want", met so 15 times in 409; a word never met gives no evidence) and term at least a quarter of the time
    // (so the reader reads it so: not "figures" for "numbers", 1 in 183, nor
    // "information" for "data", 0 in 150). A similar adjective must also be a
    // common word, met three times or more and at least an eighth as often
    // as the word in that meaning ("huge" for "large", not "bouffant"; not
    // "sheer", 6 times, for "complete", 67), five times or more when it is
    // a satellite of the word, a narrower meaning (not "dual", 3 times, for
    // "multiple"), and a wider word
    // (`wider`) be read in that meaning at least half of the time. After a
    // linking verb (`predicative`) an adjective that stands only before a
    // noun in that meaning ("sheer") does not fit, nor anywhere the head
    // adjective a satellite leans on ("important" for "main").
    bool MeaningShared(const std::string& lemma, const std::string& term, PartOfSpeech pos,
                       bool wider, bool predicative);
    // True when formed (term put into form), offered at a place of part of
    // speech pos for the word `original` (lower case), reads as that part of speech. A verb's
    // -ing or -ed form reads as a verb ("grouping" for "system", "elaborated"
    // for "detailed"), so at a noun or adjective place it fits only when the
    // original word is such a form too and WordNet's corpus met the alternative
    // as that noun or adjective. At a verb's participle place an
    // alternative that leans further to an adjective or noun than the
    // original ("determined" for "chosen") reads as one.
    bool ReadsAs(const std::string& term, const std::string& formed, PartOfSpeech pos, WordForm form,
                 const std::string& original);
    // term put into form (one word, or a phrase whose head word takes the form); "" when it cannot be.
    std::string Formed(const std::string& term, PartOfSpeech pos, WordForm form,
                       const std::string& like);

    OfflineSources sources_;
    OfflineThesaurus thesaurus_;
    WordNetLexicon lexicon_;
    WordFormMaker forms_;
    PartOfSpeechTagger tagger_;
};

}  // namespace vm::synonyms
