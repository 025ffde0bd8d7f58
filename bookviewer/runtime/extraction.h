#pragma once
// The extraction folder: the private folder into which the viewer writes the
// book's pages and its generated pages, and the rules for the names of the
// files written there. The folder is
//
//     <temporary area>/bookviewer-<uid>/<BookName made safe>-<InstanceKey>/
//
// where the temporary area is $TMPDIR (when set and absolute) or /tmp. Both
// folders are made with mode 0700 and checked to be real folders (not links)
// owned by the user; nothing is ever written outside the book's folder.
//
// The folder belongs to one running viewer: beside it lies a lock file
// (<folder name>.lock) that the viewer holds locked while it runs. Two books
// with the same BookName and different instance names get folders of their
// own. A folder whose lock is free was left behind by a viewer that was
// killed; it is emptied before use, and the stale folders of other books are
// removed when a viewer starts, as are folders of the older naming
// (<BookName made safe> alone, without a lock) once no other viewer runs.
// When <temporary area>/bookviewer-<uid> cannot be used (a link, a file,
// another user's folder) the viewer may use a private folder of its own,
// <temporary area>/bookviewer-<uid>-XXXXXX made by mkdtemp, and says so.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/temp_registry.h"

namespace bv::viewer {

// BookName as a single folder name: bytes other than letters, digits, blank,
// '.', '-' and '_' become '_', a leading dot becomes '_', at most 100 bytes;
// an empty or all-blank name gives "book".
std::string SafeFolderName(const std::string& bookName);

// The user's temporary area: $TMPDIR when set and absolute, else "/tmp".
std::string TemporaryArea();

// The page's file name as a path relative to the extraction folder with '/'
// separators (backslashes are taken as separators), or "" when the name is
// unsafe: empty, absolute, containing a NUL byte, a ".." part or an empty
// last part. "." parts and doubled separators are dropped.
std::string SafeRelativeName(const std::string& fileName);

// Checks that path is a real folder (not a link) owned by this user and not
// open to others; a folder of ours with wider permissions is narrowed to 0700.
// Returns "" when it is fit for use, else the reason.
std::string CheckPrivateFolder(const std::string& path);

// The book's extraction folder, created on first request.
class ExtractionFolder {
  public:
    // The folder for bookName under temporaryArea ("" = TemporaryArea()).
    ExtractionFolder(std::string bookName, TempRegistry& registry,
                     std::string temporaryArea = std::string());

    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;
    // Lets go of the folder's lock (the folder itself goes with the registry's CleanUp).
    ~ExtractionFolder();

    // Sets the book name (before the first Path call; the book is loaded after the splash).
    void SetBookName(const std::string& bookName) { bookName_ = bookName; }
    // Sets the instance name from the trailer (before the first Path call).
    void SetInstanceName(const std::string& instanceName) { instanceName_ = instanceName; }
    // Allows a private folder of its own (made with mkdtemp beside the usual
    // one, removed at exit) when the usual user folder cannot be used: a
    // link, not a folder, or someone else's. Notice() then says so.
    void SetFallbackAllowed(bool allowed) { fallbackAllowed_ = allowed; }
    // What the reader should be told about the folder in use ("" = nothing).
    const std::string& Notice() const { return notice_; }
    // The single-instance lock this viewer holds: with it, folders of the
    // older naming (BookName alone, no lock of their own) are removed while
    // no other viewer holds an instance lock.
    void SetInstanceLockPath(const std::string& path) { instanceLockPath_ = path; }
    // The folder's own name: "<BookName made safe>-<InstanceKey(instance name)>".
    std::string FolderName() const;
    // The user's private folder above the book folders (created and checked on
    // first call; "" when it cannot be made). Temporary files go here.
    std::string UserArea();

    // The folder path with a trailing '/', creating the missing folders on
    // the first call (each recorded with the registry). "" when the folder
    // cannot be made or is not private; Error() then says why.
    std::string Path();
    // Why Path() failed ("" when it did not).
    const std::string& Error() const { return error_; }

    // The full path for a page's file name, creating (and recording) the
    // sub-folders it needs. "" when the name is unsafe or a folder cannot be made.
    std::string PathForFile(const std::string& fileName);

  private:
    bool MakeFolder(const std::string& path, bool mustBePrivate);
    bool LockFolder(const std::string& lockPath);
    void RemoveStaleFolders(const std::string& user, const std::string& own);
    void RemoveOldNamedFolders(const std::string& user, const std::string& own);
    bool OtherViewersRun() const;

    std::string bookName_;
    std::string instanceName_;
    int lockFd_ = -1;
    TempRegistry& registry_;
    std::string area_;
    std::string path_;
    std::string user_;
    std::string error_;
    std::string notice_;
    std::string instanceLockPath_;
    bool tried_ = false;
    bool userTried_ = false;
    bool fallbackAllowed_ = false;
};

// The relative file names an HTML page refers to through src, href and
// url(...) values that name files (no scheme, no leading '/'), resolved
// against the folder of pageName; fragments and queries are dropped.
std::vector<std::string> ReferencedFiles(std::string_view html, const std::string& pageName);

// Writes the book's pages into the extraction folder: some at once on the
// calling thread (the home page and what it needs), the rest on a worker
// thread while the window shows the first page. A page someone needs (a link
// followed, a search) is asked for with WaitForFile or WaitForAll: a page
// asked for goes before the others, and the caller waits for that page only.
// The archive is used by the worker alone once Start was called.
class PageWriter {
  public:
    // Writes the pages of book (loaded from archive) into folder (ending in
    // '/'), recording every file and folder with registry.
    PageWriter(BookArchive& archive, const ProjectContext& book, std::string folder,
               TempRegistry& registry);
    // Stops the worker.
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Writes page index now, on this thread; true when it was written. A
    // page whose file a later page of the same name replaces is not written
    // (the later one is) and counts as written.
    bool WriteNow(std::size_t index);
    // Starts writing the remaining pages in table order on a worker thread.
    void Start();
    // When path (a file path or file: address, "#..." and "?..." ignored)
    // names a page of the book inside the folder, waits until that page and
    // the files it refers to are written (or failed); other paths return at
    // once. Returns false when the page could not be written.
    bool WaitForFile(const std::string& path);
    // Waits until every page is written or failed.
    void WaitForAll();
    // Stops the worker after the page it is writing and waits for it; pages
    // not written by then are not written.
    void Stop();
    // True once every page has been written or has failed.
    bool Finished() const;
    // Pages written, and the file names of the pages that failed (so far).
    int Written() const;
    std::vector<std::string> Failed() const;
    // Whether page index has been written.
    bool IsWritten(std::size_t index) const;
    // The page index for a relative file name (-1 when the book has none).
    int PageIndex(const std::string& relative) const;
    // Called on the writing thread before each page is written (tests).
    void SetBeforeEachPage(std::function<void(std::size_t)> hook) { beforeEach_ = std::move(hook); }
    // Pages asked for and not yet taken up by the worker.
    std::size_t Asked() const;

  private:
    enum State : uint8_t { Pending, Writing, Done, Failure };
    bool WriteLocked(std::size_t index, std::unique_lock<std::mutex>& lock);
    void Run();
    bool WaitForIndex(std::size_t index, std::unique_lock<std::mutex>& lock);

    BookArchive& archive_;
    const ProjectContext& book_;
    std::string folder_;
    TempRegistry& registry_;
    std::unordered_map<std::string, std::size_t> byName_;  // relative name -> last page of it
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<State> state_;
    std::deque<std::size_t> urgent_;
    std::size_t next_ = 0;
    std::size_t settled_ = 0;
    int written_ = 0;
    bool stop_ = false;
    std::function<void(std::size_t)> beforeEach_;
    std::thread worker_;
};

// The page writer of the running viewer, for the code that needs pages on
// disk (search, links, scripts); nullptr when none runs.
PageWriter* ThePageWriter();
// Sets the running viewer's page writer (nullptr when it goes).
void SetThePageWriter(PageWriter* writer);
// Waits for every page of the running viewer (at once when none is written
// in the background).
void WaitForAllPages();
// Waits for the page at path of the running viewer (see WaitForFile).
void WaitForPageFile(const std::string& path);

}  // namespace bv::viewer
