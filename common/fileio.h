#pragma once
// Whole-file reading and safe whole-file writing. Everything a user keeps is
// written to a temporary file in the same folder and renamed into place, so
// a crash or a full disk never leaves half a file where a good one was.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::fileio {

// The whole content of a file as bytes, or nothing when it cannot be opened or
// read (then *error, when given, holds the errno value; EISDIR for a folder).
std::optional<std::string> ReadFile(const std::string& path, int* error = nullptr);

// Writes bytes to path through a temporary file in the same folder and a
// rename; an existing file keeps its permission bits. The temporary file is
// synced before the rename and the folder after it; a failing sync is a
// failing write. Returns "" on success, otherwise a one-line description of
// what failed (the old file is untouched unless only the folder's sync failed).
std::string WriteFileAtomic(const std::string& path, std::string_view bytes);

// Writes several files so that either all of them are replaced or none:
// Add writes each to a temporary file beside its target, Commit syncs their
// data to disk in one go (a failure there replaces nothing), renames them all
// into place and syncs their folders once. Files not
// committed (a failed Add, no Commit) have their temporary files removed;
// the files they would have replaced are untouched.
//
// The batch holds no per-file state in memory, so a batch of any number of
// files takes the same memory: each temporary file is named from its target
// and a number drawn for the batch, and the list of renames goes to a file
// as files are added (beside the journal when there is one, else an unnamed
// file once it outgrows a small buffer), to be read back once at Commit.
class FileBatch {
  public:
    FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;
    // Removes the temporary files not yet renamed.
    ~FileBatch();
    // Writes bytes for path into a temporary file; "" or what failed. A path
    // added before (and not yet committed) has its earlier bytes replaced.
    std::string Add(const std::string& path, std::string_view bytes);
    // A file written piece by piece, for text too large to hold whole: Begin
    // opens its temporary file, Append adds bytes (buffered), End closes it,
    // and the file then waits for Commit like an added one. One such file is
    // open at a time. Each returns "" or what failed; after a failure the
    // temporary file is gone and the file is not part of the batch.
    std::string Begin(const std::string& path);
    std::string Append(std::string_view bytes);
    std::string End();
    // The temporary file holding the bytes added for path, or "" when path
    // has no such file waiting for Commit.
    std::string TemporaryOf(const std::string& path) const;
    // Syncs the added files, renames them into place in the order added, then
    // syncs the folders; "" or what failed (a failing sync replaces nothing;
    // files renamed before a failing rename stay new).
    std::string Commit();
    // Removes every temporary file not yet renamed.
    void Abandon();
    // Makes Commit keep a journal at path while it renames: the list of
    // renames is written beside it as files are added; after the files' data
    // is on disk, and before the first rename, the list is ended, synced and
    // renamed to path; path is removed once every rename is done. A commit
    // cut short while renaming (a kill, a crash) is then finished by
    // FinishInterruptedCommit, so the files become all new, never some old
    // and some new. Set it before the first file is added.
    void SetJournal(std::string path) { journal_ = std::move(path); }

  private:
    // The temporary file name of path in this batch.
    std::string SlotOf(const std::string& path) const;
    // Opens the file that receives the bytes of path: its slot, or, when the
    // slot is taken (path was added before), a file renamed over the slot
    // once written (*replacing set). "" or what failed.
    std::string OpenSlot(const std::string& path, std::string* slot, std::string* file, int* fd,
                         bool* replacing);
    // Puts a written file in place: over its slot when it replaces one, else
    // its slot goes on the list of renames. "" or what failed (then the file is gone).
    std::string Keep(const std::string& slot, const std::string& file, bool replacing,
                     const std::string& path);
    // Adds "tmp NUL target NUL" to the list; "" or what failed.
    std::string AppendToList(const std::string& tmp, const std::string& path);
    // Writes the buffered part of the list to the list file (opened when
    // needed); "" or what failed.
    std::string FlushList(bool open);
    // Calls fn(tmp, target) for every entry of the list, in order, until it
    // returns false; "" or what failed while reading the list back.
    std::string ForEachEntry(const std::function<bool(const std::string&, const std::string&)>& fn);
    // Ends the list, syncs it and renames it to the journal; "" or what failed.
    std::string WriteJournal();
    // Closes (and, when named, removes) the list file; empties the list.
    void DropList();

    std::string token_;    // the number in this batch's temporary file names
    std::string journal_;  // "" for none
    // The list of renames: its file (-1 while it all fits listBuffer_), the
    // file's name when it has one (beside the journal), the bytes not yet
    // written to it, and the number of entries.
    int listFd_ = -1;
    std::string listPath_, listBuffer_;
    std::size_t entries_ = 0;
    // The folders of the files added, each once, in the order first seen.
    std::vector<std::string> folders_;
    // The file between Begin and End.
    int openFd_ = -1;
    bool openReplacing_ = false;
    std::string openSlot_, openFile_, openPath_, buffer_;
};

// An unnamed file for data that a writer must not hold in memory, written
// once and read back once in the same order: pieces of bytes and numbers.
// It is made in the given folder (gone when closed, even after a kill), or
// in the system's temporary folder where that cannot be done.
class SpoolFile {
  public:
    explicit SpoolFile(std::string folder) : folder_(std::move(folder)) {}
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    ~SpoolFile();
    // Each returns false once anything failed (the file cannot be made,
    // written or read, or holds no more).
    bool PutNumber(std::uint64_t v);
    bool Put(std::string_view bytes);
    // Starts reading from the first piece.
    bool Rewind();
    bool GetNumber(std::uint64_t* v);
    bool Get(std::string* bytes);
    bool Failed() const { return failed_; }

  private:
    bool Open();
    std::string folder_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Finishes the commit whose journal is at path, if one was cut short while
// renaming: the renames not yet done are done (their files' data reached the
// disk before the journal was written), the folders synced and the journal
// removed. A journal not written to its end (the commit was cut short before
// any rename) is removed and nothing else done. Returns "" (also when there
// is no journal) or what failed.
std::string FinishInterruptedCommit(const std::string& path);

// Removes from folder the temporary files an interrupted write left (named
// "." + target + ".tmp" + digits) whose target name `belongs` accepts.
// Returns how many were removed.
std::size_t RemoveLeftoverTemporaries(const std::string& folder,
                                      const std::function<bool(std::string_view)>& belongs);

// Removes the temporary files an interrupted write of path left beside it.
// Returns how many were removed.
std::size_t RemoveLeftoverTemporariesOf(const std::string& path);

// The system's description of errno value e.
std::string ErrnoText(int e);

// value for a message: itself when short, otherwise its start and end with
// the number of bytes left out between them.
std::string ShortForMessage(std::string_view value, std::size_t max = 160);

// Replaces the sync calls (fsync, and syncfs for a FileBatch) used by the
// writers with one function and returns the fsync it replaced (nullptr puts
// both back); for tests that make syncing fail.
using SyncFunction = int (*)(int fd);
SyncFunction SetSyncFunction(SyncFunction sync);

}  // namespace vm::fileio
