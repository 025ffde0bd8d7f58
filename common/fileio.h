#pragma once
// Whole-file reading and safe whole-file writing. Everything a user keeps is
// written to a temporary file in the same folder and renamed into place, so
// a crash or a full disk never leaves half a file where a good one was.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
class FileBatch {
  public:
    FileBatch() = default;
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
    // Makes Commit keep a journal at path while it renames: after the files'
    // data is on disk, and before the first rename, the list of renames is
    // written there and synced; it is removed once every rename is done. A
    // commit cut short while renaming (a kill, a crash) is then finished by
    // FinishInterruptedCommit, so the files become all new, never some old
    // and some new.
    void SetJournal(std::string path) { journal_ = std::move(path); }

  private:
    struct Pending {
        std::string tmp, path;
    };
    // Writes and syncs the journal of the renames; "" or what failed.
    std::string WriteJournal() const;
    // Puts a finished temporary file into pending_ (replacing an earlier one of path).
    void Keep(std::string tmp, const std::string& path);
    std::vector<Pending> pending_;
    std::unordered_map<std::string, std::size_t> index_;  // path -> place in pending_
    std::string journal_;  // "" for none
    // The file between Begin and End.
    int openFd_ = -1;
    std::string openTmp_, openPath_, buffer_;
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
