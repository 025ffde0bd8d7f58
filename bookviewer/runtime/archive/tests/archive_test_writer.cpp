/*
 * Builds test book files byte by byte. AssembleBook appends page data, constants, page table,
 * settings, an optional splash and a trailer after the Base bytes, and records each section's
 * start in a TestLayout. Every integer and string goes through PutInt and PutStr, which mask them
 * with the text key. Scramble masks page and splash bytes with the data key. Compressed pages come
 * from RunLengthEncode, which packs its codes with TestBits. DistinctSettings supplies values that
 * make a misplaced field visible, and Shell runs a command line, such as a bookpack build, and
 * captures its output.
 */
#include "archive_test_writer.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "common/fileio.h"

namespace bvtest {

namespace {

// PutStr XORs each text byte with it, and PutInt's mask applies it to each of an integer's four
// bytes.
constexpr uint8_t kText = 0xA7;  // the archive's text key, restated here on purpose
constexpr uint8_t kData = 0x3C;  // the archive's data key

// Writes value as four little-endian bytes, each XORed with kText. Negative values keep their
// two's-complement bits. For example, 1 becomes 0xA7A7A7A6 and is written A6 A7 A7 A7.
void PutInt(std::string& out, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value) ^ 0xA7A7A7A7u;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// A string is its byte count, masked as an integer, followed by its bytes XORed with kText, with
// no terminator. An empty string writes only the count.
void PutStr(std::string& out, const std::string& s) {
    PutInt(out, static_cast<int32_t>(s.size()));
    for (char c : s)
        out.push_back(static_cast<char>(c ^ kText));
}
// Filler for settings fields the reader skips. Writing the right number of them lands the real
// fields after them where the reader expects.
void PutInts(std::string& out, int n) {
    for (int i = 0; i < n; ++i)
        PutInt(out, 0);
}
// Same as PutInts, for string fields.
void PutStrs(std::string& out, int n) {
    for (int i = 0; i < n; ++i)
        PutStr(out, "");
}
// Takes its argument by value and returns the masked copy. It is applied only to page and splash
// bytes, after any compression.
std::string Scramble(std::string s) {
    for (char& c : s)
        c = static_cast<char>(c ^ kData);
    return s;
}

}  // namespace

// When used_ is 8, the last byte is full, or no byte exists yet as after construction, so the next
// bit opens a new zero byte. Bit i of value goes to position used_ of that byte. For example,
// Literal(0x41) into an empty packer puts flag 0 in bit 0 and value bits 0..6 in bits 1..7, giving
// 0x82; value bit 7 starts a second byte.
void TestBits::Put(uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        if (used_ == 8) {
            bytes_.push_back('\0');
            used_ = 0;
        }
        if ((value >> i) & 1u) bytes_.back() = static_cast<char>(bytes_.back() | (1 << used_));
        ++used_;
    }
}

// Example: for "abbbbb", 'a' and the first 'b' go out as literals. At i = 2 the run is 4, so
// Match(4, 1) is written and i jumps to 6. The end code follows.
std::string RunLengthEncode(const std::string& data) {
    TestBits bits;
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t run = 0;
        // The run counts the bytes from i onward that equal the byte just before i, so every match
        // copies from distance 1. The condition i > 0 keeps the first byte a literal. The cap of
        // 17 keeps the stored length-3 at 14 or below, which leaves 15 free for End's code.
        while (i > 0 && i + run < data.size() && run < 17 && data[i + run] == data[i - 1])
            ++run;
        // Runs of 1 or 2 are cheaper as literals and cannot be coded, since the shortest match is
        // 3.
        if (run >= 3) {
            bits.Match(static_cast<unsigned>(run), 1);
            i += run;
        } else {
            bits.Literal(static_cast<uint8_t>(data[i]));
            ++i;
        }
    }
    bits.End();
    return bits.Bytes();
}

// Texts get text1000 to text1012 in list order and integers get 1013 to 1060. This covers each
// settings field AssembleBook writes, with no two sharing a value.
bv::BookSettings DistinctSettings() {
    bv::BookSettings s;
    int n = 1000;
    for (std::string* t : {&s.BookName, &s.Title, &s.InfoName, &s.InfoAddress, &s.InfoLink,
                           &s.Subtitle, &s.Notice, &s.StartMessage, &s.AboutPageFile,
                           &s.IndexPageFile, &s.ResourceSuffix, &s.StartAction, &s.ExitAction})
        *t = "text" + std::to_string(n++);
    for (int32_t* v : {&s.ExternalLinksInBrowser,
                       &s.WindowWidth,
                       &s.WindowHeight,
                       &s.WindowPosition,
                       &s.ShowResultScore,
                       &s.ShowResultDescription,
                       &s.PageColour4,
                       &s.PanelColour1,
                       &s.PanelColour2,
                       &s.PageColour1,
                       &s.PageColour2,
                       &s.PageColour3,
                       &s.ShowIndexDescription,
                       &s.Resizable,
                       &s.MinimizeBox,
                       &s.MaximizeBox,
                       &s.AlwaysOnTop,
                       &s.ShowMenu,
                       &s.ShowToolbar,
                       &s.ToolbarToggleEnabled,
                       &s.ToolbarText,
                       &s.TopicsPopup,
                       &s.ShowStatusBar,
                       &s.StatusBarToggleEnabled,
                       &s.ToolbarButton0,
                       &s.ToolbarButton1,
                       &s.ToolbarButton2,
                       &s.ToolbarButton3,
                       &s.ToolbarButton4,
                       &s.ToolbarButton5,
                       &s.ToolbarButton6,
                       &s.ToolbarButton7,
                       &s.ToolbarButton8,
                       &s.ToolbarButton9,
                       &s.ToolbarButton10,
                       &s.ToolbarButton11,
                       &s.ToolbarButton12,
                       &s.ToolbarDock,
                       &s.ShortcutOffer,
                       &s.AboutPageMode,
                       &s.IndexPageMode,
                       &s.ContextMenuEnabled,
                       &s.StampDay,
                       &s.StampMonth,
                       &s.StampYear,
                       &s.StampHour,
                       &s.StampMinute,
                       &s.StampSecond})
        *v = n++;
    // Replaces the 1016 set in the loop. A negative value sets the high bits, which checks that
    // signed values survive the masked encoding.
    s.WindowPosition = -5;  // a negative value too
    return s;
}

// Page-table offsets are relative to the start of page data, while the trailer records absolute
// file offsets that include Base. The optional fields of TestBook and TestPage replace the
// computed counts, offsets and sizes, so a test can write a table that disagrees with the data.
TestLayout AssembleBook(const TestBook& book) {
    TestLayout l;
    std::string& out = l.Bytes;
    out = book.Base;

    // Page data.
    l.Data = out.size();
    std::vector<std::pair<int32_t, int32_t>> placed;
    for (const TestPage& p : book.Pages) {
        // An explicit Stored takes precedence over compression. The table's compression flag still
        // comes from Compressed, so hand-made bytes can be declared compressed.
        std::string stored =
            p.Stored ? *p.Stored : (p.Compressed ? RunLengthEncode(p.Content) : p.Content);
        // The size before scrambling equals the size after, because masking is bytewise.
        placed.emplace_back(static_cast<int32_t>(out.size() - l.Data),
                            static_cast<int32_t>(stored.size()));
        out += Scramble(stored);
    }

    // Constants.
    l.Constants = out.size();
    PutInt(out, static_cast<int32_t>(0x1151B165u));
    PutInt(out, book.ConstantsFlag);
    // Normally the number of records that follow. ConstantRecordCount lets a test claim more or
    // fewer.
    PutInt(out, book.ConstantRecordCount.value_or(static_cast<int32_t>(book.Constants.size())));
    for (const bv::BookConstant& k : book.Constants) {
        PutInt(out, static_cast<int32_t>(0xAC11DA1Au));
        PutStr(out, k.Name);
        PutStr(out, k.SecondText);
        PutStr(out, k.Value);
        PutInt(out, k.Unused);
        PutInt(out, k.Kind);
    }

    // Page table.
    l.Table = out.size();
    PutInt(out, static_cast<int32_t>(0xF11E5001u));
    PutInt(out, book.PageRecordCount.value_or(static_cast<int32_t>(book.Pages.size())));
    for (std::size_t i = 0; i < book.Pages.size(); ++i) {
        const TestPage& p = book.Pages[i];
        PutInt(out, static_cast<int32_t>(0xAB16F11Eu));
        PutStr(out, p.Name);
        PutInt(out, 0);
        PutInt(out, p.Offset.value_or(placed[i].first));
        PutInt(out, p.StoredSize.value_or(placed[i].second));
        // The three flag bits become separate integers: bits 0 and 1 here, and bit 2 last, after
        // the texts.
        PutInt(out, p.Flags & 1);
        PutInt(out, (p.Flags >> 1) & 1);
        PutInt(out, p.Compressed ? 1 : 0);
        // The texts derive from the name and the key from the index, so each record's strings
        // differ.
        PutStr(out, "Title of " + p.Name);
        PutStr(out, "Description of " + p.Name);
        PutStr(out, "");
        PutStr(out, "key" + std::to_string(i));
        PutInt(out, (p.Flags >> 2) & 1);
    }

    // Settings, field by field.
    const bv::BookSettings& s = book.Settings;
    // Settings follow the reader's field order, with PutInts and PutStrs standing for fields the
    // test leaves blank. Changing any filler count shifts every later field.
    l.Settings = out.size();
    PutInt(out, static_cast<int32_t>(0x610BA101u));
    PutStrs(out, 1);
    PutInts(out, 22);
    for (const std::string* t :
         {&s.BookName, &s.Title, &s.InfoName, &s.InfoAddress, &s.InfoLink, &s.Subtitle, &s.Notice})
        PutStr(out, *t);
    PutInts(out, 19);
    PutStrs(out, 2);
    for (int32_t v : {s.ExternalLinksInBrowser, s.WindowWidth, s.WindowHeight, s.WindowPosition})
        PutInt(out, v);
    PutStr(out, s.StartMessage);
    for (int32_t v : {s.ShowResultScore,      s.ShowResultDescription,
                      s.PageColour4,          s.PanelColour1,
                      s.PanelColour2,         s.PageColour1,
                      s.PageColour2,          s.PageColour3,
                      s.ShowIndexDescription, s.Resizable,
                      s.MinimizeBox,          s.MaximizeBox,
                      s.AlwaysOnTop,          s.ShowMenu,
                      s.ShowToolbar,          s.ToolbarToggleEnabled,
                      s.ToolbarText,          s.TopicsPopup,
                      s.ShowStatusBar,        s.StatusBarToggleEnabled,
                      s.ToolbarButton0,       s.ToolbarButton1,
                      s.ToolbarButton2,       s.ToolbarButton3,
                      s.ToolbarButton4,       s.ToolbarButton5,
                      s.ToolbarButton6,       s.ToolbarButton7,
                      s.ToolbarButton8,       s.ToolbarButton9,
                      s.ToolbarButton10,      s.ToolbarButton11,
                      s.ToolbarButton12,      s.ToolbarDock,
                      s.ShortcutOffer,        s.AboutPageMode})
        PutInt(out, v);
    PutStr(out, s.AboutPageFile);
    PutInt(out, s.IndexPageMode);
    PutStr(out, s.IndexPageFile);
    PutInts(out, 1);
    PutStrs(out, 1);
    PutInt(out, s.ContextMenuEnabled);
    PutInts(out, 3);
    PutStrs(out, 1);
    for (int32_t v :
         {s.StampDay, s.StampMonth, s.StampYear, s.StampHour, s.StampMinute, s.StampSecond})
        PutInt(out, v);
    PutStrs(out, 4);
    PutStr(out, s.ResourceSuffix);
    PutStr(out, s.StartAction);
    PutStrs(out, 2);
    PutStr(out, s.ExitAction);
    // PageCount can make this count differ from the number of page-table records.
    PutInt(out, book.PageCount.value_or(static_cast<int32_t>(book.Pages.size())));
    PutInt(out, static_cast<int32_t>(0x610BA100u));

    // Splash image.
    l.Splash = book.SplashStored.empty() ? 0 : out.size();
    out += Scramble(book.SplashStored);

    // Trailer.
    l.Trailer = out.size();
    PutInt(out, static_cast<int32_t>(0x0FF5E101u));
    PutInt(out, 0);
    // Section starts are absolute offsets from the start of the file, Base included, each cast to
    // int32.
    PutInt(out, static_cast<int32_t>(l.Settings));
    PutInt(out, 0);
    PutInt(out, static_cast<int32_t>(l.Table));
    PutInt(out, static_cast<int32_t>(l.Data));
    PutInt(out, static_cast<int32_t>(l.Constants));
    PutInt(out, static_cast<int32_t>(l.Splash));
    PutInt(out, static_cast<int32_t>(book.SplashStored.size()));
    std::string name = book.InstanceName;
    // resize pads or truncates the name to exactly 64 bytes. With TerminateInstanceName false, a
    // shorter name is padded with 'x', so no zero byte ends it.
    name.resize(64, book.TerminateInstanceName ? '\0' : 'x');
    out += name;
    PutInt(out, static_cast<int32_t>(0x0FF5E150u));
    return l;
}

// The command's stdout comes back through the pipe. Its stderr is redirected into stderr.txt in
// dir and read only after pclose has waited for the command. A failed popen returns code -1 with
// empty output, and so does a command that did not exit normally, for example one killed by a
// signal.
RunResult Shell(const std::string& command, const std::string& dir) {
    RunResult r;
    const std::string errFile = dir + "/stderr.txt";
    FILE* p = ::popen((command + " 2>" + errFile).c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A missing or unreadable stderr file gives an empty err.
    r.err = vm::fileio::ReadFile(errFile).value_or("");
    return r;
}

}  // namespace bvtest
