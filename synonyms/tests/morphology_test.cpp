// Word forms, readings and parts of speech over the system's WordNet files
// and English spelling dictionary (installed by scripts/setup.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "common/text.h"
#include "synonyms/morphology.h"
#include "synonyms/offline_choice.h"
#include "synonyms/pos_tagger.h"

namespace vm::synonyms {
namespace {

bool HaveEnglishData() {
    return std::ifstream(std::string(kDefaultWordNetFolder) + "/index.noun").good() &&
           std::ifstream(kDefaultEnglishDictionary).good() &&
           std::ifstream(kDefaultThesaurusIndex).good();
}

class EnglishData : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveEnglishData()) GTEST_SKIP() << "WordNet, en_US or the thesaurus is not installed";
    }
    static WordNetLexicon& Lexicon() {
        static WordNetLexicon lexicon;
        return lexicon;
    }
    static WordFormMaker& Forms() {
        static WordFormMaker forms(Lexicon());
        return forms;
    }
};

using P = PartOfSpeech;
using F = WordForm;

TEST_F(EnglishData, FormsAreMadeOrRefused) {
    struct Case {
        const char* lemma;
        P pos;
        F form;
        const char* like;
        const char* expect;  // nullptr: the form cannot be made
    };
    const Case cases[] = {
        {"play", P::Verb, F::ThirdPerson, "games", "plays"},
        {"tongue", P::Noun, F::Plural, "languages", "tongues"},
        {"carry", P::Verb, F::ThirdPerson, "holds", "carries"},
        {"box", P::Noun, F::Plural, "cats", "boxes"},
        {"mouse", P::Noun, F::Plural, "rats", "mice"},
        {"sprint", P::Verb, F::Past, "ran", "sprinted"},
        {"hope", P::Verb, F::Past, "wished", "hoped"},
        {"run", P::Verb, F::Past, "sprinted", "ran"},
        {"steal", P::Verb, F::Past, "taken", "stolen"},
        {"steal", P::Verb, F::Past, "took", "stole"},
        // "ran" ends in "n" but is a past tense; "went" and "gone" are the
        // forms, never "god" (a word of its own). "was" and "were" are told
        // apart only by person: nothing is made for a past tense of "be".
        {"go", P::Verb, F::Past, "ran", "went"},
        {"go", P::Verb, F::Past, "taken", "gone"},
        {"be", P::Verb, F::Past, "ran", nullptr},
        {"be", P::Verb, F::Past, "taken", "been"},
        {"ski", P::Verb, F::Past, "walked", "skied"},
        // Endings only where the spelling calls for them: a dropped "e", an
        // "i" for "y", "es" after a hissing sound or "o". Not "bodied" for
        // "bode", "bluing" for "blub", "sizing" for "sizz", "undies" for
        // "undo", "genes" for "gen": words of their own. The dictionary
        // reads the right forms of these as other words ("boded" as "bod")
        // or not at all, so nothing is made.
        {"bode", P::Verb, F::Past, "walked", nullptr},
        {"blub", P::Verb, F::Gerund, "walking", nullptr},
        {"sizz", P::Verb, F::Gerund, "walking", nullptr},
        {"undo", P::Verb, F::ThirdPerson, "walks", nullptr},
        {"gen", P::Noun, F::Plural, "cats", nullptr},
        {"veg", P::Noun, F::Plural, "cats", nullptr},
        {"watch", P::Verb, F::ThirdPerson, "walks", "watches"},
        // "oriented" is a past tense and a participle alike: "lay" or "lain" cannot be told
        {"lie", P::Verb, F::Past, "oriented", nullptr},
        {"steal", P::Verb, F::Past, "grabbed", nullptr},
        {"stop", P::Verb, F::Gerund, "walking", "stopping"},
        {"make", P::Verb, F::Gerund, "walking", "making"},
        {"good", P::Adjective, F::Comparative, "faster", "better"},
        {"fast", P::Adjective, F::Superlative, "biggest", "fastest"},
        {"quick", P::Adjective, F::Base, "fast", "quick"},
        // what the dictionary does not know as a form of the word is not invented
        {"qzxvk", P::Noun, F::Plural, "cats", nullptr},
        {"beautiful", P::Adjective, F::Comparative, "faster", nullptr},
        {"go for a walk", P::Verb, F::Gerund, "walking", nullptr},
        {"bare", P::Verb, F::Past, "walked", "bared"},
        {"bar", P::Verb, F::Past, "walked", "barred"},
        {"hop", P::Verb, F::Past, "walked", "hopped"},
        {"visit", P::Verb, F::Past, "walked", "visited"},
    };
    for (const auto& c : cases) {
        const auto made = Forms().Make(c.lemma, c.pos, c.form, c.like);
        if (c.expect)
            EXPECT_EQ(made.value_or("(none)"), c.expect) << c.lemma;
        else
            EXPECT_FALSE(made.has_value()) << c.lemma << " gave " << made.value_or("");
    }
}

TEST_F(EnglishData, EveryMadeFormReadsBackAsItsWord) {
    // Over every one-word verb, noun and adjective WordNet lists: a form
    // made is read back as a form of the word it was made from, by
    // WordNet's own rules, or is spelt by doubling the last letter or by
    // "i" for a final "y", which those rules do not undo. A form that
    // reads as another word ("god" for "go", "genes" for "gen") would put
    // a wrong word into a variant without any spelling check noticing.
    struct Kind {
        const char* file;
        P pos;
        F form;
        const char* like;
    };
    // Plurals the dictionary knows that WordNet's rules cannot take apart.
    const std::vector<std::string> known = {"albedoes", "holloes", "outgoes"};
    int made = 0;
    std::vector<std::string> wrong;
    for (const Kind& k : {Kind{"verb", P::Verb, F::Past, "walked"}, Kind{"verb", P::Verb, F::Past, "taken"},
                          Kind{"verb", P::Verb, F::Past, "took"}, Kind{"verb", P::Verb, F::Gerund, "walking"},
                          Kind{"verb", P::Verb, F::ThirdPerson, "walks"},
                          Kind{"noun", P::Noun, F::Plural, "cats"},
                          Kind{"adj", P::Adjective, F::Comparative, "faster"},
                          Kind{"adj", P::Adjective, F::Superlative, "fastest"}}) {
        std::ifstream in(std::string(kDefaultWordNetFolder) + "/index." + k.file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == ' ') continue;
            const std::string lemma = line.substr(0, line.find(' '));
            if (lemma.find_first_of("_-.'") != std::string::npos) continue;
            const auto form = Forms().Make(lemma, k.pos, k.form, k.like);
            if (!form) continue;
            ++made;
            bool back = std::find(known.begin(), known.end(), *form) != known.end() ||
                        form->rfind(lemma + lemma.back(), 0) == 0 ||
                        (lemma.back() == 'y' && form->rfind(lemma.substr(0, lemma.size() - 1) + "i", 0) == 0);
            for (const auto& r : Lexicon().Readings(*form, k.pos))
                back |= r.lemma == lemma;
            if (!back) wrong.push_back(lemma + " -> " + *form);
        }
    }
    EXPECT_GT(made, 40000);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " forms read as other words, e.g. " << wrong.front();
}

TEST_F(EnglishData, ReadingsGiveBaseWordAndForm) {
    EXPECT_EQ(Lexicon().Readings("Games", P::Noun), (std::vector<WordReading>{{"game", F::Plural}}));
    EXPECT_EQ(Lexicon().Readings("ran", P::Verb), (std::vector<WordReading>{{"run", F::Past}}));
    EXPECT_EQ(Lexicon().Readings("better", P::Adjective).front().lemma, "better");
    EXPECT_TRUE(Lexicon().Readings("quickly", P::Noun).empty());
    EXPECT_GT(Lexicon().TaggedCount("play", P::Verb), Lexicon().TaggedCount("play", P::Adverb));
}

TEST_F(EnglishData, PartOfSpeechInTheSentence) {
    struct Case {
        const char* sentence;
        const char* word;
        P expect;
    };
    const Case cases[] = {
        {"The children play games in the park", "play", P::Verb},
        {"The children play games in the park", "games", P::Noun},
        {"We went to the play last night", "play", P::Noun},
        {"You should be eager to apply Python to solving your problems", "eager", P::Adjective},
        {"You should be eager to apply Python to solving your problems", "apply", P::Verb},
        {"You should be eager to apply Python to solving your problems", "problems", P::Noun},
        {"This has reinforced your interest in the language", "interest", P::Noun},
        {"This has reinforced your interest in the language", "reinforced", P::Verb},
        {"It runs quickly on most systems", "quickly", P::Adverb},
        {"It runs quickly on most systems", "runs", P::Verb},
        {"A fast car needs good roads", "fast", P::Adjective},
        {"They fast during the day", "fast", P::Verb},
        {"Reading the manual helps", "manual", P::Noun},
        // An -ing form after an adjective is a noun.
        {"It is heavy reading but useful", "reading", P::Noun},
        // Before an adjective that cannot be a noun, after an article: an adjective.
        {"You could write a whole new language", "whole", P::Adjective},
        // The corpus met "primary" far more often as an adjective than as a noun.
        {"Use the primary click of the mouse", "primary", P::Adjective},
        // Between an auxiliary and its verb: an adverb, not the verb "still".
        {"You can still get to the prompt", "still", P::Adverb},
        {"We still need the files", "still", P::Adverb},
        // A plain verb after a preposition is a noun the word list lacks: unknown.
        {"The modules are available for download", "download", P::Unknown},
        {"Before posting read the list", "posting", P::Verb},
        // After an article and a word the lexicon does not know: the noun.
        {"At the login prompt you type your name", "prompt", P::Noun},
        {"You can prompt the user", "prompt", P::Verb},
        // After a relative pronoun a verb's -s form is the clause's verb.
        {"Browse the manual which gives complete reference material", "gives", P::Verb},
        {"Which files are kept", "files", P::Noun},
        // The particle of a phrasal verb is no word to replace ("shy forth").
        {"Do not shy away from Unix texts", "away", P::Unknown},
        // A word alone, as a one-word title, is read as a noun.
        {"Notes", "Notes", P::Noun},
        {"Packages", "Packages", P::Noun},
        // Ordinals are left alone: no alternative says "first" another way.
        {"The first user account is created during the installation", "first", P::Unknown},
        {"Read the last chapter", "last", P::Unknown},
    };
    PartOfSpeechTagger tagger(Lexicon());
    for (const auto& c : cases) {
        SentenceWords s{text::Split(c.sentence, " "), 0};
        while (s.index < s.words.size() && s.words[s.index] != c.word)
            ++s.index;
        ASSERT_LT(s.index, s.words.size()) << c.word;
        EXPECT_EQ(tagger.Tag(s), c.expect) << c.word << " in: " << c.sentence;
    }
}

// An article's tokens as the word engine makes them: words, spaces and
// each punctuation mark on their own.
std::vector<std::string> Tokens(const std::string& textIn) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < textIn.size();) {
        const unsigned char c = static_cast<unsigned char>(textIn[i]);
        std::size_t j = i + 1;
        if (std::isalnum(c)) {
            while (j < textIn.size() && std::isalnum(static_cast<unsigned char>(textIn[j])))
                ++j;
        } else if (c >= 0x80) {
            while (j < textIn.size() && (static_cast<unsigned char>(textIn[j]) & 0xC0) == 0x80)
                ++j;
        }
        out.push_back(textIn.substr(i, j - i));
        i = j;
    }
    return out;
}

TEST_F(EnglishData, PartOfSpeechAcrossPunctuation) {
    // A comma, bracket or dash ends a phrase: the word after it says nothing
    // about the word before it ("which" after a comma opens a clause and is
    // no article of an object). A dash is no word of the sentence.
    struct Case {
        const char* sentence;
        const char* word;
        P expect;
    };
    const Case cases[] = {
        {"Browse the library reference, which you should read.", "reference", P::Noun},
        {"Before posting, be sure to check the list.", "posting", P::Verb},
        {"It takes time to get even a first draft.", "even", P::Adverb},
        {"Read the manual \u2014 which is long \u2014 before you start.", "manual", P::Noun},
        // Without a pause the next word still counts.
        {"They reference the book in the text.", "reference", P::Verb},
    };
    PartOfSpeechTagger tagger(Lexicon());
    for (const auto& c : cases) {
        const std::vector<std::string> tokens = Tokens(c.sentence);
        const auto at = std::find(tokens.begin(), tokens.end(), c.word);
        ASSERT_NE(at, tokens.end()) << c.word;
        const SentenceWords s = SentenceAround(tokens, static_cast<std::size_t>(at - tokens.begin()));
        for (const auto& w : s.words)
            EXPECT_NE(w, "\u2014") << "a dash is read as a word in: " << c.sentence;
        EXPECT_EQ(tagger.Tag(s), c.expect) << c.word << " in: " << c.sentence;
    }
}

TEST(SentenceAround, WordsOfTheSentenceAndNames) {
    const std::vector<std::string> tokens = {"Use", " ", "it", ".", " ", "Learn", " ", "Python",
                                             " ", "now", "!", " ", "NASA", " ", "flies", "\n"};
    const SentenceWords s = SentenceAround(tokens, 7);
    EXPECT_EQ(s.words, (std::vector<std::string>{"Learn", "Python", "now"}));
    EXPECT_EQ(s.index, 1u);
    EXPECT_TRUE(LooksLikeName(s));
    EXPECT_FALSE(LooksLikeName(SentenceAround(tokens, 5))) << "a capital starting the sentence";
    EXPECT_TRUE(LooksLikeName(SentenceAround(tokens, 12))) << "all capitals";
    EXPECT_FALSE(LooksLikeName(SentenceAround(tokens, 14)));
    // One place as a name keeps the word from every place; a capital in the title alone does not.
    const std::vector<std::string> title = {"Learn", " ", "Now", " "};
    const std::vector<std::string> lower = {"learn", " ", "python", " ", "now", "."};
    EXPECT_TRUE(IsNameInArticle("python", title, tokens));
    EXPECT_FALSE(IsNameInArticle("now", title, tokens));
    EXPECT_FALSE(IsNameInArticle("python", title, lower));
    EXPECT_TRUE(IsNameInArticle("now", title, {"x"})) << "only in the title";
    // German writes its nouns with a capital: there only capitals throughout mark a name.
    EXPECT_FALSE(LooksLikeName(s, true));
    EXPECT_TRUE(LooksLikeName(SentenceAround(tokens, 12), true));
}

TEST(HyphenatedWords, PartsAtAnyPlaceAreLeftAlone) {
    // "Solve real-world problems - real ones, e-mail and well -known" as the splitter
    // cuts it: a part of a hyphenated word anywhere keeps the word from every place.
    const std::vector<std::string> tokens = {"Solve", " ",  "real", "-", "world", " ", "problems",
                                             " ",     "-",  " ",    "real", " ", "ones", ",",
                                             " ",     "e",  "-",    "mail", " ", "and", " ",
                                             "well",  " ",  "-",    "known", "."};
    struct Case {
        const char* word;
        bool part;
    };
    for (const Case& c : {Case{"real", true}, Case{"World", true}, Case{"mail", true},
                          Case{"e", true}, Case{"problems", false}, Case{"ones", false},
                          Case{"well", false}, Case{"known", false}})
        EXPECT_EQ(IsHyphenPartInArticle(c.word, {}, tokens), c.part) << c.word;
    EXPECT_TRUE(IsHyphenPartInArticle("self", {"Self", "-", "made", " "}, {"self", " "}))
        << "in the title";
}

TEST_F(EnglishData, OfflineChoiceFollowsPartOfSpeechAndForm) {
    OfflineSenseChooser chooser;
    const std::vector<std::string> words = {"The", "children", "play", "games", "and", "solve",
                                            "problems"};
    const OfflineChoice games = chooser.Choose({words, 6});
    EXPECT_EQ(games.partOfSpeech, P::Noun);
    ASSERT_FALSE(games.entries.empty());
    for (const auto& mark : games.marks)
        EXPECT_EQ(mark, "noun");
    ASSERT_FALSE(games.automatic.empty());
    WordFormMaker& forms = Forms();
    for (const auto& alt : text::Split(games.automatic, ", ")) {
        EXPECT_EQ(alt.find(' '), std::string::npos) << "single words only: " << alt;
        EXPECT_TRUE(forms.Knows(alt)) << alt;
        EXPECT_EQ(alt.back(), 's') << "plural like 'problems': " << alt;
    }
    // The data file's first noun meaning of "problem" is the best fit, shown last.
    OfflineThesaurus thes;
    std::string firstNoun;
    for (const auto& m : thes.Lookup("problem"))
        if (m.partOfSpeech == "noun") {
            firstNoun = m.entry.headword + ", " + m.entry.synonyms;
            break;
        }
    for (const auto& alt : text::Split(games.entries.back().headword + ", " +
                                       games.entries.back().synonyms, ", "))
        EXPECT_NE(firstNoun.find(alt.size() > 3 && alt.ends_with("ies")
                                     ? alt.substr(0, alt.size() - 3) + "y"
                                     : alt.substr(0, alt.size() - 1)),
                  std::string::npos)
            << alt << " not from the first meaning: " << firstNoun;

    const OfflineChoice play = chooser.Choose({words, 2});
    EXPECT_EQ(play.partOfSpeech, P::Verb);
    for (const auto& mark : play.marks)
        EXPECT_EQ(mark, "verb");
    // Phrases stay in the entries (for the confirm window), not in the automatic result.
    bool phrase = false;
    for (const auto& e : play.entries)
        for (const auto& alt : text::Split(e.synonyms, ", "))
            phrase |= alt.find(' ') != std::string::npos;
    EXPECT_TRUE(phrase);
    for (const auto& alt : text::Split(play.automatic, ", "))
        EXPECT_EQ(alt.find(' '), std::string::npos) << play.automatic;

    // A name inside a sentence gets nothing.
    EXPECT_TRUE(chooser.Choose({{"I", "use", "Python", "daily"}, 2}).entries.empty());
}

TEST_F(EnglishData, AlternativesStoredWithoutReviewKeepTheWordClass) {
    // What the best-fit meaning offers and what of it is stored without
    // review. A verb's -ing or -ed form reads as a verb, so it does not stand
    // for a noun or an adjective ("grouping" for "system", "elaborated" for
    // "detailed"); at a participle place an alternative that leans further to
    // an adjective than the word replaced ("determined" for "chosen") is left
    // out; a word the corpus never met as this part of speech but that is
    // listed as another one too ("countersign") is left out, as is one the
    // corpus met as another part of speech more than half as often. Everything left
    // out stays offered in the entries for the confirm window.
    struct Case {
        const char* sentence;
        const char* word;
        P pos;
        std::vector<std::string> kept;     // stored without review
        std::vector<std::string> dropped;  // offered, not stored without review
    };
    const Case cases[] = {
        // A wider word ("group", "grouping" for "system") is stored only when
        // the meaning offers no synonym proper. A synonym proper that a reader
        // takes in another meaning is left out too: the corpus met "scheme"
        // in the meaning of "system" never in 11 times, "installment" as the
        // act of installing too rarely to count.
        {"Learning a computer system is like learning a language", "system", P::Noun,
         {}, {"scheme", "group", "grouping"}},
        {"The computer needs a new installation", "installation", P::Noun, {},
         {"installment", "installing", "beginning"}},
        // "study", "cluster" and "elaborate" are read as verbs about as often as
        // as nouns or adjectives: only alternatives read clearly (at least
        // twice as often) as the place's part of speech are stored.
        {"Make a quick sketch of the house", "sketch", P::Noun, {}, {"drawing", "study"}},
        {"A bunch of files", "bunch", P::Noun, {"clump"}, {"clustering", "cluster", "agglomeration"}},
        // A plural takes the meanings of its commonest base word ("number",
        // not the book "Numbers") and keeps its plural; "figures" is read as
        // a number once in 183 times and is not stored.
        {"It can generate random numbers", "numbers", P::Noun, {}, {"figures"}},
        // "careful" is the head adjective "detailed" leans on: wider, and
        // not what "detailed" says. Nor "important" for "main".
        {"A detailed explanation of the syntax", "detailed", P::Adjective, {},
         {"elaborated", "elaborate", "careful"}},
        {"Import it into the main module", "main", P::Adjective, {"chief"}, {"important"}},
        // A satellite is a narrower meaning: it stands in only when common.
        {"the class inheritance mechanism allows multiple base classes", "multiple", P::Adjective,
         {}, {"dual"}},
        // An adjective that is a verb's -ed form may be the verb ("are
        // disabled" as switched off): nothing stored without review.
        {"Risky ones are disabled in the default installation", "disabled", P::Adjective, {},
         {"handicapped"}},
        // A similar adjective must be a common word: "impatient" was met in
        // the sense similar to "eager" twice.
        {"You should be eager to apply it", "eager", P::Adjective, {"anxious"},
         {"dying", "impatient"}},
        {"Python is a powerful language", "powerful", P::Adjective, {"strong"},
         {"compelling", "reigning", "ruling", "potent"}},
        {"The basic points are simple", "basic", P::Adjective, {"fundamental"},
         {"underlying", "elementary"}},
        // "take" means "choose" in few of its many meetings in the corpus.
        {"The username is usually chosen from the list", "chosen", P::Verb, {"selected"},
         {"determined", "taken"}},
        // The word replaced is an -ing form itself: -ing alternatives fit.
        {"She is moving files around", "moving", P::Verb, {"going"}, {}},
        {"Type your password and press the key", "password", P::Noun, {}, {"word", "countersign"}},
        // A word the corpus never met as this part of speech is not stored
        // ("belike" for "probably"), and "likely" reads mostly as an adjective.
        {"It has probably helped you", "probably", P::Adverb, {}, {"belike"}},
        {"Most are not handled however by programs", "however", P::Adverb, {"nevertheless"},
         {"withal", "notwithstanding"}},
        // A wider noun stands in where the meaning has nothing closer, but not
        // for a noun that qualifies the next one ("person account").
        {"Ask the user", "user", P::Noun, {"person"}, {}},
        {"The first user account is created", "user", P::Noun, {}, {"person", "someone"}},
        // A wider verb says too little: "move" does not stand in for "take".
        {"It can take a lot of time", "take", P::Verb, {}, {"move", "act"}},
        // A similar adjective stands in when the corpus met it in the sense
        // similar to the word replaced often enough: "huge" (always) for
        // "large", not "ample" or "deep"; not "old" (5 of 235) for
        // "familiar", nor "dead" (never in that sense) for "complete".
        // "larger" says more than "large".
        {"It is a large file", "large", P::Adjective, {"big", "huge", "enormous"},
         {"ample", "deep", "larger"}},
        {"You should be familiar with the shell", "familiar", P::Adjective, {}, {"old"}},
        // A word the corpus never met gives no evidence of its meaning:
        // "executable" has the one sense "feasible" in the word list.
        {"A module can contain executable statements", "executable", P::Adjective, {},
         {"feasible", "workable"}},
        // An abbreviation is never written out for a word.
        {"It took an hour to build", "hour", P::Noun, {}, {"hr"}},
        // The word has the shared meaning too seldom: "want" means "require"
        // in 15 of its 409 meetings in the corpus.
        {"You do not want to design a new language", "want", P::Verb, {}, {"require"}},
        // A verb between a verb and a noun is read as an adjective: "fancy"
        // is no "visualize" in "need fancy output".
        {"You do not need fancy output", "fancy", P::Adjective, {}, {}},
        // "sheer" stands only before its noun ("sheer luck"), never after "is".
        {"The list is complete now", "complete", P::Adjective, {}, {"sheer", "dead", "full"}},
        // Before a noun "sheer" may stand, but it is met too seldom near
        // "complete" (6 times against 67) to be taken in that meaning.
        {"It is a complete guide", "complete", P::Adjective, {}, {"sheer"}},
    };
    OfflineSenseChooser chooser;
    for (const auto& c : cases) {
        SentenceWords s{text::Split(c.sentence, " "), 0};
        while (s.index < s.words.size() && s.words[s.index] != c.word)
            ++s.index;
        ASSERT_LT(s.index, s.words.size()) << c.word;
        const OfflineChoice choice = chooser.Choose(s);
        EXPECT_EQ(choice.partOfSpeech, c.pos) << c.word << " in: " << c.sentence;
        std::vector<std::string> offered;
        for (const auto& e : choice.entries)
            for (const auto& alt : text::Split(e.headword + ", " + e.synonyms, ", "))
                offered.push_back(alt);
        const std::vector<std::string> automatic = text::Split(choice.automatic, ", ");
        auto has = [](const std::vector<std::string>& list, const std::string& w) {
            return std::find(list.begin(), list.end(), w) != list.end();
        };
        for (const auto& w : c.kept)
            EXPECT_TRUE(has(automatic, w)) << w << " for " << c.word << ": " << choice.automatic;
        for (const auto& w : c.dropped) {
            EXPECT_TRUE(has(offered, w)) << w << " is offered for " << c.word;
            EXPECT_FALSE(has(automatic, w)) << w << " for " << c.word << ": " << choice.automatic;
        }
    }
}

TEST_F(EnglishData, CorpusFrequencyNearAnAdjective) {
    // Counts of the senses a satellite adjective has near its head, by the
    // head named in the sense key; none for a head it is not near.
    EXPECT_EQ(Lexicon().FrequencyNear("huge", "large"), Lexicon().Frequency("huge", P::Adjective));
    EXPECT_GT(Lexicon().FrequencyNear("old", "familiar"), 0);
    EXPECT_LT(4 * Lexicon().FrequencyNear("old", "familiar"), Lexicon().Frequency("old", P::Adjective));
    EXPECT_EQ(Lexicon().FrequencyNear("dead", "complete"), 0);
    EXPECT_GT(Lexicon().FrequencyNear("basic", "elementary"), 0) << "a head with a position mark";
    EXPECT_EQ(Lexicon().FrequencyNear("Huge", "LARGE"), Lexicon().FrequencyNear("huge", "large"));
}

TEST_F(EnglishData, SharedMeaningCountsTheLinkedSenses) {
    struct Case {
        const char* word;
        const char* alternative;
        P pos;
        bool linked;
        bool onlySimilar;
    };
    // Same synset, wider synset, similar adjective, and words WordNet does not link.
    for (const Case& c : {Case{"data", "information", P::Noun, true, false},
                          Case{"computer", "machine", P::Noun, true, false},
                          Case{"large", "huge", P::Adjective, true, true},
                          Case{"Large", "HUGE", P::Adjective, true, true},
                          Case{"data", "banana", P::Noun, false, false},
                          Case{"data", "nosuchword", P::Noun, false, false},
                          Case{"large", "huge", P::Verb, false, false}}) {
        const auto m = Lexicon().Shared(c.word, c.alternative, c.pos);
        ASSERT_EQ(m.has_value(), c.linked) << c.word << " " << c.alternative;
        if (!m) continue;
        EXPECT_EQ(m->onlySimilar, c.onlySimilar) << c.word << " " << c.alternative;
        EXPECT_LE(m->wordCount, m->wordTotal);
        EXPECT_LE(m->altCount, m->altTotal);
    }
    // "information" was met 150 times, never in the meaning it shares with "data".
    const auto info = Lexicon().Shared("data", "information", P::Noun);
    EXPECT_EQ(info->altCount, 0);
    EXPECT_GT(info->altTotal, 100);
    EXPECT_EQ(info->wordCount, info->wordTotal) << "data has that one meaning";
    // "huge" is met only in its sense similar to "large".
    const auto huge = Lexicon().Shared("large", "huge", P::Adjective);
    EXPECT_EQ(huge->altCount, huge->altTotal);
    EXPECT_GT(huge->wordCount, 100);
    // "sheer" stands only before a noun in the sense near "complete" ("sheer(a)").
    EXPECT_TRUE(Lexicon().Shared("complete", "sheer", P::Adjective)->attributiveOnly);
    EXPECT_FALSE(Lexicon().Shared("large", "huge", P::Adjective)->attributiveOnly);
}

TEST(CodeInArticle, CallsAndDottedNamesAtAnyPlace) {
    // "Type exit() or sys.path, then exit." as the splitter cuts it.
    const std::vector<std::string> tokens = {"Type", " ", "exit", "(", ")", " ", "or", " ", "sys",
                                             ".", "path", ",", " ", "then", " ", "exit", ".", " ",
                                             "End", ".", " ", "Next", " ", "adduser", "(", "8", ")"};
    struct Case {
        const char* word;
        bool code;
    };
    for (const Case& c : {Case{"exit", true}, Case{"EXIT", true}, Case{"sys", true}, Case{"path", true},
                          Case{"adduser", true}, Case{"then", false}, Case{"End", false},
                          Case{"Next", false}, Case{"Type", false}})
        EXPECT_EQ(IsCodeInArticle(c.word, {}, tokens), c.code) << c.word;
}

TEST_F(EnglishData, NounsOfACompoundAreKeptWhole) {
    OfflineSenseChooser chooser;
    struct Case {
        const char* sentence;
        const char* word;
        bool compound;
    };
    // Next to another noun, a name or an unknown word: a term. After a
    // hyphenated word ("real-world problems"), as after an adjective: not.
    for (const Case& c : {Case{"It runs in the Unix shell", "shell", true},
                          Case{"Connect it to a tty device", "device", true},
                          Case{"Use the calculator mode", "mode", true},
                          Case{"Read from standard input", "input", true},
                          Case{"The shell runs it", "shell", false},
                          Case{"Solve hard problems", "problems", false}}) {
        SentenceWords s{text::Split(c.sentence, " "), 0};
        while (s.index < s.words.size() && s.words[s.index] != c.word)
            ++s.index;
        ASSERT_LT(s.index, s.words.size()) << c.word;
        EXPECT_EQ(chooser.InCompound(s), c.compound) << c.sentence;
    }
    const SentenceWords comma = SentenceAround(
        {"Open", " ", "the", " ", "shell", ",", " ", "device", " ", "names", "."}, 4);
    EXPECT_FALSE(chooser.InCompound(comma)) << "a comma between the nouns";
    const SentenceWords hyphen = SentenceAround(
        {"Solve", " ", "real", "-", "world", " ", "problems", "."}, 6);
    ASSERT_EQ(hyphen.words.size(), 4u);
    EXPECT_FALSE(chooser.InCompound(hyphen)) << "real-world problems";
}

TEST(SetPhrasesAndLinkingVerbs, ReadFromTheWordsAround) {
    struct Case {
        const char* sentence;
        std::size_t index;
        bool setPhrase;
        bool afterLinkingVerb;
    };
    for (const Case& c : {Case{"it is at least as easy", 3, true, false},
                          Case{"it is at least as easy", 2, true, true},
                          Case{"the least of them", 1, false, false},
                          Case{"For example it works", 1, true, false},
                          Case{"an example of it", 1, false, false},
                          Case{"it is printed as part of the message", 4, true, false},
                          Case{"a part of the message", 1, false, false},
                          Case{"but need not be true", 1, true, false},
                          Case{"if you do need to iterate", 3, true, false},
                          Case{"you need a version", 1, false, false},
                          Case{"on the other hand it fails", 3, true, false},
                          Case{"the other hand was cold", 2, false, false},
                          Case{"the list is complete now", 3, false, true},
                          Case{"the list is quite complete", 4, false, true},
                          Case{"the list seems fully complete", 4, false, true},
                          Case{"a complete list", 1, false, false},
                          Case{"is complete", 0, false, false}}) {
        const SentenceWords s{text::Split(c.sentence, " "), c.index};
        EXPECT_EQ(InSetPhrase(s), c.setPhrase) << c.sentence << " @" << c.index;
        EXPECT_EQ(AfterLinkingVerb(s), c.afterLinkingVerb) << c.sentence << " @" << c.index;
    }
    // A verb and the preposition it governs ("rely on"); not a passive ("is used in").
    struct VerbCase {
        const char* sentence;
        std::size_t index;
        bool governs;
    };
    for (const VerbCase& c : {VerbCase{"do not rely on it", 2, true},
                              VerbCase{"errors result in messages", 1, true},
                              VerbCase{"it is used in scripts", 2, false},
                              VerbCase{"use the file", 0, false},
                              VerbCase{"they want to go", 1, false}})
        EXPECT_EQ(VerbBeforePreposition({text::Split(c.sentence, " "), c.index}), c.governs)
            << c.sentence;
    // A comma between the words breaks the phrase: "at, least".
    SentenceWords broken{{"look", "at", "least", "one"}, 2, {false, true, false, false}};
    EXPECT_FALSE(InSetPhrase(broken));
}

TEST_F(EnglishData, CorpusFrequencyAddsUpAllSenses) {
    // "group" was met 1345 times as a noun in its first sense alone; as a
    // verb only a few times. Words the lexicon does not list as a part of
    // speech give -1, listed words never met give 0.
    EXPECT_GT(Lexicon().Frequency("group", P::Noun), 1000);
    EXPECT_LT(Lexicon().Frequency("group", P::Verb), 50);
    EXPECT_GT(Lexicon().Frequency("group", P::Verb), 0);
    EXPECT_GT(Lexicon().Frequency("primary", P::Adjective), Lexicon().Frequency("primary", P::Noun))
        << "adjective satellites count as adjectives";
    EXPECT_EQ(Lexicon().Frequency("quickly", P::Noun), -1);
    EXPECT_EQ(Lexicon().Frequency("construing", P::Noun), -1);
    EXPECT_EQ(Lexicon().Frequency("countersign", P::Verb), 0);
}

}  // namespace
}  // namespace vm::synonyms
