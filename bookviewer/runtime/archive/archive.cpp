/*
 * Reads book archives laid out as sections found through a fixed-size trailer at the end of a file
 * or memory image, and writes their pages and splash bitmap back out. A ByteSource gives bounded
 * random reads; Cursor walks one section sequentially, undoing the integer mask and the text
 * scrambling and keeping the first error with its offset. LoadBook reads the trailer, then the
 * settings, page table and constants sections, and fills a ProjectContext only when every check
 * passes. ReadPage, ExtractPage and the splash readers need that context or its trailer.
 * Extraction stops once the book has written more than a multiple of its own size.
 */
#include "bookviewer/runtime/archive/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/fileio.h"

namespace bv {

// Random access to the bytes of an archive: a file or a memory image.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Total size in bytes.
    virtual uint64_t Size() const = 0;
    // Reads exactly size bytes at offset; false on a short read or an error.
    virtual bool ReadAt(uint64_t offset, void* buffer, std::size_t size) = 0;
};

namespace {

using vm::fileio::ErrnoText;

// Owns the descriptor and closes it on destruction; the size is fixed when the file is opened.
class FileSource : public ByteSource {
  public:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { ::close(fd_); }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, std::size_t size) override {
        // Written as a subtraction so that offset plus size cannot overflow; a read past the size
        // taken at open fails before any I/O.
        if (offset > size_ || size > size_ - offset) return false;
        char* p = static_cast<char*>(buffer);
        while (size > 0) {
            // pread may return fewer bytes than asked, so the loop goes on until all bytes are in.
            // EINTR is retried, and a zero return (end of file) counts as a short read.
            ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
    uint64_t size_;
};

// The whole archive held in a string, as given to OpenMemory.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, void* buffer, std::size_t size) override {
        // Same bounds rule as FileSource: reads must lie inside the image, and a zero-size read at
        // the very end succeeds.
        if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
        if (size > 0) std::memcpy(buffer, bytes_.data() + offset, size);
        return true;
    }

  private:
    std::string bytes_;
};

// Sequential reading of masked values from a section, with a read-ahead
// buffer. The first failure is kept with the offset where it happened.
class Cursor {
  public:
    // Starts at offset with no buffered bytes; the first read fills the buffer.
    Cursor(ByteSource& source, uint64_t offset) : source_(source), pos_(offset) {}

    uint64_t Position() const { return pos_; }
    // Zero, never a wrapped value, once the position is at or past the end.
    uint64_t Remaining() const { return pos_ < source_.Size() ? source_.Size() - pos_ : 0; }
    const std::string& Error() const { return error_; }

    bool Raw(void* out, std::size_t size) {
        if (size > Remaining()) return Fail("short read");
        char* dst = static_cast<char*>(out);
        while (size > 0) {
            // Refills only when pos_ lies outside the buffered window, so consecutive small reads
            // share one ReadAt of up to kAhead bytes. Near the end the window shrinks to what is
            // left.
            if (pos_ < bufStart_ || pos_ >= bufStart_ + buf_.size()) {
                std::size_t want =
                    static_cast<std::size_t>(std::min<uint64_t>(kAhead, Remaining()));
                buf_.resize(want);
                if (!source_.ReadAt(pos_, buf_.data(), want)) {
                    buf_.clear();
                    return Fail("read error");
                }
                bufStart_ = pos_;
            }
            std::size_t at = static_cast<std::size_t>(pos_ - bufStart_);
            std::size_t n = std::min(size, buf_.size() - at);
            std::memcpy(dst, buf_.data() + at, n);
            dst += n;
            pos_ += n;
            size -= n;
        }
        return true;
    }

    // A masked 32-bit integer.
    bool Int(int32_t& value, const char* what) {
        // Four bytes, least significant first, then XOR with kIntegerMask; the result is
        // reinterpreted as signed.
        uint8_t b[4];
        if (!Raw(b, 4)) return Fail(std::string("short read at ") + what);
        uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        value = static_cast<int32_t>(v ^ kIntegerMask);
        return true;
    }

    // count masked integers that are not interpreted.
    bool SkipInts(int count, const char* what) {
        int32_t ignored;
        for (int i = 0; i < count; ++i) {
            if (!Int(ignored, what)) return false;
        }
        return true;
    }

    bool Magic(uint32_t expected, const char* what) {
        int32_t v;
        if (!Int(v, what)) return false;
        // The masked value is compared, so expected is the unmasked magic number.
        if (static_cast<uint32_t>(v) != expected) return Fail(std::string("bad magic of ") + what);
        return true;
    }

    // A masked string: length, then that many masked bytes.
    bool String(std::string& value, const char* what) {
        // A masked length, then that many bytes unscrambled with kTextKey.
        int32_t n;
        if (!Int(n, what)) return false;
        if (n < 0) return Fail(std::string("negative length of ") + what);
        // Checked against the bytes left before resizing, so a damaged length cannot make the
        // string allocate more than the file holds.
        if (static_cast<uint64_t>(n) > Remaining())
            return Fail(std::string("length of ") + what + " runs past the end of the file");
        value.resize(static_cast<std::size_t>(n));
        if (n > 0 && !Raw(value.data(), value.size())) return false;
        ScrambleBytes(value, kTextKey);
        return true;
    }

    bool SkipStrings(int count, const char* what) {
        std::string ignored;
        for (int i = 0; i < count; ++i) {
            if (!String(ignored, what)) return false;
        }
        return true;
    }

    bool Fail(std::string reason) {
        // Only the first reason is kept; later failures on the same cursor return false without
        // replacing it. The offset is the position at the moment of failure, for example 40 for a
        // bad magic read from 36.
        if (error_.empty()) error_ = reason + " (offset " + std::to_string(pos_) + ")";
        return false;
    }

  private:
    // Size of each read-ahead refill (64 KiB).
    static constexpr std::size_t kAhead = 65536;
    ByteSource& source_;
    uint64_t pos_;
    std::vector<char> buf_;
    uint64_t bufStart_ = 0;
    std::string error_;
};

// Reads the settings section field by field in its stored order, skipping the values BookSettings
// does not keep; the && chain stops at the first failing read, whose reason stays in the cursor.
// Moving, adding or dropping a call shifts every later field.
bool ReadSettings(Cursor& c, BookSettings& s) {
    return c.Magic(kSettingsMagic, "book settings") && c.SkipStrings(1, "settings") &&
           c.SkipInts(21, "settings") && c.SkipInts(1, "settings") &&
           c.String(s.BookName, "BookName") && c.String(s.Title, "Title") &&
           c.String(s.InfoName, "InfoName") && c.String(s.InfoAddress, "InfoAddress") &&
           c.String(s.InfoLink, "InfoLink") && c.String(s.Subtitle, "Subtitle") &&
           c.String(s.Notice, "Notice") && c.SkipInts(16, "settings") &&
           c.SkipInts(3, "settings") && c.SkipStrings(2, "settings") &&
           c.Int(s.ExternalLinksInBrowser, "ExternalLinksInBrowser") &&
           c.Int(s.WindowWidth, "WindowWidth") && c.Int(s.WindowHeight, "WindowHeight") &&
           c.Int(s.WindowPosition, "WindowPosition") && c.String(s.StartMessage, "StartMessage") &&
           c.Int(s.ShowResultScore, "ShowResultScore") &&
           c.Int(s.ShowResultDescription, "ShowResultDescription") &&
           c.Int(s.PageColour4, "PageColour4") && c.Int(s.PanelColour1, "PanelColour1") &&
           c.Int(s.PanelColour2, "PanelColour2") && c.Int(s.PageColour1, "PageColour1") &&
           c.Int(s.PageColour2, "PageColour2") && c.Int(s.PageColour3, "PageColour3") &&
           c.Int(s.ShowIndexDescription, "ShowIndexDescription") &&
           c.Int(s.Resizable, "Resizable") && c.Int(s.MinimizeBox, "MinimizeBox") &&
           c.Int(s.MaximizeBox, "MaximizeBox") && c.Int(s.AlwaysOnTop, "AlwaysOnTop") &&
           c.Int(s.ShowMenu, "ShowMenu") && c.Int(s.ShowToolbar, "ShowToolbar") &&
           c.Int(s.ToolbarToggleEnabled, "ToolbarToggleEnabled") &&
           c.Int(s.ToolbarText, "ToolbarText") && c.Int(s.TopicsPopup, "TopicsPopup") &&
           c.Int(s.ShowStatusBar, "ShowStatusBar") &&
           c.Int(s.StatusBarToggleEnabled, "StatusBarToggleEnabled") &&
           c.Int(s.ToolbarButton0, "ToolbarButton0") && c.Int(s.ToolbarButton1, "ToolbarButton1") &&
           c.Int(s.ToolbarButton2, "ToolbarButton2") && c.Int(s.ToolbarButton3, "ToolbarButton3") &&
           c.Int(s.ToolbarButton4, "ToolbarButton4") && c.Int(s.ToolbarButton5, "ToolbarButton5") &&
           c.Int(s.ToolbarButton6, "ToolbarButton6") && c.Int(s.ToolbarButton7, "ToolbarButton7") &&
           c.Int(s.ToolbarButton8, "ToolbarButton8") && c.Int(s.ToolbarButton9, "ToolbarButton9") &&
           c.Int(s.ToolbarButton10, "ToolbarButton10") &&
           c.Int(s.ToolbarButton11, "ToolbarButton11") &&
           c.Int(s.ToolbarButton12, "ToolbarButton12") && c.Int(s.ToolbarDock, "ToolbarDock") &&
           c.Int(s.ShortcutOffer, "ShortcutOffer") && c.Int(s.AboutPageMode, "AboutPageMode") &&
           c.String(s.AboutPageFile, "AboutPageFile") && c.Int(s.IndexPageMode, "IndexPageMode") &&
           c.String(s.IndexPageFile, "IndexPageFile") && c.SkipInts(1, "settings") &&
           c.SkipStrings(1, "settings") && c.Int(s.ContextMenuEnabled, "ContextMenuEnabled") &&
           c.SkipInts(3, "settings") && c.SkipStrings(1, "settings") &&
           c.Int(s.StampDay, "StampDay") && c.Int(s.StampMonth, "StampMonth") &&
           c.Int(s.StampYear, "StampYear") && c.Int(s.StampHour, "StampHour") &&
           c.Int(s.StampMinute, "StampMinute") && c.Int(s.StampSecond, "StampSecond") &&
           c.SkipStrings(4, "settings") && c.String(s.ResourceSuffix, "ResourceSuffix") &&
           c.String(s.StartAction, "StartAction") && c.SkipStrings(2, "settings") &&
           c.String(s.ExitAction, "ExitAction") && c.Int(s.PageCount, "PageCount") &&
           c.Magic(kSettingsEndMagic, "book settings end");
}

// One page-table record. Offset is relative to the trailer's DataBaseOffset, and the skipped
// integer sits between the name and the offset.
bool ReadPageEntry(Cursor& c, PageEntry& e) {
    return c.Magic(kPageEntryMagic, "page record") && c.String(e.FileName, "FileName") &&
           c.SkipInts(1, "page record") && c.Int(e.Offset, "Offset") &&
           c.Int(e.StoredSize, "StoredSize") && c.Int(e.Searchable, "Searchable") &&
           c.Int(e.Listed, "Listed") && c.Int(e.Compressed, "Compressed") &&
           c.String(e.PageTitle, "PageTitle") && c.String(e.Description, "Description") &&
           c.String(e.Keywords, "Keywords") && c.String(e.SortKey, "SortKey") &&
           c.Int(e.ExpandVariables, "ExpandVariables");
}

// One constants record; Kind decides later whether Value goes through the markup conversion.
bool ReadConstant(Cursor& c, BookConstant& k) {
    return c.Magic(kConstantMagic, "constant record") && c.String(k.Name, "constant Name") &&
           c.String(k.SecondText, "constant text") && c.String(k.Value, "constant Value") &&
           c.Int(k.Unused, "constant record") && c.Int(k.Kind, "constant Kind");
}

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation.
MarkupConversion& MarkupHook() {
    static MarkupConversion hook;
    return hook;
}

// Adds a '/' only when folder lacks one: ("out", "a.html") gives "out/a.html", ("out/", "a.html")
// gives "out/a.html", ("", "a.html") gives "a.html".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Creates a unique temporary file in folder with the archive prefix and the
// given suffix; returns its descriptor and path, or -1.
int MakeTempFile(const std::string& folder, const char* suffix, std::string& path) {
    // mkostemps replaces the six X's and keeps the suffix, whose length tells it where the X's
    // end; the buffer must be writable and NUL-terminated.
    std::string pattern = JoinPath(folder, std::string(kTempPrefix) + "XXXXXX" + suffix);
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkostemps(buf.data(), static_cast<int>(std::strlen(suffix)), O_CLOEXEC);
    if (fd >= 0) path.assign(buf.data());
    return fd;
}

// Loops over partial writes and retries EINTR; a zero-byte write counts as failure so the loop
// cannot spin.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The final return covers values outside the listed enumerators.
const char* LoadFailureMessage(LoadFailure failure) {
    switch (failure) {
        case LoadFailure::None:
            return "";
        case LoadFailure::Unreadable:
            return "The book could not be read: its data is missing or damaged.";
        case LoadFailure::NoPages:
            return "The book holds no pages.";
        case LoadFailure::PageCountMismatch:
            return "The book is damaged: its page count does not match its page table.";
    }
    return "";
}

void SetMarkupConversion(MarkupConversion conversion) {
    MarkupHook() = std::move(conversion);
}

std::string ConvertConstantToMarkup(const std::string& text) {
    // Identity until the scripting library installs its text-to-markup
    // conversion with SetMarkupConversion.
    const MarkupConversion& hook = MarkupHook();
    return hook ? hook(text) : text;
}

// Turns a stored page name into a relative path under the extraction folder, or refuses it with a
// reason. Backslashes count as separators, and empty and "." parts are dropped: "./docs\\\\x.html"
// gives "docs/x.html". Any ".." part, a leading '/', a drive letter such as "C:" and a trailing
// '/' are refused.
bool CheckPageName(const std::string& fileName, std::string* relative, std::string* reason) {
    auto refuse = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    if (fileName.empty()) return refuse("the page has no file name");
    if (fileName.find('\0') != std::string::npos) return refuse("the file name holds a zero byte");
    std::string name = fileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.front() == '/') return refuse("the file name is an absolute path");
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return refuse("the file name starts with a drive letter");
    std::string clean;
    std::size_t start = 0;
    // The <= bound also handles the part after the last slash; start moves one past each slash, so
    // a name ending in '/' yields a final empty part.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") return refuse("the file name holds a \"..\" component");
        if (!part.empty() && part != ".") {
            if (!clean.empty()) clean += '/';
            clean += part;
        }
        start = end + 1;
    }
    if (clean.empty()) return refuse("the file name names no file");
    // "docs/" would clean to "docs", so the trailing slash is checked on the raw name.
    if (name.back() == '/') return refuse("the file name names a folder");
    if (relative) *relative = clean;
    return true;
}

// TMPDIR when it is set and not empty, else /tmp.
std::string SystemTempFolder() {
    const char* t = std::getenv("TMPDIR");
    if (t && *t) return t;
    return "/tmp";
}

BookArchive::BookArchive() : tempFolder_(SystemTempFolder()) {}

BookArchive::~BookArchive() = default;

// Replaces any earlier reason and returns false, so callers can write return Fail(...).
bool BookArchive::Fail(std::string reason) {
    error_ = std::move(reason);
    return false;
}

// Records the failure kind as well, for LoadFailureMessage.
bool BookArchive::LoadFail(LoadFailure failure, std::string reason) {
    loadFailure_ = failure;
    return Fail(std::move(reason));
}

bool BookArchive::OpenSelf() {
    char buf[PATH_MAX + 1];
    // readlink does not NUL-terminate, hence the string built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return Fail("cannot find the program's own file: " + ErrnoText(errno));
    return Open(std::string(buf, static_cast<std::size_t>(n)));
}

// Closes any open archive first, so a failed open leaves nothing open.
bool BookArchive::Open(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot open " + path + ": " + ErrnoText(errno));
    struct stat st {};
    // Only regular files are accepted, since the trailer is located from the size that fstat
    // reports.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(path + " is not a regular file");
    }
    // The source owns fd from here; Close or a later Open releases it.
    source_ = std::make_unique<FileSource>(fd, static_cast<uint64_t>(st.st_size));
    path_ = path;
    return true;
}

// path_ stays empty for a memory image.
bool BookArchive::OpenMemory(std::string bytes) {
    Close();
    source_ = std::make_unique<MemorySource>(std::move(bytes));
    return true;
}

void BookArchive::Close() {
    source_.reset();
    path_.clear();
}

bool BookArchive::IsOpen() const {
    return source_ != nullptr;
}

uint64_t BookArchive::Size() const {
    return source_ ? source_->Size() : 0;
}

// The trailer occupies the last kTrailerSize bytes. The instance name is a fixed buffer that must
// hold a zero byte, and the text before it becomes InstanceName.
bool BookArchive::ReadTrailer(ArchiveTrailer& trailer) {
    if (!source_) return Fail("no archive is open");
    uint64_t size = source_->Size();
    if (size < kTrailerSize) return Fail("the file is too short to hold a book");
    Cursor c(*source_, size - kTrailerSize);
    ArchiveTrailer t;
    char name[kInstanceNameSize];
    if (!c.Magic(kTrailerMagic, "trailer") || !c.Int(t.Reserved, "trailer") ||
        !c.Int(t.SettingsOffset, "trailer") || !c.Int(t.ReservedSectionOffset, "trailer") ||
        !c.Int(t.PageTableOffset, "trailer") || !c.Int(t.DataBaseOffset, "trailer") ||
        !c.Int(t.ConstantsOffset, "trailer") || !c.Int(t.SplashOffset, "trailer") ||
        !c.Int(t.SplashSize, "trailer") || !c.Raw(name, sizeof name) ||
        !c.Magic(kTrailerEndMagic, "trailer end")) {
        // The prefix "bad magic of trailer (" matches only the opening magic, since Fail appends "
        // (offset"; a bad end magic reads "bad magic of trailer end" and counts as malformed.
        if (c.Error().rfind("bad magic of trailer (", 0) == 0)
            return Fail("the file holds no book (no archive trailer)");
        return Fail("malformed archive trailer: " + c.Error());
    }
    const void* zero = std::memchr(name, 0, sizeof name);
    if (!zero) return Fail("malformed archive trailer: the instance name is not terminated");
    t.InstanceName.assign(name, static_cast<const char*>(zero) - name);
    trailer = std::move(t);
    return true;
}

// Checks each section in turn and writes into context only at the end, so a failure leaves the
// context as it was. Reads reset loadFailure_ first; on success error_ is cleared and the write
// allowance for extraction is set from the file size.
bool BookArchive::LoadBook(ProjectContext& context) {
    loadFailure_ = LoadFailure::None;
    ArchiveTrailer trailer;
    if (!ReadTrailer(trailer)) return LoadFail(LoadFailure::Unreadable, error_);
    const uint64_t size = source_->Size();
    // A section must start strictly inside the file; DataBaseOffset alone may equal the size,
    // which is what a book whose pages are all empty needs.
    auto inFile = [&](int32_t offset) {
        return offset >= 0 && static_cast<uint64_t>(offset) < size;
    };
    if (!inFile(trailer.SettingsOffset) || !inFile(trailer.PageTableOffset) ||
        !inFile(trailer.ConstantsOffset) || trailer.DataBaseOffset < 0 ||
        static_cast<uint64_t>(trailer.DataBaseOffset) > size)
        return LoadFail(LoadFailure::Unreadable, "a section offset lies outside the file");

    BookSettings settings;
    {
        Cursor c(*source_, static_cast<uint64_t>(trailer.SettingsOffset));
        if (!ReadSettings(c, settings))
            return LoadFail(LoadFailure::Unreadable, "book settings: " + c.Error());
    }

    std::vector<PageEntry> pages;
    {
        Cursor c(*source_, static_cast<uint64_t>(trailer.PageTableOffset));
        int32_t count = 0;
        if (!c.Magic(kPageTableMagic, "page table") || !c.Int(count, "page count"))
            return LoadFail(LoadFailure::Unreadable, "page table: " + c.Error());
        // Each record takes at least kMinPageEntrySize bytes, so a count the rest of the file
        // cannot hold is refused before reserve allocates for it.
        if (count < 0 || static_cast<uint64_t>(count) * kMinPageEntrySize > c.Remaining())
            return LoadFail(LoadFailure::Unreadable, "page table: " + std::to_string(count) +
                                                         " records cannot fit in the file");
        pages.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            PageEntry e;
            if (!ReadPageEntry(c, e))
                return LoadFail(LoadFailure::Unreadable,
                                "page record " + std::to_string(i) + ": " + c.Error());
            // Clamped at zero only so the sum is formed without a negative value; a negative
            // Offset is refused on the next line anyway.
            uint64_t start = static_cast<uint64_t>(trailer.DataBaseOffset) +
                             static_cast<uint64_t>(std::max<int32_t>(e.Offset, 0));
            if (e.Offset < 0 || e.StoredSize < 0 || start > size ||
                static_cast<uint64_t>(e.StoredSize) > size - start)
                return LoadFail(LoadFailure::Unreadable, "page record " + std::to_string(i) + " (" +
                                                             e.FileName +
                                                             "): its data lies outside the file");
            pages.push_back(std::move(e));
        }
        // No two pages may share stored bytes: bookpack never writes that, and
        // a table of records all pointing at one large range would make a small
        // book write without end. Empty ranges share nothing.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].StoredSize > 0) order.push_back(i);
        // Ties on Offset keep table order, so the reported pair is stable.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return pages[a].Offset != pages[b].Offset ? pages[a].Offset < pages[b].Offset : a < b;
        });
        // With ranges sorted by start, any overlap shows up between neighbours. For example 0+100
        // and 50+10 fail because 50 < 100, while 0+100 and 100+20 pass.
        for (std::size_t k = 1; k < order.size(); ++k) {
            const PageEntry& before = pages[order[k - 1]];
            const PageEntry& after = pages[order[k]];
            // Widened to 64 bits so Offset plus StoredSize cannot overflow int32.
            if (static_cast<int64_t>(after.Offset) <
                static_cast<int64_t>(before.Offset) + before.StoredSize) {
                const std::size_t a = std::min(order[k - 1], order[k]);
                const std::size_t b = std::max(order[k - 1], order[k]);
                return LoadFail(LoadFailure::Unreadable,
                                "page records " + std::to_string(a) + " (" + pages[a].FileName +
                                    ") and " + std::to_string(b) + " (" + pages[b].FileName +
                                    ") share stored data; pages may not overlap");
            }
        }
    }

    int32_t constantsFlag = 0;
    std::vector<BookConstant> constants;
    {
        Cursor c(*source_, static_cast<uint64_t>(trailer.ConstantsOffset));
        int32_t count = 0;
        if (!c.Magic(kConstantsMagic, "constants list") || !c.Int(constantsFlag, "ConstantsFlag") ||
            !c.Int(count, "constant count"))
            return LoadFail(LoadFailure::Unreadable, "constants list: " + c.Error());
        if (count < 0 || static_cast<uint64_t>(count) * kMinConstantSize > c.Remaining())
            return LoadFail(LoadFailure::Unreadable, "constants list: " + std::to_string(count) +
                                                         " records cannot fit in the file");
        constants.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            BookConstant k;
            if (!ReadConstant(c, k))
                return LoadFail(LoadFailure::Unreadable,
                                "constant record " + std::to_string(i) + ": " + c.Error());
            constants.push_back(std::move(k));
        }
    }

    // Only Kind 1 and Kind 3 constants pass through the markup conversion; other kinds keep their
    // text.
    for (BookConstant& k : constants) {
        if (k.Kind == 1 || k.Kind == 3) k.Value = ConvertConstantToMarkup(k.Value);
    }

    // These checks come after every section has been read, so a damaged section reports Unreadable
    // before a page count problem. A PageCount of 0 gives NoPages even when records exist.
    if (settings.PageCount == 0) return LoadFail(LoadFailure::NoPages, "PageCount is 0");
    // A negative count becomes a huge size_t and mismatches too; the explicit test keeps that case
    // clear.
    if (static_cast<std::size_t>(settings.PageCount) != pages.size() || settings.PageCount < 0)
        return LoadFail(LoadFailure::PageCountMismatch,
                        "PageCount " + std::to_string(settings.PageCount) + " but " +
                            std::to_string(pages.size()) + " page records");

    context.Settings = std::move(settings);
    context.Pages = std::move(pages);
    context.Trailer = std::move(trailer);
    context.ConstantsFlag = constantsFlag;
    context.Constants = std::move(constants);
    context.Loaded = true;
    // Total bytes ExtractPage may write for this book, counted in written_ from zero.
    writeAllowance_ = kWriteAllowanceFactor * size + kWriteAllowanceSlack;
    written_ = 0;
    error_.clear();
    return true;
}

// Finds where page index's stored bytes start, checked against the current source size, since the
// context may come from another load.
bool BookArchive::ReadStored(const ProjectContext& context, std::size_t index, uint64_t* start) {
    if (!source_) return Fail("no archive is open");
    if (index >= context.Pages.size()) return Fail("no page " + std::to_string(index));
    const PageEntry& e = context.Pages[index];
    int64_t s = static_cast<int64_t>(context.Trailer.DataBaseOffset) + e.Offset;
    uint64_t size = source_->Size();
    if (context.Trailer.DataBaseOffset < 0 || e.Offset < 0 || e.StoredSize < 0 ||
        static_cast<uint64_t>(s) > size || static_cast<uint64_t>(e.StoredSize) > size - s)
        return Fail(e.FileName + ": its data lies outside the file");
    *start = static_cast<uint64_t>(s);
    return true;
}

// Reads the stored bytes, unscrambles them with kDataKey, and decodes them when the record is
// marked compressed; decoding is capped at maxDecoded_. The content is left as it was on failure
// before the decode step.
bool BookArchive::ReadPage(const ProjectContext& context, std::size_t index, std::string& content) {
    uint64_t start = 0;
    if (!ReadStored(context, index, &start)) return false;
    const PageEntry& e = context.Pages[index];
    std::string stored(static_cast<std::size_t>(e.StoredSize), '\0');
    if (!source_->ReadAt(start, stored.data(), stored.size()))
        return Fail(e.FileName + ": short read of page data");
    ScrambleBytes(stored, kDataKey);
    if (!e.Compressed) {
        content = std::move(stored);
        return true;
    }
    std::string why;
    if (!DecodeBytes(stored, content, &why, maxDecoded_)) return Fail(e.FileName + ": " + why);
    return true;
}

// Writes one page under folder, either straight to its file or into batch_ when one is set. On
// success written_ grows by the bytes produced and, when asked, written reports the path and any
// folders made; on failure a file it made is removed, but folders it made stay.
bool BookArchive::ExtractPage(const ProjectContext& context, std::size_t index,
                              const std::string& folder, ExtractedPage* written) {
    // Cleared first so a failure never leaves a previous page's path.
    if (written) *written = ExtractedPage{};
    uint64_t start = 0;
    if (!ReadStored(context, index, &start)) return false;
    const PageEntry& e = context.Pages[index];
    std::string relative, why;
    if (!CheckPageName(e.FileName, &relative, &why))
        return Fail("page \"" + e.FileName + "\" refused: " + why);

    // Subfolders inside the extraction folder; an existing one must be a real
    // folder, never a link that could lead outside.
    std::string target = JoinPath(folder, relative);
    // Creates each parent level in turn: "a/b/c.html" gives folder/a, then folder/a/b. A new
    // folder is private (0700).
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        std::string sub = JoinPath(folder, relative.substr(0, slash));
        if (::mkdir(sub.c_str(), 0700) == 0) {
            if (written) written->CreatedFolders.push_back(sub);
            continue;
        }
        struct stat st {};
        // lstat does not follow links, so an existing link to a folder fails S_ISDIR and is
        // refused.
        if (errno != EEXIST || ::lstat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail("cannot create folder " + sub + " for " + e.FileName);
    }

    // What this book may still write; a page that would pass it is refused.
    const uint64_t leftAllowed = written_ < writeAllowance_ ? writeAllowance_ - written_ : 0;
    // Reports the allowance and stops the book; the message says the later pages are not written.
    auto overAllowance = [&]() {
        return Fail(e.FileName + ": the book would write more than " +
                    std::to_string(writeAllowance_) + " bytes in total (" +
                    std::to_string(kWriteAllowanceFactor) +
                    " times its size); the rest of its pages are not written");
    };
    // Plain pages are checked against the allowance before anything is written, since their size
    // is known from the record.
    if (!e.Compressed && static_cast<uint64_t>(e.StoredSize) > leftAllowed) return overAllowance();
    // For compressed pages the decoder itself stops at the smaller of the decode cap and what is
    // left of the allowance.
    const uint64_t limit = std::min(maxDecoded_, leftAllowed);
    auto decodeFailed = [&](const std::string& reason) {
        // A size overflow means the allowance was passed only when the allowance, not maxDecoded_,
        // set the limit. With a cap of 100 MB and 10 MB left, a 20 MB page reports the allowance.
        if (limit < maxDecoded_ && reason == "decoded data is larger than the allowed size")
            return overAllowance();
        return Fail(e.FileName + ": " + reason);
    };

    // Compressed pages are decoded from the stored bytes held in memory:
    // no file stands between the archive and the page.
    if (e.Compressed) {
        // stored_ is reused across pages to avoid an allocation per page; TrimBuffers bounds what
        // it keeps.
        stored_.resize(static_cast<std::size_t>(e.StoredSize));
        if (!source_->ReadAt(start, stored_.data(), stored_.size()))
            return Fail(e.FileName + ": short read of page data");
        ScrambleBytes(stored_.data(), stored_.size(), kDataKey);
    }

    if (batch_ != nullptr) {
        // The page is decoded in memory and handed to the batch, which writes
        // it beside its name and renames it over the old file at Commit.
        const std::string* bytes = &stored_;
        if (e.Compressed) {
            std::string reason;
            if (!DecodeBytes(stored_, page_, &reason, limit)) return decodeFailed(reason);
            bytes = &page_;
        } else {
            stored_.resize(static_cast<std::size_t>(e.StoredSize));
            if (!source_->ReadAt(start, stored_.data(), stored_.size()))
                return Fail(e.FileName + ": short read of page data");
            ScrambleBytes(stored_.data(), stored_.size(), kDataKey);
        }
        // Add returns an empty string on success and the reason otherwise.
        const std::string added = batch_->Add(target, *bytes);
        if (!added.empty()) return Fail(added);
        // Counted as the decoded size for compressed pages and the stored size for plain ones,
        // matching what lands on disk.
        written_ += bytes->size();
        if (written) written->Path = target;
        TrimBuffers();
        return true;
    }

    // Straight into the target: a plain page private to the user, a decoded
    // page with normal permissions.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          e.Compressed ? 0644 : 0600);
    // O_NOFOLLOW makes a link at the target name fail the open, and O_TRUNC replaces an existing
    // file's content.
    if (fd < 0) return Fail("cannot create " + target + ": " + ErrnoText(errno));
    bool ok = true;
    std::string failure;
    // Plain pages produce exactly their stored size; DecodeToFile overwrites this with the decoded
    // size.
    uint64_t produced = static_cast<uint64_t>(e.StoredSize);
    if (e.Compressed) {
        std::string reason;
        if (!DecodeToFile(stored_, fd, &reason, limit, &produced)) {
            ::close(fd);
            ::unlink(target.c_str());
            return decodeFailed(reason);
        }
    } else {
        // The buffer is never larger than the page, so a small page takes a small buffer.
        std::vector<char> chunk(static_cast<std::size_t>(
            std::min<uint64_t>(kCopyChunk, static_cast<uint64_t>(e.StoredSize))));
        uint64_t left = static_cast<uint64_t>(e.StoredSize);
        uint64_t at = start;
        while (left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, kCopyChunk));
            if (!source_->ReadAt(at, chunk.data(), n)) {
                ok = false;
                failure = e.FileName + ": short read of page data";
                break;
            }
            ScrambleBytes(chunk.data(), n, kDataKey);
            if (!WriteAll(fd, chunk.data(), n)) {
                ok = false;
                failure = "cannot write " + target + ": " + ErrnoText(errno);
                break;
            }
            at += n;
            left -= n;
        }
    }
    // Close errors can report delayed write failures; they are only recorded when nothing failed
    // before.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = "cannot write " + target + ": " + ErrnoText(errno);
    }
    // A partly written file is removed so no truncated page is left behind.
    if (!ok) {
        ::unlink(target.c_str());
        return Fail(failure);
    }
    written_ += produced;
    if (written) written->Path = target;
    TrimBuffers();
    return true;
}

// Swapping with an empty string releases the capacity; buffers at or under 4 MiB are kept for the
// next page.
void BookArchive::TrimBuffers() {
    // One large page should not keep its buffers for the rest of the book.
    constexpr std::size_t kKeep = 4u << 20;
    if (stored_.capacity() > kKeep) std::string().swap(stored_);
    if (page_.capacity() > kKeep) std::string().swap(page_);
}

// Returns the splash bytes unscrambled but still encoded.
bool BookArchive::ReadStoredSplash(const ArchiveTrailer& trailer, std::string& stored) {
    if (!source_) return Fail("no archive is open");
    uint64_t size = source_->Size();
    // Same subtraction-based bounds rule as the page data; SplashOffset is checked not negative
    // before it is used in size - SplashOffset.
    if (trailer.SplashOffset < 0 || trailer.SplashSize < 0 ||
        static_cast<uint64_t>(trailer.SplashOffset) > size ||
        static_cast<uint64_t>(trailer.SplashSize) > size - trailer.SplashOffset)
        return Fail("the splash image lies outside the file");
    stored.assign(static_cast<std::size_t>(trailer.SplashSize), '\0');
    if (!source_->ReadAt(static_cast<uint64_t>(trailer.SplashOffset), stored.data(), stored.size()))
        return Fail("short read of the splash image");
    ScrambleBytes(stored, kDataKey);
    return true;
}

// A book without a splash gives an empty image and succeeds; on a decode failure the image is
// cleared.
bool BookArchive::ReadSplash(const ArchiveTrailer& trailer, std::string& image) {
    image.clear();
    if (!trailer.HasSplash()) return true;
    std::string stored;
    if (!ReadStoredSplash(trailer, stored)) return false;
    std::string why;
    if (!DecodeBytes(stored, image, &why, maxDecoded_)) {
        image.clear();
        return Fail("splash image: " + why);
    }
    return true;
}

// Decodes the splash into a new temporary .bmp file in tempFolder_ and gives its path; path stays
// empty when there is no splash or on failure, and a failed file is removed.
bool BookArchive::ExtractSplash(const ArchiveTrailer& trailer, std::string& path) {
    path.clear();
    if (!trailer.HasSplash()) return true;
    std::string image;
    if (!ReadStoredSplash(trailer, image)) return false;

    // Decoded from memory into one new temporary file named by the system.
    std::string out;
    // The system picks the name, so two extractions never share a file.
    const int fd = MakeTempFile(tempFolder_, ".bmp", out);
    if (fd < 0)
        return Fail("cannot create a temporary file in " + tempFolder_ + ": " + ErrnoText(errno));
    std::string why;
    bool ok = DecodeToFile(image, fd, &why, maxDecoded_);
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = "decoded data could not be written: " + ErrnoText(errno);
    }
    if (!ok) {
        ::unlink(out.c_str());
        return Fail("splash image: " + why);
    }
    path = out;
    return true;
}

// One archive per process, built on first call with the system temporary folder.
BookArchive& SelfArchive() {
    static BookArchive archive;
    return archive;
}

}  // namespace bv
