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
// removed when a viewer starts.

#include <string>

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

    std::string bookName_;
    std::string instanceName_;
    int lockFd_ = -1;
    TempRegistry& registry_;
    std::string area_;
    std::string path_;
    std::string user_;
    std::string error_;
    bool tried_ = false;
    bool userTried_ = false;
};

}  // namespace bv::viewer
