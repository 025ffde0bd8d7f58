#pragma once
// Which part of speech a word has in its sentence. A small rule tagger: the
// lexicon says what the word can be (and how often each reading was met in
// WordNet's sense-tagged corpus), the English function words around it say
// what fits there ("the" before a noun or adjective, "to" or "can" before a
// verb, a pronoun before a verb, "-ly" on an adverb).

#include <cstddef>
#include <string>
#include <vector>

#include "synonyms/morphology.h"

namespace vm::synonyms {

// The words of one sentence and the position of one of them.
struct SentenceWords {
    std::vector<std::string> words;  // the sentence's words, as written
    std::size_t index = 0;           // position of the word asked about
    // pauseAfter[i]: a comma, bracket, dash or quotation mark stands between
    // words[i] and words[i + 1], so the next word starts another phrase
    // ("the library reference, which ..."). Empty when not known.
    std::vector<bool> pauseAfter = {};
    // hyphenAfter[i]: words[i] and words[i + 1] are joined by a hyphen
    // ("real-world"). Empty when not known.
    std::vector<bool> hyphenAfter = {};
};

// The sentence around the word token tokens[tokenIndex] of an article's
// token array (spaces and punctuation are tokens of their own): the words
// from the previous sentence end (".", "!", "?", a blank line) to the next.
SentenceWords SentenceAround(const std::vector<std::string>& tokens, std::size_t tokenIndex);

// True when the word at sentence.index reads as a name: all in capitals, or
// starting with a capital anywhere but at the start of its sentence. In a
// language that writes its nouns with a capital (capitalisedNouns, German)
// only a word all in capitals reads as one.
bool LooksLikeName(const SentenceWords& sentence, bool capitalisedNouns = false);

// True when word (compared without regard to case) reads as a name at any
// of its places in contents, or, when it is not in contents, in title. The
// word store keeps one file per word whatever its case, so one place that
// reads as a name keeps the word from every place.
bool IsNameInArticle(const std::string& word, const std::vector<std::string>& title,
                     const std::vector<std::string>& contents, bool capitalisedNouns = false);

// True when word (compared without regard to case) stands, at any of its
// places in title or contents, inside a hyphenated word ("real" in
// "real-world": the splitter makes "real", "-", "world" of it). Such a word
// gets no alternatives: the parts of a hyphenated word replaced one by one
// make no sense ("rattling-human being"), and one word file serves every
// place of the word.
bool IsHyphenPartInArticle(const std::string& word, const std::vector<std::string>& title,
                           const std::vector<std::string>& contents);

// True when the word at sentence.index stands in an English set phrase
// ("at least", "for example", "of course", "on the other hand"), whose
// words keep their meaning only together: "at matter" for "at least" and
// "for illustration" for "for example" read wrong.
bool InSetPhrase(const SentenceWords& sentence);

// True when the word at sentence.index follows a linking verb ("is",
// "seems", "became"), perhaps after a degree word ("is very", "is quite",
// "is fully"): an adjective there stands after its verb, not before a noun
// ("the list is complete").
bool AfterLinkingVerb(const SentenceWords& sentence);

// True when word (compared without regard to case) stands, at any of its
// places in title or contents, as code: right before an opening bracket
// ("exit()", "adduser(8)") or joined to a word by a dot or underscore
// ("sys.path", "__main__"). Another word there breaks the code.
bool IsCodeInArticle(const std::string& word, const std::vector<std::string>& title,
                     const std::vector<std::string>& contents);

// True when the word at sentence.index, read as a verb, is followed by the
// preposition it governs ("rely on", "deal with", "result in"), and is not a
// passive participle ("is used in"). Another verb seldom takes the same
// preposition: "trust on" for "rely on".
bool VerbBeforePreposition(const SentenceWords& sentence);

// True for English function words (articles, pronouns, auxiliaries,
// prepositions, conjunctions), which the thesaurus never replaces.
bool IsFunctionWord(const std::string& lowerWord);

class PartOfSpeechTagger {
  public:
    // A tagger reading what words can be from lexicon.
    explicit PartOfSpeechTagger(WordNetLexicon& lexicon) : lexicon_(lexicon) {}

    // The part of speech of sentence.words[sentence.index] (Unknown for a
    // function word or a word the lexicon does not know).
    PartOfSpeech Tag(const SentenceWords& sentence);

  private:
    WordNetLexicon& lexicon_;
};

}  // namespace vm::synonyms
