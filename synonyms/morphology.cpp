#include "synonyms/morphology.h"

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>

#include "common/text.h"
#include "synonyms/dictionary_encoding.h"

namespace vm::synonyms {

PartOfSpeech PartOfSpeechFromMark(std::string_view mark) {
    if (mark == "noun") return PartOfSpeech::Noun;
    if (mark == "verb") return PartOfSpeech::Verb;
    if (mark == "adj") return PartOfSpeech::Adjective;
    if (mark == "adv") return PartOfSpeech::Adverb;
    return PartOfSpeech::Unknown;
}

std::string_view PartOfSpeechMark(PartOfSpeech pos) {
    switch (pos) {
        case PartOfSpeech::Noun: return "noun";
        case PartOfSpeech::Verb: return "verb";
        case PartOfSpeech::Adjective: return "adj";
        case PartOfSpeech::Adverb: return "adv";
        default: return "";
    }
}

namespace {

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

int Slot(PartOfSpeech pos) {
    switch (pos) {
        case PartOfSpeech::Noun: return 0;
        case PartOfSpeech::Verb: return 1;
        case PartOfSpeech::Adjective: return 2;
        case PartOfSpeech::Adverb: return 3;
        default: return -1;
    }
}

constexpr std::array<const char*, 4> kFileNames = {"noun", "verb", "adj", "adv"};

// The form an irregular word has, judged by its ending.
WordForm IrregularForm(std::string_view form, PartOfSpeech pos) {
    switch (pos) {
        case PartOfSpeech::Noun: return WordForm::Plural;
        case PartOfSpeech::Verb:
            if (EndsWith(form, "ing")) return WordForm::Gerund;
            if (EndsWith(form, "s")) return WordForm::ThirdPerson;
            return WordForm::Past;
        case PartOfSpeech::Adjective:
        case PartOfSpeech::Adverb:
            if (EndsWith(form, "est")) return WordForm::Superlative;
            if (EndsWith(form, "er")) return WordForm::Comparative;
            return WordForm::Base;
        default: return WordForm::Base;
    }
}

// The regular endings of each part of speech: what to cut, what to put
// back, and the form this makes (WordNet's detachment rules).
struct Detachment {
    const char* ending;
    const char* replacement;
    WordForm form;
};
constexpr Detachment kNounRules[] = {
    {"s", "", WordForm::Plural},     {"ses", "s", WordForm::Plural},  {"xes", "x", WordForm::Plural},
    {"zes", "z", WordForm::Plural},  {"ches", "ch", WordForm::Plural}, {"shes", "sh", WordForm::Plural},
    {"men", "man", WordForm::Plural}, {"ies", "y", WordForm::Plural}};
constexpr Detachment kVerbRules[] = {
    {"s", "", WordForm::ThirdPerson}, {"ies", "y", WordForm::ThirdPerson},
    {"es", "e", WordForm::ThirdPerson}, {"es", "", WordForm::ThirdPerson},
    {"ed", "e", WordForm::Past},     {"ed", "", WordForm::Past},
    {"ing", "e", WordForm::Gerund},  {"ing", "", WordForm::Gerund}};
constexpr Detachment kAdjectiveRules[] = {{"er", "", WordForm::Comparative},
                                          {"est", "", WordForm::Superlative},
                                          {"er", "e", WordForm::Comparative},
                                          {"est", "e", WordForm::Superlative}};

}  // namespace

// One synset of a data file: its words and its links to synsets of the same file.
struct Synset {
    std::vector<std::string> words;  // lower case, "_" between the words of a phrase
    std::vector<bool> attributiveOnly;  // per word: marked "(a)", it stands only before a noun
    bool satellite = false;  // an adjective satellite, whose meaning leans on a head adjective
    std::vector<std::pair<std::string, std::uint32_t>> links;  // pointer symbol, offset
};

struct WordNetLexicon::Impl {
    // What the lexicon knows of a lemma as one part of speech.
    struct Lemma {
        int taggedSenses = 0;  // how many of its senses were met in the sense-tagged corpus
        int corpus = 0;        // how often it was met, all senses together (cntlist.rev)
        std::uint32_t first = 0;   // its first sense in `offsets` and `senseCounts`
        std::uint32_t senses = 0;  // its number of senses
    };
    // Every lemma per part of speech ("_" between the words of a phrase).
    std::array<std::unordered_map<std::string, Lemma>, 4> lemmas;
    // The synsets of the lemmas in sense order (offsets in the data file) and
    // how often each sense was met, side by side.
    std::array<std::vector<std::uint32_t>, 4> offsets;
    std::array<std::vector<int>, 4> senseCounts;
    // The data files, opened on first use, and the synsets read from them.
    std::array<std::ifstream, 4> data;
    std::array<std::unordered_map<std::uint32_t, Synset>, 4> synsets;
    std::string folder;

    const Synset& SynsetAt(int p, std::uint32_t offset);
    const Lemma* Find(int p, const std::string& lemma) const {
        const auto it = lemmas[p].find(lemma);
        return it == lemmas[p].end() ? nullptr : &it->second;
    }
    // Irregular form -> base words, and base word -> irregular forms, per part of speech.
    std::array<std::unordered_map<std::string, std::vector<std::string>>, 4> toBase;
    std::array<std::unordered_map<std::string, std::vector<std::string>>, 4> toForms;
    bool haveFrequencies = false;  // cntlist.rev was read
    // Corpus count of an adjective in its senses similar to a head adjective,
    // by "lemma head".
    std::unordered_map<std::string, int> nearHead;
};

WordNetLexicon::WordNetLexicon(std::string folder) : folder_(std::move(folder)) {}
WordNetLexicon::~WordNetLexicon() = default;

bool WordNetLexicon::Open() {
    if (tried_) return impl_ != nullptr;
    tried_ = true;
    auto impl = std::make_unique<Impl>();
    for (int p = 0; p < 4; ++p) {
        const std::string index = folder_ + "/index." + kFileNames[p];
        std::ifstream in(index);
        if (!in) {
            error_ = "the word list " + index + " cannot be opened";
            return false;
        }
        // "group n 3 4 @ ~ + ; 3 3 07974025 ...": lemma, part of speech, synset
        // count, pointer count and symbols, sense count, tagged sense count,
        // then one synset offset per sense.
        impl->lemmas[p].reserve(p == 0 ? 120000 : 30000);
        std::string line;
        std::vector<std::string_view> parts;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == ' ') continue;  // the licence text
            parts.clear();
            std::string_view rest(line);
            while (!rest.empty()) {
                const std::size_t space = rest.find(' ');
                if (space != 0) parts.push_back(rest.substr(0, space));
                if (space == std::string_view::npos) break;
                rest.remove_prefix(space + 1);
            }
            if (parts.size() < 4) continue;
            const auto number = [](std::string_view f) {
                return static_cast<std::uint32_t>(std::strtoul(std::string(f).c_str(), nullptr, 10));
            };
            const std::size_t pointers = number(parts[3]);
            if (parts.size() < 6 + pointers) continue;
            Impl::Lemma lemma;
            lemma.senses = number(parts[4 + pointers]);
            lemma.taggedSenses = static_cast<int>(number(parts[5 + pointers]));
            lemma.first = static_cast<std::uint32_t>(impl->offsets[p].size());
            lemma.senses = static_cast<std::uint32_t>(
                std::min<std::size_t>(lemma.senses, parts.size() - 6 - pointers));
            for (std::uint32_t k = 0; k < lemma.senses; ++k)
                impl->offsets[p].push_back(number(parts[6 + pointers + k]));
            impl->lemmas[p].emplace(std::string(parts[0]), lemma);
        }
        impl->senseCounts[p].assign(impl->offsets[p].size(), 0);
        std::ifstream exc(folder_ + "/" + kFileNames[p] + ".exc");
        while (std::getline(exc, line)) {
            std::istringstream fields(line);
            std::string form, base;
            fields >> form;
            while (fields >> base) {
                impl->toBase[p][form].push_back(base);
                impl->toForms[p][base].push_back(form);
            }
        }
    }
    // "group%1:03:00:: 1 1345": the sense key (lemma, then the synset type:
    // 1 noun, 2 verb, 3 adjective, 4 adverb, 5 adjective satellite), the
    // sense number and how often the sense was met.
    std::ifstream counts(folder_ + "/cntlist.rev");
    std::string line;
    while (std::getline(counts, line)) {
        const std::size_t percent = line.find('%');
        if (percent == std::string::npos || percent + 1 >= line.size()) continue;
        const char type = line[percent + 1];
        const int p = type == '1' ? 0 : type == '2' ? 1 : type == '3' || type == '5' ? 2 : type == '4' ? 3 : -1;
        const std::size_t lastSpace = line.rfind(' ');
        if (p < 0 || lastSpace == std::string::npos) continue;
        const int count = std::max(std::atoi(line.c_str() + lastSpace + 1), 0);
        // The sense number stands between the key and the count.
        const std::size_t keyEnd = line.find(' ', percent);
        const auto it = impl->lemmas[p].find(text::ToLower(line.substr(0, percent)));
        if (it != impl->lemmas[p].end()) {
            it->second.corpus += count;
            const int sense = keyEnd != std::string::npos && keyEnd < lastSpace
                                  ? std::atoi(line.c_str() + keyEnd + 1)
                                  : 0;
            if (sense >= 1 && static_cast<std::uint32_t>(sense) <= it->second.senses)
                impl->senseCounts[p][it->second.first + static_cast<std::uint32_t>(sense) - 1] += count;
        }
        impl->haveFrequencies = true;
        // "huge%5:00:01:large:00 1 23": a satellite names its head in the key's fourth field.
        if (type == '5') {
            const std::vector<std::string> fields =
                text::Split(line.substr(percent + 1, line.find(' ', percent) - percent - 1), ":");
            // A head may carry a position mark: "elementary(a)".
            const std::string head = fields.size() >= 4 ? fields[3].substr(0, fields[3].find('(')) : "";
            if (!head.empty())
                impl->nearHead[text::ToLower(line.substr(0, percent)) + " " + text::ToLower(head)] +=
                    count;
        }
    }
    impl->folder = folder_;
    impl_ = std::move(impl);
    return true;
}

const Synset& WordNetLexicon::Impl::SynsetAt(int p, std::uint32_t offset) {
    auto [it, added] = synsets[p].try_emplace(offset);
    if (!added) return it->second;
    // "00949134 04 n 02 application 0 practical_application 0 003 @ 00947128 n 0000 ... | gloss":
    // the word count is hexadecimal, each word has a lexical id after it, each
    // pointer is symbol, offset, part of speech and source/target.
    if (!data[p].is_open()) data[p].open(folder + "/data." + kFileNames[p]);
    data[p].clear();
    data[p].seekg(offset);
    std::string line;
    if (!data[p] || !std::getline(data[p], line)) return it->second;
    std::istringstream fields(line.substr(0, line.find(" | ")));
    std::string skip, count;
    std::string type;
    fields >> skip >> skip >> type >> count;
    it->second.satellite = type == "s";
    const int words = static_cast<int>(std::strtol(count.c_str(), nullptr, 16));
    for (int k = 0; k < words && fields; ++k) {
        std::string word;
        fields >> word >> skip;
        // "sheer(a)": a position mark, "(a)" before a noun only, "(p)" after a verb only.
        const std::size_t mark = word.find('(');
        const bool attributive = mark != std::string::npos && word.compare(mark, 3, "(a)") == 0;
        word = word.substr(0, mark);
        if (word.empty()) continue;
        it->second.words.push_back(text::ToLower(word));
        it->second.attributiveOnly.push_back(attributive);
    }
    int pointers = 0;
    fields >> pointers;
    const char own = "nvar"[p];
    for (int k = 0; k < pointers && fields; ++k) {
        std::string symbol, target, pos;
        fields >> symbol >> target >> pos >> skip;
        const char q = pos.empty() ? '?' : pos[0] == 's' ? 'a' : pos[0];
        if (q == own)
            it->second.links.emplace_back(symbol, static_cast<std::uint32_t>(
                                                      std::strtoul(target.c_str(), nullptr, 10)));
    }
    return it->second;
}

std::optional<SharedMeaning> WordNetLexicon::Shared(std::string_view lemma,
                                                    std::string_view alternative,
                                                    PartOfSpeech pos) {
    const int p = Slot(pos);
    if (p < 0 || !Open()) return std::nullopt;
    const auto key = [](std::string_view w) { return text::ReplaceAll(text::ToLower(w), " ", "_"); };
    const std::string a = key(lemma), b = key(alternative);
    const Impl::Lemma* la = impl_->Find(p, a);
    const Impl::Lemma* lb = impl_->Find(p, b);
    if (!la || !lb) return std::nullopt;
    // The synsets of each lemma in sense order, and how often its i-th sense was met.
    const std::span<const std::uint32_t> sa(impl_->offsets[p].data() + la->first, la->senses);
    const std::span<const std::uint32_t> sb(impl_->offsets[p].data() + lb->first, lb->senses);
    const auto count = [&](const Impl::Lemma& l, std::size_t sense) {
        return impl_->senseCounts[p][l.first + sense];
    };
    SharedMeaning m;
    m.wordSenses = static_cast<int>(sa.size());
    m.altSenses = static_cast<int>(sb.size());
    // Links of two strengths: the same synset or a wider one, and a similar
    // or see-also adjective. The closer links decide when there are any, so
    // that a loose similarity between other senses does not count for them.
    std::array<std::vector<bool>, 2> linkedA, linkedB;
    for (int k = 0; k < 2; ++k) {
        linkedA[k].assign(sa.size(), false);
        linkedB[k].assign(sb.size(), false);
    }
    bool onlyToHead = true;  // every similar link runs from a satellite to its head
    bool onlyToSatellite = true;  // every similar link runs from a head to a satellite
    for (std::size_t i = 0; i < sa.size(); ++i) {
        const Synset& from = impl_->SynsetAt(p, sa[i]);
        for (std::size_t j = 0; j < sb.size(); ++j) {
            const std::uint32_t target = sb[j];
            bool closer = target == sa[i], near = false;
            for (const auto& [symbol, offset] : from.links) {
                if (offset != target) continue;
                closer |= symbol == "@" || symbol == "@i";
                if (symbol == "&" || symbol == "^") {
                    near = true;
                    const bool toSatellite = impl_->SynsetAt(p, target).satellite;
                    if (!(symbol == "&" && from.satellite && !toSatellite)) onlyToHead = false;
                    if (!(symbol == "&" && !from.satellite && toSatellite)) onlyToSatellite = false;
                }
            }
            for (int k = 0; k < 2; ++k)
                if (k == 0 ? closer : near) linkedA[k][i] = linkedB[k][j] = true;
        }
    }
    const auto any = [](const std::vector<bool>& v) {
        return std::find(v.begin(), v.end(), true) != v.end();
    };
    const int k = any(linkedA[0]) ? 0 : any(linkedA[1]) ? 1 : -1;
    if (k < 0) return std::nullopt;
    m.onlySimilar = k == 1;
    m.towardHead = k == 1 && onlyToHead;
    m.towardSatellite = k == 1 && onlyToSatellite;
    m.attributiveOnly = true;
    for (std::size_t i = 0; i < sa.size(); ++i) {
        const int c = count(*la, i);
        m.wordTotal += c;
        if (linkedA[k][i]) m.wordCount += c;
    }
    for (std::size_t j = 0; j < sb.size(); ++j) {
        const int c = count(*lb, j);
        m.altTotal += c;
        if (!linkedB[k][j]) continue;
        m.altCount += c;
        // "sheer(a)": the word stands only before its noun in this synset.
        const Synset& synset = impl_->SynsetAt(p, sb[j]);
        const auto at = std::find(synset.words.begin(), synset.words.end(), b);
        if (at == synset.words.end() ||
            !synset.attributiveOnly[static_cast<std::size_t>(at - synset.words.begin())])
            m.attributiveOnly = false;
    }
    return m;
}

std::vector<WordReading> WordNetLexicon::Readings(std::string_view word, PartOfSpeech pos) {
    std::vector<WordReading> out;
    const int p = Slot(pos);
    if (p < 0 || !Open()) return out;
    const std::string w = text::ToLower(word);
    auto add = [&](const std::string& lemma, WordForm form) {
        for (const auto& r : out)
            if (r.lemma == lemma && r.form == form) return;
        out.push_back({lemma, form});
    };
    if (impl_->Find(p, w)) add(w, WordForm::Base);
    if (const auto it = impl_->toBase[p].find(w); it != impl_->toBase[p].end())
        for (const auto& base : it->second)
            if (base != w) add(base, IrregularForm(w, pos));
    auto detach = [&](const auto& rules) {
        for (const Detachment& d : rules) {
            if (!EndsWith(w, d.ending) || w.size() <= std::string_view(d.ending).size()) continue;
            std::string base = w.substr(0, w.size() - std::string_view(d.ending).size()) + d.replacement;
            if (impl_->Find(p, base)) add(base, d.form);
        }
    };
    if (pos == PartOfSpeech::Noun) detach(kNounRules);
    if (pos == PartOfSpeech::Verb) detach(kVerbRules);
    if (pos == PartOfSpeech::Adjective) detach(kAdjectiveRules);
    return out;
}

int WordNetLexicon::TaggedCount(std::string_view lemma, PartOfSpeech pos) {
    const int p = Slot(pos);
    if (p < 0 || !Open()) return -1;
    const Impl::Lemma* l = impl_->Find(p, text::ReplaceAll(text::ToLower(lemma), " ", "_"));
    return l ? l->taggedSenses : -1;
}

int WordNetLexicon::FrequencyNear(std::string_view lemma, std::string_view head) {
    if (!Open()) return 0;
    const auto key = [](std::string_view w) { return text::ReplaceAll(text::ToLower(w), " ", "_"); };
    const auto it = impl_->nearHead.find(key(lemma) + " " + key(head));
    return it == impl_->nearHead.end() ? 0 : it->second;
}

int WordNetLexicon::Frequency(std::string_view lemma, PartOfSpeech pos) {
    const int p = Slot(pos);
    if (p < 0 || !Open()) return -1;
    const Impl::Lemma* l = impl_->Find(p, text::ReplaceAll(text::ToLower(lemma), " ", "_"));
    if (!l) return -1;
    return impl_->haveFrequencies ? l->corpus : l->taggedSenses;
}

std::vector<std::string> WordNetLexicon::IrregularForms(std::string_view lemma, PartOfSpeech pos) {
    const int p = Slot(pos);
    if (p < 0 || !Open()) return {};
    const auto it = impl_->toForms[p].find(text::ToLower(lemma));
    return it == impl_->toForms[p].end() ? std::vector<std::string>{} : it->second;
}

struct WordFormMaker::Impl {
    std::unique_ptr<Hunspell> speller;
    DictionaryEncoding encoding;  // the dictionary's encoding (its affix file's SET line)

    // The dictionary's calls in program text (UTF-8).
    bool Spell(std::string_view word) const {
        const auto w = encoding.ToDictionary(word);
        return w && speller->spell(*w);
    }
    std::vector<std::string> Back(const std::vector<std::string>& list) const {
        std::vector<std::string> out;
        for (const auto& s : list)
            out.push_back(encoding.FromDictionary(s));
        return out;
    }
    std::vector<std::string> Analyze(std::string_view word) const {
        const auto w = encoding.ToDictionary(word);
        return w ? Back(speller->analyze(*w)) : std::vector<std::string>{};
    }
    std::vector<std::string> Stem(std::string_view word) const {
        const auto w = encoding.ToDictionary(word);
        return w ? Back(speller->stem(*w)) : std::vector<std::string>{};
    }
    std::vector<std::string> Generate(std::string_view word, std::string_view like) const {
        const auto w = encoding.ToDictionary(word);
        const auto l = encoding.ToDictionary(like);
        return w && l ? Back(speller->generate(*w, *l)) : std::vector<std::string>{};
    }
};

WordFormMaker::WordFormMaker(WordNetLexicon& lexicon, std::string affixPath,
                             std::string dictionaryPath)
    : lexicon_(lexicon),
      affixPath_(std::move(affixPath)),
      dictionaryPath_(std::move(dictionaryPath)) {}
WordFormMaker::~WordFormMaker() = default;

bool WordFormMaker::Open() {
    if (tried_) return impl_ != nullptr;
    tried_ = true;
    for (const std::string* p : {&affixPath_, &dictionaryPath_}) {
        if (!std::ifstream(*p)) {
            error_ = "the spelling dictionary file " + *p + " cannot be opened";
            return false;
        }
    }
    auto impl = std::make_unique<Impl>();
    impl->speller = std::make_unique<Hunspell>(affixPath_.c_str(), dictionaryPath_.c_str());
    impl->encoding = DictionaryEncoding(impl->speller->get_dict_encoding());
    if (!impl->encoding.Known()) {
        error_ = "the spelling dictionary " + affixPath_ + " is in an unknown encoding (" +
                 impl->speller->get_dict_encoding() + ")";
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

bool WordFormMaker::Knows(std::string_view word) {
    return Open() && impl_->Spell(word);
}

std::vector<std::string> WordFormMaker::Stems(std::string_view word) {
    if (!Open()) return {};
    return impl_->Stem(word);
}

std::optional<std::string> WordFormMaker::FormLike(std::string_view base, std::string_view like,
                                                   std::string_view likeStem) {
    if (base.empty() || base.find(' ') != std::string_view::npos || !Open()) return std::nullopt;
    const std::string lowBase = text::ToLower(base);
    // A candidate counts when the dictionary knows it and reads it as a form of base.
    auto formOfBase = [&](const std::string& candidate) {
        if (!impl_->Spell(candidate)) return false;
        for (const auto& st : impl_->Stem(candidate))
            if (text::ToLower(st) == lowBase) return true;
        return false;
    };
    std::vector<std::string> made;
    for (const auto& g : impl_->Generate(base, like))
        if (std::find(made.begin(), made.end(), g) == made.end() && formOfBase(g)) made.push_back(g);
    if (made.size() == 1) return made[0];
    if (made.size() > 1) return std::nullopt;  // the source cannot tell which
    // The ending swap, on whole characters: like and likeStem share a start
    // ("schön|en", "schön|"); base must end as likeStem does after it.
    const std::string lowLike = text::ToLower(like), lowStem = text::ToLower(likeStem);
    std::size_t common = 0;
    for (std::size_t i = 0, j = 0; i < lowLike.size() && j < lowStem.size();) {
        // Equal characters take equal bytes, so i and j stay equal.
        if (text::NextCodePoint(lowLike, i) != text::NextCodePoint(lowStem, j)) break;
        common = i;
    }
    if (common == 0) return std::nullopt;
    const std::string stemRest = lowStem.substr(common);
    // The ending as written, unless lower case changed the word's byte length.
    const std::string likeRest =
        like.size() == lowLike.size() ? std::string(like.substr(common)) : lowLike.substr(common);
    if (!EndsWith(lowBase, stemRest) || lowBase.size() != base.size()) return std::nullopt;
    const std::string candidate =
        std::string(base.substr(0, base.size() - stemRest.size())) + likeRest;
    if (candidate != base && formOfBase(candidate)) return candidate;
    return std::nullopt;
}

bool WordFormMaker::IsFormOf(const std::string& candidate, std::string_view lemma) {
    // The dictionary must know the word and read it as lemma with an affix:
    // "barred" is not taken for "bare", nor "bared" for "bar".
    // A form the dictionary lists as a word of its own ("hoped", "barred")
    // counts when the spelling rule that made the candidate leads to it.
    if (!impl_->Spell(candidate)) return false;
    const std::string stem = " st:" + std::string(lemma) + " ";
    const std::string own = " st:" + candidate + " ";
    for (std::string a : impl_->Analyze(candidate)) {
        a += ' ';
        if (a.find(stem) != std::string::npos && a.find(" fl:") != std::string::npos) return true;
        if (a == own) return true;
    }
    return false;
}

std::optional<std::string> WordFormMaker::Make(std::string_view lemmaIn, PartOfSpeech pos,
                                               WordForm form, std::string_view like) {
    const std::string lemma = text::ToLower(lemmaIn);
    if (lemma.empty() || lemma.find(' ') != std::string::npos) return std::nullopt;
    if (form == WordForm::Base) return lemma;
    if (!Open()) return std::nullopt;
    // Irregular forms first: the exception lists know "ran", "mice", "better".
    std::vector<std::string> irregular;
    for (const auto& f : lexicon_.IrregularForms(lemma, pos))
        if (IrregularForm(f, pos) == form && impl_->Spell(f)) irregular.push_back(f);
    if (form == WordForm::Past && irregular.size() > 1) {
        // "stole" and "stolen": the participle ends in "n" as the replaced
        // word does; a replaced past tense is irregular itself ("took"). A
        // regular "-ed" form is a past tense and a participle alike, so it
        // cannot tell "lay" from "lain": nothing is made then.
        const std::string lowLike = text::ToLower(like);
        // A participle ends in "n" or "ne" ("taken", "gone"); "ran" and
        // "began" are past tenses.
        auto participleShape = [](const std::string& w) {
            return (EndsWith(w, "n") && !EndsWith(w, "an")) || EndsWith(w, "ne");
        };
        const bool participle = participleShape(lowLike);
        const bool irregularLike = !lexicon_.Readings(lowLike, PartOfSpeech::Verb).empty() &&
                                   lexicon_.Readings(lowLike, PartOfSpeech::Verb).front().lemma != lowLike &&
                                   !EndsWith(lowLike, "ed");
        if (!participle && !irregularLike && !lowLike.empty()) return std::nullopt;
        std::vector<std::string> fit;
        for (const auto& f : irregular)
            if (participleShape(f) == participle) fit.push_back(f);
        // "be" has two past tenses told apart by person ("was", "were").
        if (lemma == "be" && !participle) return std::nullopt;
        irregular = fit;
    }
    if (irregular.size() == 1) return irregular[0];
    if (irregular.size() > 1) return std::nullopt;  // the source cannot tell which

    const char last = lemma.back();
    const std::string cut = lemma.substr(0, lemma.size() - 1);
    const std::string doubled = lemma + last;
    // One syllable ending in consonant, vowel, consonant doubles its last
    // letter before an ending ("hop", "hopped"); try that spelling first.
    auto isVowel = [](char c) { return std::string_view("aeiou").find(c) != std::string_view::npos; };
    int vowelGroups = 0;
    for (std::size_t k = 0; k < lemma.size(); ++k)
        if (isVowel(lemma[k]) && (k == 0 || !isVowel(lemma[k - 1]))) ++vowelGroups;
    const bool doubles = lemma.size() >= 3 && vowelGroups == 1 && !isVowel(last) &&
                         std::string_view("wxy").find(last) == std::string_view::npos &&
                         isVowel(lemma[lemma.size() - 2]) && !isVowel(lemma[lemma.size() - 3]);
    // Endings only where the spelling calls for them: a bare "d", "r" or
    // "st" and "ing" for a dropped "e" only after a final "e" ("hoped",
    // "wider", "making"), "i" only for a final "y" ("carried"), "es" only
    // after a hissing sound or an "o" ("boxes", "goes"). Otherwise "go"
    // would give "god", "sizz" "sizing", "bode" "bodied" and "gen" "genes",
    // all words of their own.
    const bool e = last == 'e', y = last == 'y';
    const bool hiss = EndsWith(lemma, "s") || EndsWith(lemma, "x") || EndsWith(lemma, "z") ||
                      EndsWith(lemma, "ch") || EndsWith(lemma, "sh") || EndsWith(lemma, "o");
    const auto when = [](bool fits, std::string c) { return fits ? c : std::string(); };
    std::vector<std::string> candidates;
    switch (form) {
        case WordForm::Plural:
        case WordForm::ThirdPerson:
            candidates = {lemma + "s", when(hiss, lemma + "es"), when(y, cut + "ies")};
            break;
        case WordForm::Past:
            candidates = {lemma + "ed", when(e, lemma + "d"), when(y, cut + "ied"), doubled + "ed"};
            break;
        case WordForm::Gerund:
            candidates = {lemma + "ing", when(e, cut + "ing"), doubled + "ing",
                          EndsWith(lemma, "ie") ? lemma.substr(0, lemma.size() - 2) + "ying" : ""};
            break;
        case WordForm::Comparative:
            candidates = {lemma + "er", when(e, lemma + "r"), when(y, cut + "ier"), doubled + "er"};
            break;
        case WordForm::Superlative:
            candidates = {lemma + "est", when(e, lemma + "st"), when(y, cut + "iest"), doubled + "est"};
            break;
        default: break;
    }
    if (doubles && form != WordForm::Plural && form != WordForm::ThirdPerson)
        std::stable_partition(candidates.begin(), candidates.end(), [&](const std::string& c) {
            return c.compare(0, doubled.size(), doubled) == 0;
        });
    for (const auto& c : candidates)
        if (!c.empty() && IsFormOf(c, lemma)) return c;
    return std::nullopt;
}

}  // namespace vm::synonyms
