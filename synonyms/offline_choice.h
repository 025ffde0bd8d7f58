#pragma once
// The offline thesaurus's choice for one word at its place in the article:
// the word's part of speech in its sentence, the meanings of that part of
// speech in the thesaurus's order turned round (so the last entry is the
// data file's first, most common meaning, which the lookup's last-entry rule
// then picks), every alternative put into the form of the word it replaces,
// and the single words of the best fit for automatic use. Alternatives that
// cannot be put into that form are left out, never invented.

#include <memory>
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

// Where the offline choice takes its data from.
struct OfflineSources {
    std::string thesaurusIndex = kDefaultThesaurusIndex;
    std::string thesaurusData = kDefaultThesaurusData;
    std::string wordNetFolder = kDefaultWordNetFolder;  // "" when the language has no lexicon
    std::string affix = kDefaultEnglishAffix;           // spelling dictionary ("" for none)
    std::string dictionary = kDefaultEnglishDictionary;
};

class OfflineSenseChooser {
  public:
    // A chooser on the given files (opened on first use).
    explicit OfflineSenseChooser(OfflineSources sources = {});
    ~OfflineSenseChooser();

    // The choice for sentence.words[sentence.index] (word as written in the article).
    OfflineChoice Choose(const SentenceWords& sentence);
    // Why the thesaurus could not be read ("" when it could).
    const std::string& Error() const { return thesaurus_.Error(); }

  private:
    OfflineChoice ChooseWithoutPartOfSpeech(const std::string& lower);
    // True when no other part of speech of term was met more often than pos.
    bool MostlyThis(const std::string& term, PartOfSpeech pos);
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
