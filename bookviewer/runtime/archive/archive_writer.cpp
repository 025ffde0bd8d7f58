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

constexpr uint64_t kMaxOffset = 0x7FFFFFFF;

class SectionWriter {
  public:
    explicit SectionWriter(std::string& out) : out_(out) {}

    void Int(int32_t value) {
        uint32_t v = static_cast<uint32_t>(value) ^ kIntegerMask;
        char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
        out_.append(b, 4);
    }
    void Magic(uint32_t magic) { Int(static_cast<int32_t>(magic)); }
    void Zeros(int count) {
        for (int i = 0; i < count; ++i)
            Int(0);
    }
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
    for (int32_t v : {s.Resizable, s.MinimizeBox, s.MaximizeBox, s.AlwaysOnTop, s.ShowMenu,
                      s.ShowToolbar, s.ToolbarToggleEnabled, s.ToolbarText, s.TopicsPopup,
                      s.ShowStatusBar, s.StatusBarToggleEnabled})
        w.Int(v);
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
    w.Int(pageCount);
    w.Magic(kSettingsEndMagic);
}

bool Refuse(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

bool BuildArchive(const BookInput& book, uint64_t baseSize, std::string& archive,
                  std::string* error) {
    archive.clear();
    if (book.Pages.empty()) return Refuse(error, "the book has no pages");
    if (book.InstanceName.size() >= kInstanceNameSize)
        return Refuse(error, "the instance name is longer than 63 bytes");
    if (book.InstanceName.find('\0') != std::string::npos)
        return Refuse(error, "the instance name holds a zero byte");
    if (book.Pages.size() > 0x7FFFFFFF) return Refuse(error, "too many pages");

    // Page data first, in memory, so that the table can carry the offsets.
    std::string data;
    std::vector<PageEntry> entries;
    entries.reserve(book.Pages.size());
    for (const BookPageInput& page : book.Pages) {
        std::string relative, why;
        if (!CheckPageName(page.Entry.FileName, &relative, &why))
            return Refuse(error, "page \"" + page.Entry.FileName + "\": " + why);
        PageEntry e = page.Entry;
        e.FileName = relative;
        std::string stored = e.Compressed ? EncodeBytes(page.Content, book.Level) : page.Content;
        if (data.size() > kMaxOffset || stored.size() > kMaxOffset)
            return Refuse(error, "the book is larger than 2 GB");
        e.Offset = static_cast<int32_t>(data.size());
        e.StoredSize = static_cast<int32_t>(stored.size());
        ScrambleBytes(stored, kDataKey);
        data += stored;
        entries.push_back(std::move(e));
    }
    std::string splash;
    if (!book.SplashBitmap.empty()) {
        splash = EncodeBytes(book.SplashBitmap, book.Level);
        ScrambleBytes(splash, kDataKey);
    }

    SectionWriter w(archive);
    const uint64_t settingsAt = baseSize;
    WriteSettings(w, book.Settings, static_cast<int32_t>(entries.size()));

    const uint64_t tableAt = baseSize + archive.size();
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

    const uint64_t constantsAt = baseSize + archive.size();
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

    const uint64_t dataAt = baseSize + archive.size();
    archive += data;
    const uint64_t splashAt = splash.empty() ? 0 : baseSize + archive.size();
    archive += splash;
    if (baseSize + archive.size() + kTrailerSize > kMaxOffset) {
        archive.clear();
        return Refuse(error, "the book is larger than 2 GB");
    }

    w.Magic(kTrailerMagic);
    w.Int(0);
    w.Int(static_cast<int32_t>(settingsAt));
    w.Int(0);
    w.Int(static_cast<int32_t>(tableAt));
    w.Int(static_cast<int32_t>(dataAt));
    w.Int(static_cast<int32_t>(constantsAt));
    w.Int(static_cast<int32_t>(splashAt));
    w.Int(static_cast<int32_t>(splash.size()));
    std::string name(kInstanceNameSize, '\0');
    std::memcpy(name.data(), book.InstanceName.data(), book.InstanceName.size());
    archive += name;
    w.Magic(kTrailerEndMagic);
    return true;
}

bool WriteBook(const std::string& viewerPath, const BookInput& book, const std::string& outPath,
               std::string* error) {
    std::optional<std::string> base = vm::fileio::ReadFile(viewerPath);
    if (!base) return Refuse(error, "cannot read the viewer " + viewerPath);
    {
        BookArchive probe;
        ArchiveTrailer t;
        if (probe.OpenMemory(*base) && probe.ReadTrailer(t))
            return Refuse(error, viewerPath + " already holds a book; give the plain viewer");
    }
    std::string archive;
    if (!BuildArchive(book, base->size(), archive, error)) return false;
    *base += archive;
    std::string why = vm::fileio::WriteFileAtomic(outPath, *base);
    if (!why.empty()) return Refuse(error, why);
    if (::chmod(outPath.c_str(), 0755) != 0)
        return Refuse(error,
                      "cannot make " + outPath + " executable: " + vm::fileio::ErrnoText(errno));
    return true;
}

}  // namespace bv
