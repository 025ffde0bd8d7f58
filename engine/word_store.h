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
//
// Read opens the file at every call. The generator asks for Parsed
// instead: each word's alternatives are read and parsed once and kept while
// the data folder is watched for changes. Refresh, called before each
// variant, forgets the words whose files any program wrote, created,
// deleted, renamed or changed the attributes of since the last Refresh, so
// such a change takes effect at the next variant exactly as a fresh read
// would. When changes cannot be told (no watch, a lost watch, an overflowing
// change queue) everything is forgotten, and without a watch each word is
// read once per variant. A word file that is a symbolic link or has other
// hard links can change without a change in the data folder: it is read once
// per variant too.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vm::platform {
class FolderWatch;
}

namespace vm::engine {

// A word's alternatives text as the generator uses it.
struct Alternatives {
    bool blank = true;                    // the text is empty or spaces only: the word stays
    std::vector<std::string> candidates;  // the comma-separated pieces, spaces trimmed
    bool lineBreak = false;               // some candidate holds a line feed

    // The alternatives of text (as read from a word file).
    static Alternatives Parse(std::string_view text);
};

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
    ~WordStore();
    WordStore(const WordStore&) = delete;
    WordStore& operator=(const WordStore&) = delete;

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

    // Forgets the kept alternatives of every word whose file changed since
    // the last call (all of them when that cannot be told). Call it before
    // each variant.
    void Refresh() const;
    // The word's alternatives as Read would give them now, parsed; kept until
    // a Refresh finds the word's file changed. The reference stays valid
    // until the next Refresh or Write.
    const Alternatives& Parsed(std::string_view word) const;
    // Changes whenever kept alternatives are forgotten (references from
    // Parsed stay valid while it does not change).
    std::uint64_t Generation() const { return generation_; }

  private:
    // One word's kept alternatives.
    struct Kept {
        engine::Alternatives alternatives;
        std::string upperFileName;  // the file name the word looks for, upper-cased
        bool perVariant = false;    // changes may go unseen: read again at the next Refresh
    };
    // Hashes words for look-ups by string_view.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::string FindCaseInsensitive(const std::string& fileName) const;
    std::string ReadFrom(std::string_view word, std::string* path) const;
    void Forget(const std::string& upperFileName) const;

    std::string appFolder_;
    std::function<bool(std::string_view)> isSpinnable_;
    // Case-insensitive name index of the data folder, keyed by the upper-cased name.
    mutable std::map<std::string, std::string> index_;
    mutable long long indexStamp_ = -1;
    // Kept alternatives by word, and the watch that tells when they go stale.
    mutable std::unordered_map<std::string, Kept, WordHash, std::equal_to<>> kept_;
    mutable std::unique_ptr<platform::FolderWatch> watch_;
    mutable bool anyPerVariant_ = false;
    mutable std::uint64_t generation_ = 0;  // some kept word must be read again next time
};

}  // namespace vm::engine
