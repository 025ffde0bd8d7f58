#pragma once
// The offline thesaurus (the MyThes index and data files of the system's
// thesaurus packages, English by default; the data file's encoding is named
// on its first line and converted to and from UTF-8). A lookup yields the same kind of entries a
// thesaurus page would, so the offline path runs through the same parse,
// stem retry and confirm window as the online one.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "synonyms/thesaurus_page.h"

namespace vm::synonyms {

// The folder of the system's thesaurus files, and the default (English) index and data files.
inline constexpr const char* kThesaurusFolder = "/usr/share/mythes";
inline constexpr const char* kDefaultThesaurusIndex = "/usr/share/mythes/th_en_US_v2.idx";
inline constexpr const char* kDefaultThesaurusData = "/usr/share/mythes/th_en_US_v2.dat";

// One meaning of a word in the offline thesaurus.
struct OfflineMeaning {
    std::string partOfSpeech;  // "adj", "noun", ... ("" when not given)
    ThesaurusEntry entry;      // headword and synonyms text of the meaning
    std::set<std::string> noted;  // terms that carried a note (a register such as "(ugs.)", a relation)
    // Terms that are no synonym but a wider word ("room" for "library",
    // marked "(generic term)").
    std::set<std::string> wider;
};

class OfflineThesaurus {
  public:
    // A thesaurus on the given index and data files (opened on first use).
    OfflineThesaurus(std::string indexPath = kDefaultThesaurusIndex,
                     std::string dataPath = kDefaultThesaurusData);
    ~OfflineThesaurus();
    OfflineThesaurus(const OfflineThesaurus&) = delete;
    OfflineThesaurus& operator=(const OfflineThesaurus&) = delete;

    // True when the files could be opened; otherwise Error() says why.
    bool Open();
    // Why the thesaurus could not be opened ("" when it could).
    const std::string& Error() const { return error_; }
    // The meanings of word (looked up in lower case); empty when unknown.
    std::vector<OfflineMeaning> Lookup(const std::string& word);
    // The meanings of word rendered in the thesaurus page layout ("" when none).
    std::string PageText(const std::string& word);

  private:
    struct Impl;
    std::string indexPath_;
    std::string dataPath_;
    std::string error_;
    std::unique_ptr<Impl> impl_;
    bool tried_ = false;
};

}  // namespace vm::synonyms
