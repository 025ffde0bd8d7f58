/*
 * Builds the book archive that goes after a viewer executable, either into a string (BuildArchive)
 * or into a new book file (WriteBook). AppendArchive writes, through an ArchiveOutput, the
 * settings section, the stored bytes of each page, the splash image, the page table, the constants
 * list and the trailer, taking offsets from the base size plus the bytes already appended.
 * SectionWriter masks integers and string bytes with the text key, while page data and the splash
 * image are XORed with the data key. WriteBook copies the plain viewer into a temporary file
 * beside the target, appends the archive, syncs it and renames it over the target.
 */
#include "bookviewer/runtime/archive/archive_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bookviewer/runtime/archive/archive.h"
#include "common/fileio.h"

namespace bv {

namespace {

// Every offset and size is stored as a signed 32-bit integer, so the writer refuses any book whose
// positions would pass this value.
constexpr uint64_t kMaxOffset = 0x7FFFFFFF;

// Keeps only a reference to the caller's string, so the caller clears that string between
// sections, as AppendArchive does before the page table.
class SectionWriter {
  public:
    explicit SectionWriter(std::string& out) : out_(out) {}

    void Int(int32_t value) {
        // The masked value is stored little-endian whatever the host byte order: 1 becomes the
        // bytes kTextKey^1, kTextKey, kTextKey, kTextKey.
        uint32_t v = static_cast<uint32_t>(value) ^ kIntegerMask;
        char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
        out_.append(b, 4);
    }
    // Magics above 0x7FFFFFFF go through the int32 cast and back to the same 32 bits, so they are
    // masked like any integer.
    void Magic(uint32_t magic) { Int(static_cast<int32_t>(magic)); }
    void Zeros(int count) {
        for (int i = 0; i < count; ++i)
            Int(0);
    }
    // The masked length comes first, then the bytes, which are XORed with the text key in place
    // after appending.
    void String(const std::string& text) {
        Int(static_cast<int32_t>(text.size()));
        std::size_t at = out_.size();
        out_ += text;
        ScrambleBytes(out_.data() + at, text.size(), kTextKey);
    }
    void Empty(int count) { Zeros(count); }  // empty strings store only their length 0

  private:
    std::string& out_;
};

// The order of fields must match what the reader expects of the settings section; the zero runs
// and empty strings fill slots that BookSettings does not hold.
void WriteSettings(SectionWriter& w, const BookSettings& s, int32_t pageCount) {
    w.Magic(kSettingsMagic);
    w.Empty(1);
    w.Zeros(21);
    w.Zeros(1);
    w.String(s.BookName);
    w.String(s.Title);
    w.String(s.InfoName);
    w.String(s.InfoAddress);
    w.String(s.InfoLink);
    w.String(s.Subtitle);
    w.String(s.Notice);
    w.Zeros(16);
    w.Zeros(3);
    w.Empty(2);
    w.Int(s.ExternalLinksInBrowser);
    w.Int(s.WindowWidth);
    w.Int(s.WindowHeight);
    w.Int(s.WindowPosition);
    w.String(s.StartMessage);
    w.Int(s.ShowResultScore);
    w.Int(s.ShowResultDescription);
    w.Int(s.PageColour4);
    w.Int(s.PanelColour1);
    w.Int(s.PanelColour2);
    w.Int(s.PageColour1);
    w.Int(s.PageColour2);
    w.Int(s.PageColour3);
    w.Int(s.ShowIndexDescription);
    // The eleven window, toolbar and status-bar flags, in this fixed order.
    for (int32_t v : {s.Resizable, s.MinimizeBox, s.MaximizeBox, s.AlwaysOnTop, s.ShowMenu,
                      s.ShowToolbar, s.ToolbarToggleEnabled, s.ToolbarText, s.TopicsPopup,
                      s.ShowStatusBar, s.StatusBarToggleEnabled})
        w.Int(v);
    // Thirteen toolbar button slots, indexes 0 to 12.
    for (int i = 0; i < 13; ++i)
        w.Int(s.ToolbarButton(i));
    w.Int(s.ToolbarDock);
    w.Int(s.ShortcutOffer);
    w.Int(s.AboutPageMode);
    w.String(s.AboutPageFile);
    w.Int(s.IndexPageMode);
    w.String(s.IndexPageFile);
    w.Zeros(1);
    w.Empty(1);
    w.Int(s.ContextMenuEnabled);
    w.Zeros(3);
    w.Empty(1);
    for (int32_t v :
         {s.StampDay, s.StampMonth, s.StampYear, s.StampHour, s.StampMinute, s.StampSecond})
        w.Int(v);
    w.Empty(4);
    w.String(s.ResourceSuffix);
    w.String(s.StartAction);
    w.Empty(2);
    w.String(s.ExitAction);
    // The reader compares this count with the number of page records in the table.
    w.Int(pageCount);
    w.Magic(kSettingsEndMagic);
}

// Fills *error only when it is non-null and always returns false, so callers can write return
// Refuse(...).
bool Refuse(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Where the archive bytes go: a string, or a file written through a buffer.
class ArchiveOutput {
  public:
    virtual ~ArchiveOutput() = default;
    // Appends bytes; false with Error() on a write failure.
    virtual bool Append(std::string_view bytes) = 0;
    // Bytes appended so far.
    uint64_t Size() const { return size_; }
    const std::string& Error() const { return error_; }

  protected:
    uint64_t size_ = 0;
    std::string error_;
};

class StringOutput : public ArchiveOutput {
  public:
    explicit StringOutput(std::string& out) : out_(out) {}
    bool Append(std::string_view bytes) override {
        out_.append(bytes);
        size_ += bytes.size();
        return true;
    }

  private:
    std::string& out_;
};

// Size() counts bytes accepted, including those still buffered, so the offsets derived from it
// match the final file. The caller must call Flush; the destructor does not.
class FileOutput : public ArchiveOutput {
  public:
    FileOutput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
        buffer_.reserve(kBuffer);
    }
    bool Append(std::string_view bytes) override {
        size_ += bytes.size();
        // A full buffer is flushed first, then a chunk of at least kBuffer bypasses it: with 900
        // KiB buffered, a 200 KiB append flushes the 900 KiB and buffers the 200 KiB.
        if (buffer_.size() + bytes.size() > kBuffer && !Flush()) return false;
        if (bytes.size() >= kBuffer) return WriteAll(bytes);
        buffer_.append(bytes);
        return true;
    }
    bool Flush() {
        const bool ok = WriteAll(buffer_);
        buffer_.clear();
        return ok;
    }

  private:
    static constexpr std::size_t kBuffer = 1u << 20;
    // Retries on EINTR and continues after short writes; a write that returns 0 counts as a
    // failure, so the loop cannot spin forever.
    bool WriteAll(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = "cannot write " + path_ + ": " + vm::fileio::ErrnoText(errno);
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    int fd_;
    std::string path_;
    std::string buffer_;
};

// Checks what can be checked before anything is written.
bool CheckBook(const BookInput& book, std::string* error) {
    // Runs before any output, so both entry points can fail without writing anything.
    if (book.Pages.empty()) return Refuse(error, "the book has no pages");
    // The 64-byte trailer field must keep at least one terminating zero byte, so 63 bytes is the
    // longest name.
    if (book.InstanceName.size() >= kInstanceNameSize)
        return Refuse(error, "the instance name is longer than 63 bytes");
    if (book.InstanceName.find('\0') != std::string::npos)
        return Refuse(error, "the instance name holds a zero byte");
    // The page count is stored in 32-bit fields.
    if (book.Pages.size() > 0x7FFFFFFF) return Refuse(error, "too many pages");
    for (const BookPageInput& page : book.Pages) {
        std::string why;
        if (!CheckPageName(page.Entry.FileName, nullptr, &why))
            return Refuse(error, "page \"" + page.Entry.FileName + "\": " + why);
    }
    return true;
}

// Appends the archive for a base of baseSize bytes to out: settings, then
// each page read, encoded and written in turn (only one page is held at a
// time), the splash image, the page table, the constants and the trailer.
bool AppendArchive(const BookInput& book, uint64_t baseSize, ArchiveOutput& out,
                   std::string* error) {
    // Repeats the check because BuildArchive reaches this point without calling CheckBook itself.
    if (!CheckBook(book, error)) return false;
    auto failed = [&]() { return Refuse(error, out.Error()); };
    std::string section;
    SectionWriter w(section);
    // Positions are absolute in the finished file: baseSize plus what out already holds. WriteBook
    // passes 0 because its output already contains the viewer.
    const uint64_t settingsAt = baseSize + out.Size();
    WriteSettings(w, book.Settings, static_cast<int32_t>(book.Pages.size()));
    if (!out.Append(section)) return failed();

    const uint64_t dataAt = baseSize + out.Size();
    std::vector<PageEntry> entries;
    entries.reserve(book.Pages.size());
    std::string stored;
    for (const BookPageInput& page : book.Pages) {
        PageEntry e = page.Entry;
        std::string relative;
        // CheckBook has already accepted every name, so the result is ignored; only the normalized
        // '/' form is taken.
        CheckPageName(e.FileName, &relative, nullptr);
        e.FileName = relative;
        const std::string* content = &page.Content;
        std::optional<std::string> fromFile;
        // A SourcePath overrides Content. The file is released right after encoding, so at most
        // one page's content is held.
        if (!page.SourcePath.empty()) {
            fromFile = vm::fileio::ReadFile(page.SourcePath);
            if (!fromFile) return Refuse(error, "cannot read the page " + page.SourcePath);
            content = &*fromFile;
        }
        if (e.Compressed)
            stored = EncodeBytes(*content, book.Level);
        else
            stored.assign(*content);
        fromFile.reset();
        // Page offsets count from dataAt, not from the start of the file: with a 400-byte settings
        // section after a 1000-byte base, dataAt is 1400, the first page has offset 0 and, if it
        // stores 300 bytes, the next page has offset 300.
        const uint64_t offset = out.Size() - (dataAt - baseSize);
        if (offset > kMaxOffset || stored.size() > kMaxOffset ||
            baseSize + out.Size() + stored.size() > kMaxOffset)
            return Refuse(error, "the book is larger than 2 GB");
        e.Offset = static_cast<int32_t>(offset);
        e.StoredSize = static_cast<int32_t>(stored.size());
        // Scrambling keeps the size, so StoredSize recorded above still holds.
        ScrambleBytes(stored, kDataKey);
        if (!out.Append(stored)) return failed();
        // Only the table entry (names and texts) stays for the table.
        entries.push_back(std::move(e));
    }
    // Releases the capacity held for the largest page before the splash image and the table are
    // built.
    std::string().swap(stored);

    uint64_t splashAt = 0, splashSize = 0;
    // The splash image is always encoded, whatever the pages' Compressed flags say. Without one,
    // splashAt and splashSize stay 0 in the trailer.
    if (!book.SplashBitmap.empty()) {
        std::string splash = EncodeBytes(book.SplashBitmap, book.Level);
        ScrambleBytes(splash, kDataKey);
        splashAt = baseSize + out.Size();
        splashSize = splash.size();
        if (!out.Append(splash)) return failed();
    }

    // The section string still holds the settings, which were already appended.
    section.clear();
    const uint64_t tableAt = baseSize + out.Size();
    w.Magic(kPageTableMagic);
    w.Int(static_cast<int32_t>(entries.size()));
    for (const PageEntry& e : entries) {
        w.Magic(kPageEntryMagic);
        w.String(e.FileName);
        w.Zeros(1);
        w.Int(e.Offset);
        w.Int(e.StoredSize);
        w.Int(e.Searchable);
        w.Int(e.Listed);
        w.Int(e.Compressed);
        w.String(e.PageTitle);
        w.String(e.Description);
        w.String(e.Keywords);
        w.String(e.SortKey);
        w.Int(e.ExpandVariables);
    }
    // The table has not been appended yet, so its length in section gives where the constants
    // start.
    const uint64_t constantsAt = tableAt + section.size();
    w.Magic(kConstantsMagic);
    w.Int(book.ConstantsFlag);
    w.Int(static_cast<int32_t>(book.Constants.size()));
    for (const BookConstant& k : book.Constants) {
        w.Magic(kConstantMagic);
        w.String(k.Name);
        w.String(k.SecondText);
        w.String(k.Value);
        w.Int(k.Unused);
        w.Int(k.Kind);
    }
    // The table, the constants and the trailer go out in one Append, so their total is checked
    // before the trailer is built.
    if (tableAt + section.size() + kTrailerSize > kMaxOffset)
        return Refuse(error, "the book is larger than 2 GB");

    // Magic, eight integers, the 64-byte name and the end magic: 4 + 32 + 64 + 4 = 104 bytes,
    // kTrailerSize.
    w.Magic(kTrailerMagic);
    w.Int(0);
    w.Int(static_cast<int32_t>(settingsAt));
    w.Int(0);
    w.Int(static_cast<int32_t>(tableAt));
    w.Int(static_cast<int32_t>(dataAt));
    w.Int(static_cast<int32_t>(constantsAt));
    w.Int(static_cast<int32_t>(splashAt));
    w.Int(static_cast<int32_t>(splashSize));
    // The name is padded with zero bytes and added raw, without masking, unlike the strings
    // written through String.
    std::string name(kInstanceNameSize, '\0');
    std::memcpy(name.data(), book.InstanceName.data(), book.InstanceName.size());
    section += name;
    w.Magic(kTrailerEndMagic);
    if (!out.Append(section)) return failed();
    return true;
}

}  // namespace

bool BuildArchive(const BookInput& book, uint64_t baseSize, std::string& archive,
                  std::string* error) {
    archive.clear();
    StringOutput out(archive);
    if (AppendArchive(book, baseSize, out, error)) return true;
    // No partial archive is left in the caller's string.
    archive.clear();
    return false;
}

bool WriteBook(const std::string& viewerPath, const BookInput& book, const std::string& outPath,
               std::string* error) {
    using vm::fileio::ErrnoText;
    if (!CheckBook(book, error)) return false;
    // A viewer whose own trailer already reads as valid is refused, so a book is never appended to
    // a book.
    BookArchive probe;
    if (!probe.Open(viewerPath)) return Refuse(error, "cannot read the viewer " + viewerPath);
    {
        ArchiveTrailer t;
        if (probe.ReadTrailer(t))
            return Refuse(error, viewerPath + " already holds a book; give the plain viewer");
    }
    const int base = ::open(viewerPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (base < 0) return Refuse(error, "cannot read the viewer " + viewerPath);

    // A temporary file beside the book, renamed over it once complete and on disk.
    const std::size_t slash = outPath.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : outPath.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? outPath : outPath.substr(slash + 1);
    // A hidden name in the target's folder keeps the rename within one file system: "out/book"
    // gives "out/.book.tmpXXXXXX". The leaf is cut to 100 bytes.
    std::string tmp = (dir == "." ? std::string() : dir) + "." + leaf.substr(0, 100) + ".tmpXXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        ::close(base);
        return Refuse(error, "cannot write " + outPath + ": " + ErrnoText(e));
    }
    // Given outPath rather than tmp, so write errors name the target file.
    FileOutput out(fd, outPath);
    std::string why;
    bool ok = true;
    {
        std::string chunk(1u << 16, '\0');
        for (;;) {
            const ssize_t n = ::read(base, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = "cannot read the viewer " + viewerPath + ": " + ErrnoText(errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            if (!out.Append(std::string_view(chunk.data(), static_cast<std::size_t>(n)))) {
                why = out.Error();
                ok = false;
                break;
            }
        }
    }
    ::close(base);
    // The output already holds the base: its size counts in every offset.
    ok = ok && AppendArchive(book, 0, out, &why);
    if (ok && !out.Flush()) {
        ok = false;
        why = out.Error();
    }
    // The book must run as a program.
    if (ok && ::fchmod(fd, 0755) != 0) {
        ok = false;
        why = "cannot make " + outPath + " executable: " + ErrnoText(errno);
    }
    // EINVAL from fsync is ignored, because it means the file cannot be synced.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
        ok = false;
        why = "cannot write " + outPath + ": " + ErrnoText(errno) + " (while saving it to disk)";
    }
    // The descriptor is always closed; a close error is reported only when nothing failed before
    // it.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = "cannot write " + outPath + ": " + ErrnoText(errno);
    }
    if (ok && ::rename(tmp.c_str(), outPath.c_str()) != 0) {
        ok = false;
        why = "cannot write " + outPath + ": " + ErrnoText(errno);
    }
    // After any failure the temporary file is removed and the target stays as it was.
    if (!ok) {
        ::unlink(tmp.c_str());
        return Refuse(error, why);
    }
    // Syncing the folder puts the rename itself on disk; a folder that cannot be opened is skipped
    // silently.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        const int rc = ::fsync(dirFd);
        const int e = errno;
        ::close(dirFd);
        if (rc != 0 && e != EINVAL)
            return Refuse(error, "cannot write " + outPath + ": " + ErrnoText(e) +
                                     " (while saving its folder to disk)");
    }
    return true;
}

}  // namespace bv
