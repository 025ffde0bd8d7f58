#pragma once
// Reading the book archive appended to a viewer executable: the trailer, the
// book settings, the page table and the constants list into a ProjectContext,
// and writing pages and the splash image to disk. Every operation returns a
// success flag and leaves a one-line reason in LastError(); nothing throws.
// Every size, offset, count and string length read from the file is checked
// against the file before it is used, so a truncated, corrupt or hostile
// archive fails cleanly.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bookviewer/runtime/archive/archive_format.h"
#include "bookviewer/runtime/archive/codec.h"
#include "bookviewer/runtime/archive/project_context.h"

namespace bv {

// Why LoadBook failed; each has its own fixed message.
enum class LoadFailure {
    None,               // the book was loaded
    Unreadable,         // trailer or a section is missing, short or malformed
    NoPages,            // PageCount is 0
    PageCountMismatch,  // PageCount differs from the number of page records
};

// The fixed message shown for a load failure ("" for None).
const char* LoadFailureMessage(LoadFailure failure);

// Conversion applied to the Value of constants of kind 1 and 3 after loading.
using MarkupConversion = std::function<std::string(const std::string&)>;
// Installs the text-to-markup conversion (the scripting library provides it);
// an empty function restores the identity conversion used until then.
void SetMarkupConversion(MarkupConversion conversion);
// Applies the installed conversion (identity when none is installed).
std::string ConvertConstantToMarkup(const std::string& text);

// What ExtractPage wrote, so the caller can record it for deletion at exit.
struct ExtractedPage {
    std::string Path;                         // full path of the written page file
    std::vector<std::string> CreatedFolders;  // subfolders created for it, outermost first
};

// Checks a page FileName for extraction: refuses empty names, NUL bytes,
// absolute paths, drive letters and ".." components. Backslashes count as
// separators. Returns true and the relative path with '/' separators in
// *relative, or false and the reason in *reason.
bool CheckPageName(const std::string& fileName, std::string* relative, std::string* reason);

class ByteSource;

}  // namespace bv

namespace vm::fileio {
class FileBatch;
}  // namespace vm::fileio

namespace bv {

// An open book archive: a viewer executable (or any file, or bytes in
// memory) with a book appended.
class BookArchive {
  public:
    // A closed archive; temporary files go to the system temporary folder.
    BookArchive();
    // Closes the file.
    ~BookArchive();
    // Not copyable: it owns the open file.
    BookArchive(const BookArchive&) = delete;
    // Not copyable: it owns the open file.
    BookArchive& operator=(const BookArchive&) = delete;

    // Opens the running program's own executable for reading; the file stays
    // open for later calls. Returns success.
    bool OpenSelf();
    // Opens the file at path for reading (bookpack, tests). Returns success.
    bool Open(const std::string& path);
    // Reads from bytes held in memory instead of a file (fuzzing, tests).
    bool OpenMemory(std::string bytes);
    // Closes the file; the archive can be opened again.
    void Close();
    // True while a file or memory image is open.
    bool IsOpen() const;
    // Path of the open file ("" for memory).
    const std::string& Path() const { return path_; }
    // Size in bytes of the open file.
    uint64_t Size() const;

    // Reads and checks the trailer (last 104 bytes). Returns success.
    bool ReadTrailer(ArchiveTrailer& trailer);
    // Reads trailer, settings, page table and constants into context, in this
    // order, and converts constants of kind 1 and 3. All or nothing: on
    // failure context is unchanged and LastLoadFailure() says which of the
    // three messages applies. Variables and home page are never touched.
    bool LoadBook(ProjectContext& context);
    // The failure of the last LoadBook (None after a success).
    LoadFailure LastLoadFailure() const { return loadFailure_; }

    // Writes page index of context into folder (which must exist): the stored
    // bytes are unscrambled and, for compressed pages, decoded from memory
    // straight into the page's file (no file between). Subfolders named by
    // the page are created inside folder. Refuses unsafe names (see
    // CheckPageName). A plain page is created with owner-only permissions; a
    // decoded page with normal ones. A failed page leaves no file behind.
    // With a batch set (SetBatch) the page goes to the batch instead and
    // replaces its file at the batch's Commit. Returns success; *written says
    // what was created.
    bool ExtractPage(const ProjectContext& context, std::size_t index, const std::string& folder,
                     ExtractedPage* written = nullptr);
    // The content of page index as the viewer would write it, in memory.
    bool ReadPage(const ProjectContext& context, std::size_t index, std::string& content);

    // Writes the decoded splash image to a new temporary file and returns its
    // path in path ("" when the book has none). Returns success.
    bool ExtractSplash(const ArchiveTrailer& trailer, std::string& path);
    // The decoded splash image in memory ("" when the book has none).
    bool ReadSplash(const ArchiveTrailer& trailer, std::string& image);

    // Folder for temporary files (default: TMPDIR or /tmp).
    void SetTempFolder(const std::string& folder) { tempFolder_ = folder; }
    // Folder used for temporary files.
    const std::string& TempFolder() const { return tempFolder_; }
    // Largest decoded size of one page or the splash image.
    void SetMaxDecodedSize(uint64_t bytes) { maxDecoded_ = bytes; }
    // Largest total that ExtractPage writes for the loaded book; LoadBook
    // sets it to kWriteAllowanceFactor times the file size plus
    // kWriteAllowanceSlack. A page that would pass it fails and leaves no file.
    void SetWriteAllowance(uint64_t bytes) { writeAllowance_ = bytes; }
    // Bytes ExtractPage has written since the book was loaded.
    uint64_t BytesWritten() const { return written_; }
    // With a batch, ExtractPage adds each page to it instead of writing the
    // file: written beside its name and renamed over it at the batch's
    // Commit, so an old file of that name stays whole until the new one is
    // complete and on disk, and a hard link already in the folder is
    // replaced, never written through. The viewer writes into its own fresh
    // folder and sets none (nullptr).
    void SetBatch(vm::fileio::FileBatch* batch) { batch_ = batch; }

    // One-line reason of the last failure.
    const std::string& LastError() const { return error_; }

  private:
    bool Fail(std::string reason);
    bool LoadFail(LoadFailure failure, std::string reason);
    bool ReadStored(const ProjectContext& context, std::size_t index, uint64_t* start);
    void TrimBuffers();
    // The splash image's stored bytes, bounds-checked and unscrambled (still encoded).
    bool ReadStoredSplash(const ArchiveTrailer& trailer, std::string& stored);

    std::unique_ptr<ByteSource> source_;
    std::string path_;
    std::string tempFolder_;
    std::string error_;
    uint64_t maxDecoded_ = kDefaultMaxDecodedSize;
    uint64_t writeAllowance_ = UINT64_MAX;
    uint64_t written_ = 0;
    vm::fileio::FileBatch* batch_ = nullptr;
    std::string stored_;  // stored bytes of the page being written (reused)
    std::string page_;    // decoded page for a batch (reused)
    LoadFailure loadFailure_ = LoadFailure::None;
};

// The process-wide archive of the running viewer (opened with OpenSelf).
BookArchive& SelfArchive();

// The system temporary folder: TMPDIR when set and not empty, else /tmp.
std::string SystemTempFolder();

}  // namespace bv
