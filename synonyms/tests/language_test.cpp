// The offline thesaurus beyond English: choosing the files for a language
// code, the data files' own encodings, and the choice for German and French
// sentences (the system's thesaurus and spelling dictionary packages; those
// tests are skipped where the packages are not installed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/text.h"
#include "synonyms/dictionary_encoding.h"
#include "synonyms/offline_choice.h"
#include "synonyms/offline_thesaurus.h"

namespace vm::synonyms {
namespace {

namespace fs = std::filesystem;

TEST(LanguageSources, CodesChooseTheirFilesOrSayWhy) {
    const fs::path dir = fs::path(::testing::TempDir()) / "language_sources";
    fs::remove_all(dir);
    fs::create_directories(dir / "th");
    fs::create_directories(dir / "sp");
    for (const char* f : {"th_de_DE_v2", "th_fr_FR_v2", "th_pt_BR_v2", "th_it_IT_v2"})
        for (const char* ext : {".idx", ".dat"})
            std::ofstream(dir / "th" / (std::string(f) + ext)) << "UTF-8\n";
    for (const char* f : {"de_AT", "de_DE", "fr", "pt_BR"})
        for (const char* ext : {".aff", ".dic"})
            std::ofstream(dir / "sp" / (std::string(f) + ext)) << "SET UTF-8\n";
    const std::string th = (dir / "th").string(), sp = (dir / "sp").string();
    struct Case {
        const char* code;
        const char* thesaurus;  // file name of the index, "" for the English default
        const char* affix;      // file name of the spelling dictionary, "" for none
        bool capitalisedNouns;
    };
    const Case cases[] = {
        {"de", "th_de_DE_v2.idx", "de_DE.aff", true},
        {"de_AT", "th_de_DE_v2.idx", "de_AT.aff", true},  // the main region's thesaurus
        {"DE-at", "th_de_DE_v2.idx", "de_AT.aff", true},
        {"fr_CH", "th_fr_FR_v2.idx", "fr.aff", false},
        {"pt", "th_pt_BR_v2.idx", "pt_BR.aff", false},  // any region
        {"it", "th_it_IT_v2.idx", "", false},           // no spelling dictionary
    };
    for (const auto& c : cases) {
        std::string error;
        const auto s = OfflineSourcesForLanguage(c.code, &error, th, sp);
        ASSERT_TRUE(s) << c.code << ": " << error;
        EXPECT_EQ(fs::path(s->thesaurusIndex).filename(), c.thesaurus) << c.code;
        EXPECT_EQ(fs::path(s->thesaurusData).filename(),
                  std::string(c.thesaurus).substr(0, std::string(c.thesaurus).size() - 4) + ".dat");
        EXPECT_EQ(s->affix.empty() ? "" : fs::path(s->affix).filename().string(), c.affix) << c.code;
        EXPECT_TRUE(s->wordNetFolder.empty()) << c.code << ": only English has the word lists";
        EXPECT_EQ(s->capitalisedNouns, c.capitalisedNouns) << c.code;
    }
    // English (also by default) keeps its own files and word lists.
    for (const char* code : {"", "en", "en_GB"}) {
        const auto s = OfflineSourcesForLanguage(code, nullptr, th, sp);
        ASSERT_TRUE(s) << code;
        EXPECT_EQ(s->thesaurusIndex, kDefaultThesaurusIndex);
        EXPECT_EQ(s->wordNetFolder, kDefaultWordNetFolder);
    }
    // A language without a thesaurus names the package; a malformed code, even one
    // that would walk out of the folder, is refused before any file is looked for.
    std::string error;
    EXPECT_FALSE(OfflineSourcesForLanguage("es", &error, th, sp));
    EXPECT_NE(error.find("mythes-es"), std::string::npos) << error;
    for (const char* bad : {"../de", "de_", "d", "de_DE_x", "de/DE", "deutsch", "1e"}) {
        error.clear();
        EXPECT_FALSE(OfflineSourcesForLanguage(bad, &error, th, sp)) << bad;
        EXPECT_NE(error.find("not a language code"), std::string::npos) << bad << ": " << error;
    }
}

TEST(OfflineThesaurus, SingleByteDataFileIsReadInItsEncoding) {
    // A thesaurus in ISO 8859-1, as older language packages ship them: the
    // word is asked for in UTF-8 and the terms come back in UTF-8. Notes mark
    // registers (kept, remembered) and relations that are no synonyms (dropped);
    // a compound start ("Schön...") and a term holding a comma are no alternatives.
    const std::string dir = ::testing::TempDir();
    const std::string dat = dir + "/th_latin1.dat", idx = dir + "/th_latin1.idx";
    std::string data = "ISO8859-1\n";
    const std::size_t offset = data.size();
    data += "sch\xf6n|1\n-|sch\xf6n|h\xfc" "bsch|fesch (ugs.)|Sch\xf6nheit (Gegenteil)|"
            "ansprechend (Oberbegriff)|Sch\xf6n...|(ganz) nett, lieb|(Jahreszahl)|s\xfc\xdf\n";
    std::ofstream(dat, std::ios::binary) << data;
    std::ofstream(idx, std::ios::binary) << "ISO8859-1\n1\nsch\xf6n|" << offset << "\n";
    OfflineThesaurus thes(idx, dat);
    const auto m = thes.Lookup("Sch\u00f6n");
    ASSERT_EQ(m.size(), 1u) << thes.Error();
    EXPECT_EQ(m[0].entry, (ThesaurusEntry{"h\u00fcbsch", "fesch, s\u00fc\u00df"}));
    EXPECT_EQ(m[0].noted, (std::set<std::string>{"fesch"}));
    // A word the encoding cannot write is simply not there.
    EXPECT_TRUE(thes.Lookup("\u65e5\u672c").empty());

    const std::string bad = dir + "/th_unknown.dat", badIdx = dir + "/th_unknown.idx";
    std::ofstream(bad, std::ios::binary) << "NO-SUCH-CODE\nx|1\n-|y\n";
    std::ofstream(badIdx, std::ios::binary) << "NO-SUCH-CODE\n1\nx|13\n";
    OfflineThesaurus unknown(badIdx, bad);
    EXPECT_TRUE(unknown.Lookup("x").empty());
    EXPECT_NE(unknown.Error().find("unknown encoding"), std::string::npos) << unknown.Error();
}

TEST(DictionaryEncoding, NamesAsTheDictionariesWriteThem) {
    // How encoding names appear on the first line of thesaurus files and in
    // SET lines of affix files, and the converter name each one becomes.
    const struct {
        const char* given;
        const char* name;
    } cases[] = {
        {"", ""},          {"UTF-8", ""},           {" utf8 ", ""},
        {"ISO8859-1", "ISO-8859-1"}, {"iso8859-15", "ISO-8859-15"}, {"KOI8-R", "KOI8-R"},
        {"maker-cp1251", "CP1251"},  {"CP1252", "CP1252"},
    };
    for (const auto& c : cases) {
        DictionaryEncoding e(c.given);
        EXPECT_EQ(e.Name(), c.name) << c.given;
        EXPECT_TRUE(e.Known()) << c.given;
    }
    // A prefixed code page converts like the plain one.
    EXPECT_EQ(DictionaryEncoding("maker-cp1251").FromDictionary("\xe4\xe0"), "\u0434\u0430");
}

// The system's thesaurus and spelling dictionary of a language, or a skip.
std::optional<OfflineSources> SystemLanguage(const char* code) {
    const auto s = OfflineSourcesForLanguage(code, nullptr);
    if (!s || s->affix.empty()) return std::nullopt;
    return s;
}

std::vector<std::string> Words(const std::string& sentence) {
    return text::Split(sentence, " ");
}

std::vector<std::string> Alternatives(const OfflineChoice& c) {
    return c.automatic.empty() ? std::vector<std::string>{} : text::Split(c.automatic, ", ");
}

TEST(OfflineChoiceByLanguage, GermanKeepsNounsAndWordForms) {
    const auto sources = SystemLanguage("de");
    if (!sources) GTEST_SKIP() << "no German thesaurus and spelling dictionary installed";
    OfflineSenseChooser chooser(*sources);
    WordNetLexicon none("");
    WordFormMaker forms(none, sources->affix, sources->dictionary);
    const auto words = Words("Die Kinder sahen die schönen Bilder im MUSEUM");
    // A capital inside a German sentence is a noun, not a name; capitals throughout still are.
    const OfflineChoice kinder = chooser.Choose({words, 1});
    EXPECT_FALSE(kinder.automatic.empty());
    EXPECT_TRUE(chooser.Choose({words, 7}).entries.empty()) << "MUSEUM reads as a name";
    // "schönen" is not in the thesaurus as written: its stem "schön" is, and
    // every alternative takes the ending "-en" and is a word the dictionary knows.
    const OfflineChoice schoen = chooser.Choose({words, 4});
    const auto alts = Alternatives(schoen);
    ASSERT_FALSE(alts.empty());
    for (const auto& a : alts) {
        EXPECT_TRUE(a.size() > 2 && a.compare(a.size() - 2, 2, "en") == 0) << a;
        EXPECT_TRUE(forms.Knows(a)) << a;
        EXPECT_EQ(a.find(' '), std::string::npos) << a;
    }
    EXPECT_EQ(forms.FormLike("hübsch", "schönen", "schön"), "hübschen");
    // A form the dictionary cannot make is none, never an invented word.
    EXPECT_EQ(forms.FormLike("Gebäude", "Häusern", "Haus"), std::nullopt);
}

TEST(OfflineChoiceByLanguage, FrenchPutsAlternativesInTheWordsForm) {
    const auto sources = SystemLanguage("fr");
    if (!sources) GTEST_SKIP() << "no French thesaurus and spelling dictionary installed";
    OfflineSenseChooser chooser(*sources);
    WordNetLexicon none("");
    WordFormMaker forms(none, sources->affix, sources->dictionary);
    const auto words = Words("Les grandes maisons de la ville");
    for (const std::size_t at : {std::size_t{1}, std::size_t{2}}) {
        const auto alts = Alternatives(chooser.Choose({words, at}));
        ASSERT_FALSE(alts.empty()) << words[at];
        for (const auto& a : alts) {
            EXPECT_EQ(a.back(), 's') << words[at] << " -> " << a << ": plural like the word";
            EXPECT_TRUE(forms.Knows(a)) << a;
        }
    }
    EXPECT_EQ(forms.FormLike("petit", "grandes", "grand"), "petites");
    // The best fit is the data file's first meaning, shown last.
    const OfflineChoice voiture = chooser.Choose({Words("une voiture rouge"), 1});
    ASSERT_FALSE(voiture.entries.empty());
    OfflineThesaurus thes(sources->thesaurusIndex, sources->thesaurusData);
    const auto meanings = thes.Lookup("voiture");
    ASSERT_FALSE(meanings.empty());
    EXPECT_EQ(voiture.entries.back().headword, meanings.front().entry.headword);
}

}  // namespace
}  // namespace vm::synonyms
