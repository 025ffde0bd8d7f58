#pragma once
// English word forms for the offline thesaurus. The lexicon reads WordNet's
// index files (which words are nouns, verbs, adjectives and adverbs, and how
// often each was met in WordNet's sense-tagged corpus) and its exception
// lists (irregular forms such as "ran" for "run"). The form maker puts a
// base word into the form of the word it replaces ("play" as "games" is
// formed gives "plays") and checks every form it makes against the spelling
// dictionary's affix analysis, so it never invents a word: a form it cannot
// make is reported as none.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vm::synonyms {

// The folder of WordNet's index and exception files.
inline constexpr const char* kDefaultWordNetFolder = "/usr/share/wordnet";
// The English spelling dictionary whose affix data checks the forms.
inline constexpr const char* kDefaultEnglishAffix = "/usr/share/hunspell/en_US.aff";
inline constexpr const char* kDefaultEnglishDictionary = "/usr/share/hunspell/en_US.dic";

// The parts of speech the thesaurus marks its meanings with.
enum class PartOfSpeech { Unknown, Noun, Verb, Adjective, Adverb };

// The part of speech of a thesaurus mark: "noun", "verb", "adj", "adv" (Unknown otherwise).
PartOfSpeech PartOfSpeechFromMark(std::string_view mark);
// The thesaurus mark of a part of speech ("" for Unknown).
std::string_view PartOfSpeechMark(PartOfSpeech pos);

// The inflected form a word has.
enum class WordForm { Base, Plural, ThirdPerson, Past, Gerund, Comparative, Superlative };

// How a word and an alternative share a meaning in WordNet: the senses of
// the word that the alternative shares or stands for (the same synset or a
// wider synset; only when there is none, a similar or see-also adjective),
// and how often each was met in those senses in the sense-tagged corpus
// against all its senses.
struct SharedMeaning {
    int wordCount = 0;    // corpus count of the word in the linked senses
    int wordTotal = 0;    // corpus count of the word in all its senses as this part of speech
    int wordSenses = 0;   // number of senses of the word as this part of speech
    int altCount = 0;     // corpus count of the alternative in the linked senses
    int altTotal = 0;
    int altSenses = 0;
    bool onlySimilar = false;  // every link is a similar adjective, none a synonym or wider word
    // Every link runs from a satellite adjective to the head it leans on:
    // "important" for "main", a wider word that loses what "main" says.
    bool towardHead = false;
    // Every link runs from a head adjective to one of its satellites: a
    // narrower meaning ("dual" for "multiple", "huge" for "large").
    bool towardSatellite = false;
    // In every linked sense the alternative stands only before a noun ("sheer
    // folly", never "the list is sheer").
    bool attributiveOnly = false;
};

// One reading of a word as a part of speech: its base word and its form.
struct WordReading {
    std::string lemma;  // the base word, lower case
    WordForm form = WordForm::Base;
    bool operator==(const WordReading&) const = default;
};

class WordNetLexicon {
  public:
    // A lexicon on WordNet's files in folder (read on first use).
    explicit WordNetLexicon(std::string folder = kDefaultWordNetFolder);
    ~WordNetLexicon();

    // True when the index files could be read; otherwise Error() says why.
    bool Open();
    // Why the lexicon could not be read ("" when it could).
    const std::string& Error() const { return error_; }
    // The readings of word (any case) as pos, the base reading first; empty
    // when the word cannot be that part of speech.
    std::vector<WordReading> Readings(std::string_view word, PartOfSpeech pos);
    // How many of lemma's senses as pos were met in the sense-tagged corpus; -1 when lemma is no such word.
    int TaggedCount(std::string_view lemma, PartOfSpeech pos);
    // How often lemma was met as pos in the sense-tagged corpus, all its
    // senses together (WordNet's sense counts, cntlist.rev; without that file
    // the number of its tagged senses); -1 when lemma is no such word.
    int Frequency(std::string_view lemma, PartOfSpeech pos);
    // How often lemma was met in the corpus in its senses that WordNet lists
    // as similar to the adjective head ("huge" as similar to "large": 23 of
    // its 23); 0 when never, as "dead" in the sense similar to "complete".
    int FrequencyNear(std::string_view lemma, std::string_view head);
    // How lemma and alternative (base words, any case, "_" or " " between the
    // words of a phrase) share a meaning as pos; nothing when WordNet links
    // none of their senses.
    std::optional<SharedMeaning> Shared(std::string_view lemma, std::string_view alternative,
                                        PartOfSpeech pos);
    // The irregular forms of lemma as pos, from the exception lists.
    std::vector<std::string> IrregularForms(std::string_view lemma, PartOfSpeech pos);

  private:
    struct Impl;
    std::string folder_;
    std::string error_;
    std::unique_ptr<Impl> impl_;
    bool tried_ = false;
};

class WordFormMaker {
  public:
    // A form maker over lexicon (irregular forms) and the spelling dictionary
    // affixPath/dictionaryPath (regular forms, checked by its affix analysis).
    explicit WordFormMaker(WordNetLexicon& lexicon, std::string affixPath = kDefaultEnglishAffix,
                           std::string dictionaryPath = kDefaultEnglishDictionary);
    ~WordFormMaker();

    // True when the dictionary could be opened; otherwise Error() says why.
    bool Open();
    // Why the dictionary could not be opened ("" when it could).
    const std::string& Error() const { return error_; }
    // lemma (one word, lower case) as pos in form; `like` is the word being
    // replaced, consulted only to tell a past participle ("taken") from a past
    // tense ("took"). Nothing when the form cannot be made.
    std::optional<std::string> Make(std::string_view lemma, PartOfSpeech pos, WordForm form,
                                    std::string_view like = {});
    // True when the spelling dictionary knows word.
    bool Knows(std::string_view word);
    // The base words the spelling dictionary reads word as (its stems, as the
    // dictionary writes them; the word itself may be among them).
    std::vector<std::string> Stems(std::string_view word);
    // base put into the form that `like` has, where like is a form of
    // likeStem ("Gebäude" like "Häusern" of "Haus"), for languages without a
    // word list of their own: the spelling dictionary's generation from its
    // morphological data first, else likeStem's ending swapped for like's on
    // base ("hübsch" like "schönen" of "schön" gives "hübschen"). Whatever is
    // made must be a word the dictionary knows and reads as a form of base;
    // nothing when no such form is found.
    std::optional<std::string> FormLike(std::string_view base, std::string_view like,
                                        std::string_view likeStem);

  private:
    bool IsFormOf(const std::string& candidate, std::string_view lemma);
    struct Impl;
    WordNetLexicon& lexicon_;
    std::string affixPath_;
    std::string dictionaryPath_;
    std::string error_;
    std::unique_ptr<Impl> impl_;
    bool tried_ = false;
};

}  // namespace vm::synonyms
