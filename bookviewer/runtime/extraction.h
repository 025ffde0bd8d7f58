#pragma once
// The extraction folder: the private folder into which the viewer writes the
// book's pages and its generated pages, and the rules for the names of the
// files written there. The folder is
//
//     <temporary area>/bookviewer-<uid>/<BookName made safe>/
//
// where the temporary area is $TMPDIR (when set and absolute) or /tmp. Both
// folders are made with mode 0700 and checked to be real folders (not links)
// owned by the user; nothing is ever written outside the book's folder.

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

    // Sets the book name (before the first Path call; the book is loaded after the splash).
    void SetBookName(const std::string& bookName) { bookName_ = bookName; }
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

    std::string bookName_;
    TempRegistry& registry_;
    std::string area_;
    std::string path_;
    std::string user_;
    std::string error_;
    bool tried_ = false;
    bool userTried_ = false;
};

}  // namespace bv::viewer
