#include "synonyms/pos_tagger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "common/text.h"

namespace vm::synonyms {

namespace {

using Set = std::unordered_set<std::string>;

const Set& Determiners() {
    static const Set s = {"the",   "a",     "an",    "this",    "these",   "those", "my",
                          "your",  "his",   "her",   "its",     "our",     "their", "some",
                          "any",   "no",    "every", "each",    "many",    "much",  "more",
                          "most",  "several", "few", "all",     "both",    "another", "other",
                          "such",  "whose", "either", "neither", "which", "what"};
    return s;
}
const Set& Subjects() {
    static const Set s = {"i", "you", "we", "they", "he", "she", "it", "who"};
    return s;
}
const Set& Objects() {
    static const Set s = {"me", "him", "her", "us", "them", "it", "you", "yourself", "itself"};
    return s;
}
const Set& Modals() {
    // "t" is what is left of "don't", "can't", "won't" once the apostrophe splits them.
    static const Set s = {"can",  "could", "will", "would", "shall", "should", "may",
                          "might", "must", "do",  "does",  "did",   "t",      "let"};
    return s;
}
const Set& Be() {
    static const Set s = {"is", "are", "was", "were", "be", "been", "being", "am", "become",
                          "becomes", "became", "seem", "seems", "remain", "remains", "get"};
    return s;
}
const Set& Have() {
    static const Set s = {"has", "have", "had", "having"};
    return s;
}
const Set& Prepositions() {
    static const Set s = {"of",     "in",      "on",     "at",      "by",     "for",    "with",
                          "from",   "into",    "about",  "over",    "under",  "between", "through",
                          "during", "without", "within", "upon",    "after",  "before", "against",
                          "among",  "around",  "across", "toward",  "towards", "via",   "per",
                          "onto",   "beyond",  "behind", "below",   "above",  "near",   "since",
                          "until",  "like",    "than",   "throughout", "along", "inside", "outside"};
    return s;
}
const Set& Conjunctions() {
    static const Set s = {"and", "or", "but", "nor", "so", "yet", "because", "if", "while",
                          "although", "though", "when", "where", "whether", "then", "as",
                          "that", "unless", "whereas", "once", "how", "why"};
    return s;
}
const Set& OtherFunctionWords() {
    static const Set s = {"not",  "very",  "too",  "also",  "just",  "only",  "there", "here",
                          "then", "thus",  "mine", "yours", "ours",  "theirs", "myself",
                          "himself", "herself", "themselves", "ourselves", "one", "ones",
                          "s",    "d",     "ll",   "re",    "ve",    "m",     "don",   "doesn",
                          "didn", "isn",   "aren", "wasn",  "weren", "won",   "wouldn", "shouldn",
                          "couldn", "hasn", "haven", "hadn", "can", "cannot",
                          // Ordinals count like determiners: "the eldest user" is no
                          // other way to say "the first user".
                          "first", "second", "third", "last", "next",
                          // The particles of phrasal verbs: "shy away", "give up",
                          // "carry out" mean nothing with "forth" or "upward".
                          "away", "back", "forth", "off", "out", "up", "down", "aside",
                          "apart",
                          // Indefinite pronouns: "naught" for "nothing" reads archaic.
                          "nothing", "something", "anything", "everything", "nobody",
                          "somebody", "anybody", "everybody", "someone", "anyone",
                          "everyone", "none"};
    return s;
}

bool In(const Set& s, const std::string& w) {
    return s.count(w) != 0;
}

bool EndsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool IsSentenceEnd(const std::string& token) {
    return token == "." || token == "!" || token == "?" || token == "\n" || token == ":" ||
           token == ";";
}

bool IsWordToken(const std::string& token) {
    if (token.empty()) return false;
    const unsigned char c = static_cast<unsigned char>(token[0]);
    if (token == "\u2014" || token == "\u2013" || token == "\u201c" || token == "\u201d")
        return false;
    return c >= 0x80 || std::isalnum(c);
}

// Punctuation that ends a phrase inside a sentence.
bool IsPause(const std::string& token) {
    for (const char* p : {",", "(", ")", "[", "]", "\"", "\u2014", "\u2013", "\u201c", "\u201d"})
        if (token == p) return true;
    return false;
}

constexpr std::array<PartOfSpeech, 4> kKinds = {PartOfSpeech::Noun, PartOfSpeech::Verb,
                                                 PartOfSpeech::Adjective, PartOfSpeech::Adverb};

}  // namespace

bool IsFunctionWord(const std::string& w) {
    return In(Determiners(), w) || In(Subjects(), w) || In(Objects(), w) || In(Modals(), w) ||
           In(Be(), w) || In(Have(), w) || In(Prepositions(), w) || In(Conjunctions(), w) ||
           In(OtherFunctionWords(), w);
}

SentenceWords SentenceAround(const std::vector<std::string>& tokens, std::size_t tokenIndex) {
    SentenceWords out;
    if (tokenIndex >= tokens.size()) return out;
    std::size_t start = tokenIndex;
    while (start > 0 && !IsSentenceEnd(tokens[start - 1]))
        --start;
    std::size_t end = tokenIndex;
    while (end < tokens.size() && !IsSentenceEnd(tokens[end]))
        ++end;
    for (std::size_t i = start; i < end; ++i) {
        if (!IsWordToken(tokens[i])) {
            if (IsPause(tokens[i]) && !out.pauseAfter.empty()) out.pauseAfter.back() = true;
            if (tokens[i] == "-" && !out.hyphenAfter.empty() && i > start && IsWordToken(tokens[i - 1]) &&
                i + 1 < end && IsWordToken(tokens[i + 1]))
                out.hyphenAfter.back() = true;
            continue;
        }
        if (i == tokenIndex) out.index = out.words.size();
        out.words.push_back(tokens[i]);
        out.pauseAfter.push_back(false);
        out.hyphenAfter.push_back(false);
    }
    return out;
}

bool VerbBeforePreposition(const SentenceWords& s) {
    if (s.index + 1 >= s.words.size() || (s.index < s.pauseAfter.size() && s.pauseAfter[s.index]))
        return false;
    static const Set governed = {"on", "upon", "with", "about", "for", "from", "into", "in", "at", "of"};
    return In(governed, text::ToLower(s.words[s.index + 1])) && !AfterLinkingVerb(s);
}

bool AfterLinkingVerb(const SentenceWords& s) {
    if (s.index == 0 || s.index > s.words.size()) return false;
    std::size_t at = s.index - 1;
    auto pauseAt = [&](std::size_t i) { return i < s.pauseAfter.size() && s.pauseAfter[i]; };
    if (pauseAt(at)) return false;
    std::string prev = text::ToLower(s.words[at]);
    static const Set degree = {"very", "so", "too", "quite", "rather", "more", "most", "less",
                               "least", "fairly", "really", "pretty", "not", "still", "always",
                               "never", "often", "usually", "also"};
    if ((In(degree, prev) || (EndsWith(prev, "ly") && prev.size() > 4)) && at > 0 && !pauseAt(at - 1))
        prev = text::ToLower(s.words[--at]);
    static const Set linking = {"look", "looks", "looked", "feel", "feels", "felt", "stay",
                                "stays", "stayed", "remained", "seemed", "becomes", "being"};
    return In(Be(), prev) || In(linking, prev);
}

bool InSetPhrase(const SentenceWords& s) {
    static const std::vector<std::vector<std::string>> phrases = [] {
        std::vector<std::vector<std::string>> out;
        for (const char* phrase :
             {"at least", "at most", "at last", "at all", "at first", "at once", "at times",
              "at hand", "at large", "at best", "at worst", "at present", "of course", "in fact",
              "in order", "in general", "in particular", "in short", "in turn", "in addition",
              "in case", "in time", "in place", "in advance", "in common", "in part",
              "in practice", "in effect", "in detail", "in brief", "in question", "in mind",
              "by far", "by default", "by hand", "by chance", "by means", "by way", "for example",
              "for instance", "for good", "for now", "after all", "as well", "so far", "on purpose",
              "on hand", "on the other hand", "on the one hand", "at the same time",
              "as long as", "no longer", "rather than", "more or less",
              "take place", "takes place", "took place", "taken place", "make sure",
              "makes sure", "made sure", "kind of", "sort of", "a lot", "lots of",
              "the following", "as follows", "as part of", "take part", "takes part", "took part",
              // "need not be", "need to iterate": "need" as a helping verb
              // ("require to iterate" is no English).
              "need not", "needs not", "need to", "needs to", "needed to"})
            out.push_back(text::Split(phrase, " "));
        return out;
    }();
    if (s.index >= s.words.size()) return false;
    for (const auto& phrase : phrases)
        for (std::size_t k = 0; k < phrase.size(); ++k) {
            // The phrase with this word as its k-th word, all within one phrase of the sentence.
            if (s.index < k || s.index - k + phrase.size() > s.words.size()) continue;
            const std::size_t start = s.index - k;
            bool match = true;
            for (std::size_t j = 0; match && j < phrase.size(); ++j)
                match = text::ToLower(s.words[start + j]) == phrase[j] &&
                        (j + 1 == phrase.size() || start + j >= s.pauseAfter.size() ||
                         !s.pauseAfter[start + j]);
            if (match) return true;
        }
    return false;
}

bool LooksLikeName(const SentenceWords& s, bool capitalisedNouns) {
    if (s.index >= s.words.size()) return false;
    const std::string& w = s.words[s.index];
    const std::string lower = text::ToLower(w);
    if (lower == w) return false;
    if (text::Length(w) > 1 && text::ToUpper(w) == w) return true;  // all capitals
    return s.index > 0 && !capitalisedNouns;
}

bool IsNameInArticle(const std::string& word, const std::vector<std::string>& title,
                     const std::vector<std::string>& contents, bool capitalisedNouns) {
    bool inContents = false;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (!text::EqualsNoCase(contents[i], word)) continue;
        inContents = true;
        if (LooksLikeName(SentenceAround(contents, i), capitalisedNouns)) return true;
    }
    if (inContents) return false;
    // A title is often written with every word in capitals: only words the
    // contents do not use are judged by their place in it.
    for (std::size_t i = 0; i < title.size(); ++i)
        if (text::EqualsNoCase(title[i], word) &&
            LooksLikeName(SentenceAround(title, i), capitalisedNouns))
            return true;
    return false;
}

namespace {

// True when pred(tokens, i) holds at one of word's places (any case) in title or contents.
template <typename Pred>
bool AtAnyPlace(const std::string& word, const std::vector<std::string>& title,
                const std::vector<std::string>& contents, Pred pred) {
    for (const auto* tokens : {&title, &contents})
        for (std::size_t i = 0; i < tokens->size(); ++i)
            if (text::EqualsNoCase((*tokens)[i], word) && pred(*tokens, i)) return true;
    return false;
}

// "exit" of "exit()", "path" of "sys.path", a word beside an underscore.
bool WrittenAsCode(const std::vector<std::string>& tokens, std::size_t i) {
    const std::string next = i + 1 < tokens.size() ? tokens[i + 1] : std::string();
    const std::string prev = i > 0 ? tokens[i - 1] : std::string();
    const bool joinedAfter = i + 2 < tokens.size() && IsWordToken(tokens[i + 2]);
    const bool joinedBefore = i >= 2 && IsWordToken(tokens[i - 2]);
    return next == "(" || next == "_" || prev == "_" || (next == "." && joinedAfter) ||
           (prev == "." && joinedBefore);
}

bool InHyphenatedWord(const std::vector<std::string>& tokens, std::size_t i) {
    return (i >= 2 && tokens[i - 1] == "-" && IsWordToken(tokens[i - 2])) ||
           (i + 2 < tokens.size() && tokens[i + 1] == "-" && IsWordToken(tokens[i + 2]));
}

}  // namespace

bool IsHyphenPartInArticle(const std::string& word, const std::vector<std::string>& title,
                           const std::vector<std::string>& contents) {
    return AtAnyPlace(word, title, contents, InHyphenatedWord);
}

bool IsCodeInArticle(const std::string& word, const std::vector<std::string>& title,
                     const std::vector<std::string>& contents) {
    return AtAnyPlace(word, title, contents, WrittenAsCode);
}

PartOfSpeech PartOfSpeechTagger::Tag(const SentenceWords& s) {
    if (s.index >= s.words.size()) return PartOfSpeech::Unknown;
    const std::string w = text::ToLower(s.words[s.index]);
    if (IsFunctionWord(w)) return PartOfSpeech::Unknown;
    const std::string prev = s.index > 0 ? text::ToLower(s.words[s.index - 1]) : std::string();
    // After a comma or bracket the next word starts another phrase and says
    // nothing about this one.
    const bool pause = s.index < s.pauseAfter.size() && s.pauseAfter[s.index];
    const std::string next = s.index + 1 < s.words.size() && !pause
                                 ? text::ToLower(s.words[s.index + 1])
                                 : std::string();
    const std::string prev2 = s.index > 1 ? text::ToLower(s.words[s.index - 2]) : std::string();
    auto canBe = [&](const std::string& word, PartOfSpeech p) {
        return !word.empty() && !IsFunctionWord(word) && !lexicon_.Readings(word, p).empty();
    };
    const bool nextNounish = canBe(next, PartOfSpeech::Noun);
    const bool nextVerbish = canBe(next, PartOfSpeech::Verb);
    // A word read mostly as an adjective ("heavy", met far more often so than
    // as a noun or verb) before this one.
    auto mostlyAdjective = [&](const std::string& word) {
        if (!canBe(word, PartOfSpeech::Adjective)) return false;
        const int adjective = lexicon_.Frequency(word, PartOfSpeech::Adjective);
        for (const PartOfSpeech other : {PartOfSpeech::Noun, PartOfSpeech::Verb})
            for (const auto& r : lexicon_.Readings(word, other))
                if (lexicon_.Frequency(r.lemma, other) >= adjective) return false;
        return true;
    };
    const bool prevOnlyAdjective = canBe(prev, PartOfSpeech::Adjective) &&
                                   !canBe(prev, PartOfSpeech::Noun) &&
                                   !canBe(prev, PartOfSpeech::Verb);
    const bool prevMostlyAdjective = !prevOnlyAdjective && mostlyAdjective(prev);
    auto knownNowhere = [&](const std::string& word) {
        for (const PartOfSpeech p : kKinds)
            if (!lexicon_.Readings(word, p).empty()) return false;
        return true;
    };
    // "a whole new language": an adjective that cannot be a noun follows.
    const bool nextOnlyAdjective = canBe(next, PartOfSpeech::Adjective) &&
                                   !canBe(next, PartOfSpeech::Noun) &&
                                   !canBe(next, PartOfSpeech::Verb);
    // A verb follows ("can still get", "we often use"), auxiliaries included.
    auto frequencyAs = [&](const std::string& word, PartOfSpeech p) {
        int most = -1;
        for (const auto& r : lexicon_.Readings(word, p))
            most = std::max(most, lexicon_.Frequency(r.lemma, p));
        return most;
    };
    // A word read mostly as a verb before this one ("need", "want"), not a function word.
    const bool prevMostlyVerb = canBe(prev, PartOfSpeech::Verb) && !In(Prepositions(), prev) &&
                                frequencyAs(prev, PartOfSpeech::Verb) > 2 * std::max(
                                    {frequencyAs(prev, PartOfSpeech::Noun),
                                     frequencyAs(prev, PartOfSpeech::Adjective), 0});
    const bool nextVerb = (canBe(next, PartOfSpeech::Verb) &&
                           frequencyAs(next, PartOfSpeech::Verb) >= frequencyAs(next, PartOfSpeech::Noun)) ||
                          In(Be(), next) || In(Have(), next);
    PartOfSpeech best = PartOfSpeech::Unknown;
    double bestScore = -1e9;
    bool bestBaseVerbOnly = false;  // the best reading is a verb that can only be a plain verb here
    for (const PartOfSpeech p : kKinds) {
        const std::vector<WordReading> readings = lexicon_.Readings(w, p);
        if (readings.empty()) continue;
        int tagged = 0;
        bool base = false, past = false, gerund = false, third = false;
        for (const auto& r : readings) {
            tagged = std::max(tagged, lexicon_.Frequency(r.lemma, p));
            base |= r.form == WordForm::Base;
            past |= r.form == WordForm::Past;
            gerund |= r.form == WordForm::Gerund;
            third |= r.form == WordForm::ThirdPerson;
        }
        // What the corpus saw most often, damped so that the context can overrule it.
        double score = 0.4 * std::log2(2.0 + tagged);
        const bool noun = p == PartOfSpeech::Noun, verb = p == PartOfSpeech::Verb;
        const bool adj = p == PartOfSpeech::Adjective, adv = p == PartOfSpeech::Adverb;
        if (adv && EndsWith(w, "ly")) score += 3;
        if (prev.empty() || In(Determiners(), prev) || prev == "s") {
            // After an article or possessive: a noun, or an adjective before its noun.
            if (!prev.empty()) {
                // "the manual helps": a next word that may be a verb leaves the noun likely.
                if (noun) score += !nextNounish ? 3.0 : nextVerbish ? 2.0 : 1.0;
                if (adj) score += !nextNounish ? 1.0 : nextVerbish ? 1.5 : 3.0;
                if (verb) score -= (gerund || past) ? 1.0 : 3.0;
                if (adv) score -= 2;
            } else if (In(Determiners(), next) || In(Objects(), next)) {
                if (verb && base) score += 1.5;  // an imperative at the start
            }
        }
        if (prev == "to") {
            if (verb && base) score += 3;
            if (noun) score -= 0.5;
        }
        if (In(Modals(), prev)) {
            if (verb && base) score += 3;
            if (noun || adj) score -= 1;
        }
        if (In(Subjects(), prev)) {
            if (verb && (base || past || third)) score += 3;
            if (noun) score -= 2;
        }
        if (In(Be(), prev)) {
            if (adj) score += 2;
            if (verb && (past || gerund)) score += 2.5;
            if (verb && !(past || gerund)) score -= 2;
            if (adv) score += 1;
            if (noun) score -= 1;
        }
        // "which gives", "that makes": after a relative pronoun a verb's
        // -s or past form is the verb of the clause ("which files" stays a noun).
        if ((prev == "which" || prev == "that" || prev == "who") && verb && (third || past) && !base)
            score += 4;
        if (In(Have(), prev)) {
            if (verb && past) score += 3;
            if (noun && !past) score += 1;
        }
        if (In(Prepositions(), prev)) {
            if (noun) score += 2;
            if (adj && nextNounish) score += 1.5;
            if (verb) score += gerund ? 2.0 : -2.0;
        }
        if (prevOnlyAdjective && noun) score += 1.5;
        // "the login prompt": after an article and a word the lexicon does not
        // know (a name or a technical word, used as a modifier) comes the noun.
        if (In(Determiners(), prev2) && !prev.empty() && !IsFunctionWord(prev) && knownNowhere(prev)) {
            if (noun) score += 2;
            if (verb && base && !third && !past && !gerund) score -= 2;
        }
        // "heavy reading": after an adjective an -ing form is a noun.
        if (prevMostlyAdjective && noun) score += gerund || readings.front().form == WordForm::Base ? 1.5 : 0.5;
        if (nextOnlyAdjective && In(Determiners(), prev)) {
            if (adj || adv) score += 2;
            if (noun) score -= 1.5;
        }
        // "need fancy output": between a verb and a noun stands an adjective,
        // not a second verb.
        if (prevMostlyVerb && nextNounish && !In(Determiners(), next)) {
            if (adj) score += 2;
            if (verb && base) score -= 1.5;
        }
        // Between an auxiliary or a subject and its verb stands an adverb.
        if (adv && nextVerb && (In(Modals(), prev) || In(Subjects(), prev) || In(Be(), prev)))
            score += 4;
        if (!prev.empty() && EndsWith(prev, "ly") && (verb || adj)) score += 1;
        if (In(Determiners(), next) || In(Objects(), next)) {
            if (verb) score += 2;
            if (adj) score -= 1;
        }
        // "get even a first draft": before an article, an adverb rather than an adjective.
        if (adv && In(Determiners(), next) && !prev.empty() && !In(Determiners(), prev)) score += 2;
        if (next == "of" && noun) score += 2;
        // A word standing alone (a one-word title or heading) names something.
        if (s.words.size() == 1 && noun) score += 3;
        if ((In(Modals(), next) || In(Be(), next) || In(Have(), next)) && noun) score += 1.5;
        if (score > bestScore) {
            bestScore = score;
            best = p;
            bestBaseVerbOnly = verb && base && !past && !gerund && !third;
        }
    }
    // A plain verb right after a preposition ("available for download") is a
    // noun the word list does not know as one: no part of speech to go by.
    if (best == PartOfSpeech::Verb && bestBaseVerbOnly && In(Prepositions(), prev))
        return PartOfSpeech::Unknown;
    return best;
}

}  // namespace vm::synonyms
