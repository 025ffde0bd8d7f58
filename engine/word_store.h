#pragma once
// The word alternatives store: one text file per word, "data/<word>.dat"
// under the application folder. No file, an empty file and a file with text
// are three different states.
//
// Words that differ only in letter case share one file. The file system here
// compares names exactly, so a lookup first tries the word's own name and
// then a case-insensitive name index of the data folder. The index is read
// once and read again only when the folder's modification time changes
// (files added, removed or renamed), so there is no folder scan per lookup,
// and files made elsewhere with other capitals ("Quick.dat") are still found.
// Within a second of a change to the folder the index is read at every
// lookup, because a coarse file-system clock may not show a second change
// made in the same tick.
// When two files differ only in case, the one whose name sorts first wins.
// Contents are never cached: every read opens the file again.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vm::engine {

// One word file as listed by WordStore::List.
struct WordEntry {
    std::string word;         // the word (file name without ".dat")
    std::uintmax_t size = 0;  // file size in bytes
    std::string fileName;     // the file's name as stored (in the files' code page)
};

class WordStore {
  public:
    // A store under appFolder; isSpinnable is the word filter every reader and writer applies.
    WordStore(std::string appFolder, std::function<bool(std::string_view)> isSpinnable);

    // The data folder ("data" under the application folder).
    std::string DataFolder() const;
    // The word file's path: the existing file that matches the word without
    // regard to case, otherwise data/<word>.dat.
    std::string WordFilePath(std::string_view word) const;
    // True when the word is spinnable and its word file exists (empty or not);
    // creates the data folder when it is missing and the word is spinnable.
    bool WordFileExists(std::string_view word) const;
    // Why the file system cannot hold a file for this word, or "" when it can.
    std::string NameProblem(std::string_view word) const;
    // The word's alternatives text ("" when there is no file).
    std::string Read(std::string_view word) const;
    // Writes the word's alternatives text. Throws FileError when the word is
    // not spinnable, cannot be named, or the file cannot be written.
    void Write(std::string_view word, const std::string& alternatives) const;
    // Every word file of the data folder, sorted by name.
    std::vector<WordEntry> List() const;

  private:
    std::string FindCaseInsensitive(const std::string& fileName) const;

    std::string appFolder_;
    std::function<bool(std::string_view)> isSpinnable_;
    // Case-insensitive name index of the data folder, keyed by the upper-cased name.
    mutable std::map<std::string, std::string> index_;
    mutable long long indexStamp_ = -1;
};

}  // namespace vm::engine
