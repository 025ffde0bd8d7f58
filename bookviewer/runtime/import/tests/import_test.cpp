// The EPUB and CHM importers: what a well-formed file turns into (metadata,
// files, reading order, contents, titles, keywords), and how damaged or
// hostile files are refused without writing anything outside the page folder.
// EPUB files are made here with libzip; CHM files with chmcmd (the tests that
// need it are skipped with a message when it is missing).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bookviewer/runtime/import/import.h"

namespace {

namespace fs = std::filesystem;
using bv::import::ContentsEntry;
using bv::import::ImportedBook;
using bv::import::Limits;

using Entries = std::vector<std::pair<std::string, std::string>>;

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a zip file with the entries in order, compressed with deflate.
void WriteZip(const fs::path& path, const Entries& entries) {
    int err = 0;
    // ZIP_TRUNCATE replaces any archive already at this path, so a case never inherits entries
    // left by an earlier run of the same name.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr) << "zip_open " << err;
    for (const auto& [name, bytes] : entries) {
        // zip_source_buffer is given freep 0, so libzip does not own the bytes and reads them only
        // at zip_close; the entries vector must stay alive and unchanged until then, which holds
        // because it is borrowed for the whole call.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        ASSERT_NE(src, nullptr);
        // Names are stored exactly as given and flagged UTF-8, so hostile names with "..",
        // backslashes, a leading slash, a drive letter or a newline reach the importer unchanged.
        const zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << name << ": " << zip_strerror(z);
        // Level 9 deflate is what lets the 8 MiB run of zeros in the bomb case shrink to a few
        // kilobytes, giving the huge expansion ratio the importer must notice.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
    }
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

// The container points at OEBPS/content.opf, so every manifest href is resolved against the OEBPS
// folder and every expected page path starts with "OEBPS/".
const char* kContainer =
    R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>)";

// doctype is spliced between the XML declaration and the package element, which is where the
// entity cases place a DOCTYPE with their internal entity declarations.
std::string Opf(const std::string& metadata, const std::string& manifest, const std::string& spine,
                const std::string& doctype = "") {
    return R"(<?xml version="1.0" encoding="utf-8"?>)" + doctype +
           R"(<package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">)" +
           metadata + "</metadata><manifest>" + manifest + "</manifest>" + spine + "</package>";
}

// The title given here is what the importer falls back on when no contents entry names a page, as
// in the "ch2 -> OEBPS/text/ch2.xhtml" case.
std::string Page(const std::string& title, const std::string& body) {
    return R"(<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>)" +
           title + "</title></head><body>" + body + "</body></html>";
}

// A landmarks nav with its own link to ch1 comes before the toc nav, so a "Landmark" label in the
// imported contents would show that the wrong nav was read.
std::string Nav(const std::string& list) {
    return R"(<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><head><title>Nav</title></head><body><nav epub:type="landmarks"><ol><li><a href="text/ch1.xhtml">Landmark</a></li></ol></nav><nav epub:type="toc"><ol>)" +
           list + "</ol></nav></body></html>";
}

// The nav item carries properties="nav" and the ncx item is what spine toc="ncx" names; every href
// is relative to the OEBPS folder that holds the package.
const char* kManifest =
    R"(<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>)"
    R"(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)"
    R"(<item id="c1" href="text/ch1.xhtml" media-type="application/xhtml+xml"/>)"
    R"(<item id="c2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/>)"
    R"(<item id="css" href="style/book.css" media-type="text/css"/>)"
    R"(<item id="img" href="images/leaf.png" media-type="image/png"/>)";

// Where the NCX labels differ from the nav's they start "From the NCX", so the expected strings
// tell which source the contents came from; navPoint b is nested inside a, so it becomes a child
// entry.
const char* kNcx =
    R"(<?xml version="1.0"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1"><navMap>)"
    R"(<navPoint id="a"><navLabel><text>From the NCX: sowing</text></navLabel><content src="text/ch2.xhtml"/>)"
    R"(<navPoint id="b"><navLabel><text>Late sowing</text></navLabel><content src="text/ch2.xhtml#late"/></navPoint></navPoint>)"
    R"(<navPoint id="c"><navLabel><text>From the NCX: harvest</text></navLabel><content src="text/ch1.xhtml"/></navPoint>)"
    R"(</navMap></ncx>)";

// A small well-formed book; entries can be replaced or added by the cases.
Entries GoodEpub() {
    // The spine lists c2 before c1, the reverse of name order, and the metadata has two creators
    // and an escaped ampersand, so ordering, joining and entity decoding each show up in the
    // results.
    return {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf",
         Opf("<dc:title>The Garden &amp; Kitchen</dc:title><dc:creator>Ann Gardener</dc:creator>"
             "<dc:creator>Bob Digger</dc:creator><dc:language>en-GB</dc:language>",
             kManifest, R"(<spine toc="ncx"><itemref idref="c2"/><itemref idref="c1"/></spine>)")},
        {"OEBPS/nav.xhtml",
         Nav(R"(<li><a href="text/ch2.xhtml">Sowing seeds</a><ol><li><a href="text/ch2.xhtml#late">Late sowing</a></li></ol></li>)"
             R"(<li><a href="text/ch1.xhtml">Harvest &amp; storage</a></li>)"
             R"(<li><a href="http://example.org/">Elsewhere</a></li>)")},
        {"OEBPS/toc.ncx", kNcx},
        {"OEBPS/text/ch1.xhtml",
         Page("ch1",
              R"(<h1>Harvest</h1><p>Pumpkins and rhubarb.</p><img src="../images/leaf.png"/>)")},
        {"OEBPS/text/ch2.xhtml",
         Page("ch2", R"(<h1>Sowing</h1><p>Seeds of parsnip.</p><h2 id="late">Late</h2>)")},
        {"OEBPS/style/book.css", "body { color: #333 }"},
        {"OEBPS/images/leaf.png", std::string("\x89PNG\r\n\x1a\n", 8)},
    };
}

// Takes the list by value, so the base list passed in is not changed; the first entry with the
// name has its bytes replaced in place and keeps its position, and otherwise the pair is appended
// at the end.
Entries With(Entries e, const std::string& name, const std::string& bytes) {
    for (auto& [n, b] : e)
        if (n == name) {
            b = bytes;
            return e;
        }
    e.emplace_back(name, bytes);
    return e;
}

Entries Without(Entries e, const std::string& name) {
    // Removes every entry with that name; a name that is not present leaves the list as it was.
    std::erase_if(e, [&](const auto& p) { return p.first == name; });
    return e;
}

// Every regular file below dir, as sorted relative paths.
std::set<std::string> FilesBelow(const fs::path& dir) {
    std::set<std::string> out;
    // Symlinks are counted along with regular files, so a link planted by an import shows up in
    // the set just as a written file would.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() || e.is_symlink())
            out.insert(fs::relative(e.path(), dir).generic_string());
    return out;
}

std::string Labels(const std::vector<ContentsEntry>& level) {
    std::string out;
    for (const ContentsEntry& e : level) {
        // A level renders as "label -> target" joined by " | ", with children in brackets after
        // their parent; an empty target leaves just "Label -> ", as the remote link gives
        // "Elsewhere -> ".
        out += (out.empty() ? "" : " | ") + e.Label + " -> " + e.Target;
        if (!e.Children.empty()) out += " [" + Labels(e.Children) + "]";
    }
    return out;
}

int Depth(const std::vector<ContentsEntry>& level) {
    // An empty level has depth 0 and one entry with no children has depth 1; each level of nesting
    // adds one, so a chain of 60 nested entries has depth 60.
    int d = 0;
    for (const ContentsEntry& e : level)
        d = std::max(d, 1 + Depth(e.Children));
    return d;
}

class Import : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid and the test name keep the folders of concurrent runs and of different tests
        // apart; remove_all clears anything left from an earlier run under the same name.
        dir_ = fs::temp_directory_path() /
               ("bv_import_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // The page folder sits two levels down, so that a file escaping it by
        // one or two ".." would land inside dir_ and be seen.
        pages_ = dir_ / "work" / "pages";
        fs::create_directories(pages_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Everything under dir_ that is not under the page folder, apart from the
    // input files the test made.
    std::set<std::string> Outside() const {
        std::set<std::string> out;
        for (const std::string& f : FilesBelow(dir_))
            if (f.rfind("work/pages", 0) != 0 && f.rfind("in/", 0) != 0) out.insert(f);
        return out;
    }

    fs::path dir_, pages_;
};

TEST_F(Import, EpubBecomesPagesWithMetadataOrderContentsAndTitles) {
    const fs::path epub = dir_ / "in/garden.epub";
    fs::create_directories(epub.parent_path());
    WriteZip(epub, GoodEpub());
    ImportedBook book;
    std::string error;
    // Limits{} gives the default bounds; on failure the importer's message is printed so the
    // reason is visible.
    ASSERT_TRUE(bv::import::ImportFile(epub, pages_, Limits{}, book, error)) << error;
    EXPECT_EQ(book.Format, "EPUB");
    EXPECT_EQ(book.Title, "The Garden & Kitchen");
    // Both creators are kept and joined with ", " in the order the package lists them.
    EXPECT_EQ(book.Author, "Ann Gardener, Bob Digger");
    EXPECT_EQ(book.Language, "en-GB");
    // The package files stay out; pages, the style and the picture are written byte for byte.
    EXPECT_EQ(
        FilesBelow(pages_),
        (std::set<std::string>{"OEBPS/images/leaf.png", "OEBPS/nav.xhtml", "OEBPS/style/book.css",
                               "OEBPS/text/ch1.xhtml", "OEBPS/text/ch2.xhtml", "OEBPS/toc.ncx"}));
    // The picture's bytes include non-text bytes, so an equal read-back shows the copy is made
    // byte for byte, without text-mode changes.
    EXPECT_EQ(ReadAll(pages_ / "OEBPS/images/leaf.png"), std::string("\x89PNG\r\n\x1a\n", 8));
    // The spine order, not the name order.
    EXPECT_EQ(book.PageOrder,
              (std::vector<std::string>{"OEBPS/text/ch2.xhtml", "OEBPS/text/ch1.xhtml"}));
    // Here the start page is the first page of the spine order rather than the first manifest
    // item.
    EXPECT_EQ(book.StartPage, "OEBPS/text/ch2.xhtml");
    // The navigation document's toc <nav> (not the landmarks), links resolved
    // against its folder; the remote link keeps its label only.
    EXPECT_EQ(Labels(book.Contents),
              "Sowing seeds -> OEBPS/text/ch2.xhtml [Late sowing -> OEBPS/text/ch2.xhtml#late] | "
              "Harvest & storage -> OEBPS/text/ch1.xhtml | Elsewhere -> ");
    // A page is titled by the first contents entry that links to it.
    EXPECT_EQ(book.PageTitles["OEBPS/text/ch2.xhtml"], "Sowing seeds");
    EXPECT_EQ(book.PageTitles["OEBPS/text/ch1.xhtml"], "Harvest & storage");
    // No contents entry links to nav.xhtml, so its title comes from the page's own <title>
    // element.
    EXPECT_EQ(book.PageTitles["OEBPS/nav.xhtml"], "Nav");

    // The second argument is where the contents page will live; at the top of the page folder,
    // targets are used as they are.
    const std::string page = bv::import::ContentsPage(book, "index.html");
    EXPECT_NE(page.find(R"(<a href="OEBPS/text/ch2.xhtml#late">Late sowing</a>)"),
              std::string::npos)
        << page;
    // The title decoded from "&amp;" is escaped again when written into HTML.
    EXPECT_NE(page.find("<title>The Garden &amp; Kitchen</title>"), std::string::npos);
    // From a page in a subfolder the links climb out of it first.
    EXPECT_NE(
        bv::import::ContentsPage(book, "sub/toc.html").find(R"(href="../OEBPS/text/ch1.xhtml")"),
        std::string::npos);
}

// Files that are not the best of their kind but still make a book: what the
// importer falls back on.
TEST_F(Import, EpubFallbacks) {
    // Each case pairs a description, the archive entries and a check on the result; every case
    // must still import successfully.
    struct Case {
        const char* what;
        Entries entries;
        std::function<void(const ImportedBook&)> check;
    };
    const Entries good = GoodEpub();
    // The secret file lies outside the book; the entity case points an external entity at it, and
    // its marker must never reach the title.
    const std::string secret = (dir_ / "secret.txt").string();
    Write(secret, "TOP-SECRET-MARKER");
    // Builds 60 nested list items by appending each opener and prepending each closer, so the
    // markup stays balanced: for two levels, open is li, a, ol, li, a, ol and close is /ol, /li,
    // /ol, /li.
    const std::string deep = [] {
        std::string open, close;
        for (int i = 0; i < 60; ++i) {
            open += "<li><a href=\"text/ch1.xhtml\">level " + std::to_string(i) + "</a><ol>";
            close = "</ol></li>" + close;
        }
        return open + close;
    }();
    const std::vector<Case> cases = {
        {"a broken navigation document: the NCX is used",
         With(good, "OEBPS/nav.xhtml", "<html><body><nav><ol><li><a href='x'>unclosed"),
         [](const ImportedBook& b) {
             // The broken nav has no closing tags, so the importer turns to the NCX; its nested
             // navPoint b appears in brackets under a.
             EXPECT_EQ(
                 Labels(b.Contents),
                 "From the NCX: sowing -> OEBPS/text/ch2.xhtml [Late sowing -> "
                 "OEBPS/text/ch2.xhtml#late] | From the NCX: harvest -> OEBPS/text/ch1.xhtml");
         }},
        {"neither navigation document nor NCX: the reading order with the pages' titles",
         Without(Without(good, "OEBPS/nav.xhtml"), "OEBPS/toc.ncx"),
         [](const ImportedBook& b) {
             // With neither nav nor NCX, the spine order c2, c1 is used and each label is the
             // page's own <title>.
             EXPECT_EQ(Labels(b.Contents),
                       "ch2 -> OEBPS/text/ch2.xhtml | ch1 -> OEBPS/text/ch1.xhtml");
             // The fallback is reported as a warning, not as an import error.
             EXPECT_FALSE(b.Warnings.empty());
         }},
        {"contents that link to missing pages, to themselves and outside the book",
         With(
             good, "OEBPS/nav.xhtml",
             Nav(R"(<li><a href="nav.xhtml">Myself</a><ol><li><a href="nav.xhtml#x">Myself again</a></li></ol></li>)"
                 R"(<li><a href="gone.xhtml">Gone</a></li><li><a href="../../../etc/passwd">Out</a></li>)"
                 R"x(<li><a href="javascript:alert(1)">Script</a></li>)x")),
         [](const ImportedBook& b) {
             // Links resolving to the nav itself keep their targets, fragment included, while a
             // missing page, a path climbing out of the book and a javascript: link keep only
             // their labels.
             EXPECT_EQ(Labels(b.Contents),
                       "Myself -> OEBPS/nav.xhtml [Myself again -> OEBPS/nav.xhtml#x] | Gone -> "
                       " | Out ->  | Script -> ");
         }},
        {"contents nested 60 levels deep stop at the depth bound",
         With(good, "OEBPS/nav.xhtml", Nav(deep)),
         [](const ImportedBook& b) { EXPECT_EQ(Depth(b.Contents), Limits{}.MaxContentsDepth); }},
        {"an external entity in the package is not read",
         With(good, "OEBPS/content.opf",
              Opf("<dc:title>Title &xxe; end</dc:title>", kManifest,
                  R"(<spine><itemref idref="c1"/></spine>)",
                  "<!DOCTYPE package [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]>")),
         [](const ImportedBook& b) {
             // The external entity must not be expanded from the file; the import still succeeds
             // and the spine is read normally.
             EXPECT_EQ(b.Title.find("TOP-SECRET"), std::string::npos) << b.Title;
             EXPECT_EQ(b.PageOrder, std::vector<std::string>{"OEBPS/text/ch1.xhtml"});
         }},
        {"a file name with a blank, percent-escaped in the package and the contents",
         With(
             With(
                 With(good, "OEBPS/text/my chapter.xhtml", Page("Mine", "<p>x</p>")),
                 "OEBPS/content.opf",
                 Opf("",
                     std::string(kManifest) +
                         R"(<item id="m" href="text/my%20chapter.xhtml" media-type="application/xhtml+xml"/>)",
                     R"(<spine><itemref idref="m"/></spine>)")),
             "OEBPS/nav.xhtml",
             Nav(R"(<li><a href="text/my%20chapter.xhtml#top">My chapter</a></li>)")),
         [](const ImportedBook& b) {
             // The %20 in the manifest href is decoded, so the stored path holds a real blank.
             EXPECT_EQ(b.PageOrder, std::vector<std::string>{"OEBPS/text/my chapter.xhtml"});
             EXPECT_EQ(Labels(b.Contents), "My chapter -> OEBPS/text/my chapter.xhtml#top");
             // ContentsPage escapes the blank again in its href, keeping the #top fragment.
             EXPECT_NE(bv::import::ContentsPage(b, "index.html")
                           .find(R"(href="OEBPS/text/my%20chapter.xhtml#top")"),
                       std::string::npos);
         }},
        {"no title in the metadata, a spine item that is not in the manifest",
         With(good, "OEBPS/content.opf",
              Opf("", kManifest, R"(<spine><itemref idref="nope"/><itemref idref="c1"/></spine>)")),
         [](const ImportedBook& b) {
             // A missing title gives an empty title rather than an error; the spine item "nope" is
             // skipped with a warning and c1 is kept.
             EXPECT_EQ(b.Title, "");
             EXPECT_EQ(b.PageOrder, std::vector<std::string>{"OEBPS/text/ch1.xhtml"});
             EXPECT_FALSE(b.Warnings.empty());
         }},
    };
    // n numbers both the input file and its page folder; the folder line increments it only after
    // the file line has used it, so case 0 uses case0.epub and pages0.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path epub = dir_ / "in" / ("case" + std::to_string(n) + ".epub");
        const fs::path folder = dir_ / "work" / ("pages" + std::to_string(n++));
        fs::create_directories(epub.parent_path());
        // A fresh folder per case keeps the files of one case from being counted in the next.
        fs::create_directories(folder);
        WriteZip(epub, c.entries);
        ImportedBook book;
        std::string error;
        ASSERT_TRUE(bv::import::ImportFile(epub, folder, Limits{}, book, error)) << error;
        c.check(book);
    }
}

// Damaged and hostile EPUB files: each is refused with its reason, and
// nothing appears outside the page folder.
TEST_F(Import, HostileEpubIsRefusedAndWritesNothingOutside) {
    struct Case {
        const char* what;
        Entries entries;
        const char* error;  // part of the expected message
        Limits limits;
    };
    const Entries good = GoodEpub();
    // A 1 MiB per-entry bound, against the 2 MiB entry in the size case.
    Limits small;
    small.MaxEntryBytes = 1 << 20;
    Limits bombLimits;  // default ratio, a small allowance so that the test stays quick
    // Only the allowance is lowered; the 8 MiB of zeros far exceeds both it and the default ratio.
    bombLimits.RatioAllowance = 1 << 20;
    Limits fewEntries;
    // GoodEpub holds nine entries, so a bound of five is exceeded without adding any.
    fewEntries.MaxEntries = 5;
    // Ten levels of entities, each ten of the one before: 10^9 copies of the first.
    std::string laughs = "<!DOCTYPE package [<!ENTITY a \"lollollollollol\">";
    // Each entity from b to j refers ten times to the one named by the previous letter,
    // static_cast<char>(c - 1), so j stands for nine levels of tenfold copies of a.
    for (char c = 'b'; c <= 'j'; ++c) {
        laughs += std::string("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += std::string("&") + static_cast<char>(c - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>";
    // Each error string is only a fragment that must appear somewhere in the message; a case with
    // {} for limits uses the defaults.
    const std::vector<Case> cases = {
        {"an entry climbing out with ..",
         With(good, "OEBPS/../../escaped.html", "x"),
         "\"..\" component",
         {}},
        {"an entry climbing out with .. and backslashes",
         With(good, "OEBPS\\..\\..\\escaped.html", "x"),
         "\"..\" component",
         {}},
        {"an absolute entry name", With(good, "/tmp/absolute-entry.html", "x"), "is absolute", {}},
        {"a drive letter", With(good, "C:/evil.html", "x"), "drive letter", {}},
        {"a control character in a name",
         With(good, "OEBPS/a\nb.html", "x"),
         "control character",
         {}},
        {"a file where a folder is needed",
         With(good, "OEBPS/text", "I am a file"),
         "OEBPS/text",
         {}},
        {"no container.xml",
         Without(good, "META-INF/container.xml"),
         "no META-INF/container.xml",
         {}},
        {"container.xml naming a package outside",
         With(
             good, "META-INF/container.xml",
             R"(<container><rootfiles><rootfile full-path="../content.opf"/></rootfiles></container>)"),
         "no usable package document",
         {}},
        {"container.xml naming a missing package",
         With(
             good, "META-INF/container.xml",
             R"(<container><rootfiles><rootfile full-path="OPS/none.opf"/></rootfiles></container>)"),
         "OPS/none.opf is missing",
         {}},
        {"broken XML in container.xml",
         With(good, "META-INF/container.xml", "<container><rootfiles>"),
         "container.xml is not well-formed XML",
         {}},
        {"broken XML in the package",
         With(good, "OEBPS/content.opf", "<package><metadata></package>"),
         "content.opf is not well-formed XML",
         {}},
        {"an entity expansion bomb in the package",
         With(good, "OEBPS/content.opf", Opf("<dc:title>&j;</dc:title>", kManifest, "", laughs)),
         "not well-formed XML",
         {}},
        {"a package that is something else",
         With(good, "OEBPS/content.opf", "<html/>"),
         "is not a package document",
         {}},
        {"a manifest item outside the book",
         With(good, "OEBPS/content.opf",
              Opf("", R"(<item id="x" href="../../outside.html" media-type="text/html"/>)", "")),
         "lists a file outside the book",
         {}},
        {"a zip bomb: 8 MB of zeros in a few kilobytes",
         With(good, "OEBPS/zeros.html", std::string(8 << 20, '\0')), "compression bomb",
         bombLimits},
        {"an entry over the size bound", With(good, "OEBPS/big.html", std::string(2 << 20, 'a')),
         "more than the limit", small},
        {"more entries than the bound", good, "more than 5 entries", fewEntries},
    };
    // As in the fallback test, n gives each case its own input file and page folder with the same
    // number.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path epub = dir_ / "in" / ("case" + std::to_string(n) + ".epub");
        const fs::path folder = dir_ / "work" / ("pages" + std::to_string(n++));
        fs::create_directories(epub.parent_path());
        fs::create_directories(folder);
        WriteZip(epub, c.entries);
        ImportedBook book;
        std::string error;
        // Every case must be refused under its own limits; the message then has to carry the
        // case's fragment.
        EXPECT_FALSE(bv::import::ImportFile(epub, folder, c.limits, book, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Outside is checked after each case, so a file left by any earlier case would also fail
        // every later one.
        EXPECT_EQ(Outside(), std::set<std::string>{});
        // The absolute-name case must not have written this path, which lies outside dir_ where
        // Outside would not see it.
        EXPECT_FALSE(fs::exists("/tmp/absolute-entry.html"));
    }
}

TEST_F(Import, FilesThatAreNeitherKindAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // The zip and CHM headers followed by junk must each pick their own reader, whose message
    // differs from the generic one given for an empty file and plain text.
    const std::vector<Case> cases = {
        {"an empty file", "", "neither an EPUB book"},
        {"text", "hello, world", "neither an EPUB book"},
        {"a zip header and nothing else", std::string("PK\x03\x04", 4) + std::string(40, 'x'),
         "not a readable zip file"},
        {"a CHM header and nothing else", "ITSF" + std::string(60, '\0'),
         "not a readable CHM file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the same path; the stream truncates, so no bytes from the earlier
        // case remain.
        Write(dir_ / "in/file.bin", c.bytes);
        ImportedBook book;
        std::string error;
        EXPECT_FALSE(
            bv::import::ImportFile((dir_ / "in/file.bin").string(), pages_, Limits{}, book, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    ImportedBook book;
    std::string error;
    // This path was never created, so the failure is at opening, before any format is tried.
    EXPECT_FALSE(
        bv::import::ImportFile((dir_ / "in/none.epub").string(), pages_, Limits{}, book, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// --- CHM --------------------------------------------------------------------

std::string Sitemap(const std::string& items) {
    // Items are wrapped in one UL; an extra UL inside the list nests the following items under the
    // one before.
    return "<HTML><BODY>\n<UL>\n" + items + "</UL>\n</BODY></HTML>\n";
}

std::string Item(const std::string& name, const std::string& local, const std::string& more = "") {
    // more goes after the Local param inside the OBJECT, so an item can carry further params such
    // as a second Local.
    return R"(<LI><OBJECT type="text/sitemap"><param name="Name" value=")" + name +
           R"("><param name="Local" value=")" + local + R"(">)" + more + "</OBJECT>\n";
}

bool HaveChmcmd() {
    // command -v exits with zero only when chmcmd is found; its output and errors are discarded.
    return std::system("command -v chmcmd >/dev/null 2>&1") == 0;
}

// Compiles a help project in dir with chmcmd: files (name -> bytes), the
// contents and index lists; returns the .chm path or "" on failure.
fs::path CompileChm(const fs::path& dir, const Entries& files, const std::string& hhc,
                    const std::string& hhk, const std::string& title) {
    // The contents file, index file and default topic named here are files this function writes or
    // the caller supplies; Title is the book title the tests expect back.
    std::string project =
        "[OPTIONS]\nCompiled file=help.chm\nContents file=toc.hhc\nIndex file=index.hhk\n"
        "Default topic=start.htm\nTitle=" +
        title + "\nLanguage=0x407 German (Germany)\n\n[FILES]\n";
    // Every file is written and listed under [FILES], so each one is compiled into the help file.
    for (const auto& [name, bytes] : files) {
        Write(dir / name, bytes);
        project += name + "\n";
    }
    Write(dir / "toc.hhc", hhc);
    Write(dir / "index.hhk", hhk);
    Write(dir / "help.hhp", project);
    const std::string cmd =
        "cd '" + dir.string() + "' && chmcmd --no-html-scan help.hhp >chmcmd.log 2>&1";
    // Failure gives an empty path; callers assert on it and print chmcmd.log, where the command's
    // output was redirected.
    if (std::system(cmd.c_str()) != 0 || !fs::exists(dir / "help.chm")) return {};
    return dir / "help.chm";
}

Entries ChmFiles() {
    // The orphan page is named by no contents entry, which lets the tests see how such pages are
    // titled and ordered.
    return {
        {"start.htm",
         "<html><head><title>Welcome "
         "page</title></head><body><h1>Welcome</h1><p>Tomatoes.</p></body></html>"},
        {"topics/water.htm",
         "<html><head><title>Watering</title></head><body><p>Water the zucchini "
         "daily.</p></body></html>"},
        {"topics/soil.htm",
         "<html><head><title>Soil &amp; compost</title></head><body><p>Compost "
         "heap.</p></body></html>"},
        {"topics/orphan.htm",
         "<html><head><title>Not in the contents</title></head><body><p>Lonely.</p></body></html>"},
        {"img/leaf.gif", "GIF89a"},
    };
}

TEST_F(Import, ChmBecomesPagesWithContentsKeywordsAndOrder) {
    if (!HaveChmcmd())
        GTEST_SKIP()
            << "chmcmd (Debian package fp-utils) is not installed; no CHM file can be made";
    // Soil and Watering sit in a nested UL and so become children of Welcome; Watering's link uses
    // a backslash, which the expected target shows as a slash; the last item has an empty Local.
    const std::string hhc = Sitemap(
        Item("Welcome", "start.htm") + "<UL>" + Item("Soil and compost", "topics/soil.htm") +
        Item("Watering", "topics\\water.htm#daily") + "</UL>" + Item("A heading without page", ""));
    // "vegetables" carries a second Local param naming start.htm, so the keyword is expected on
    // both pages; "unknown page" names a page the help file does not hold.
    const std::string hhk = Sitemap(
        Item("zucchini", "topics/water.htm") +
        Item("vegetables", "topics/water.htm", R"(<param name="Local" value="start.htm">)") +
        Item("compost heap", "topics/soil.htm") + Item("unknown page", "nowhere.htm"));
    const fs::path chm = CompileChm(dir_ / "in/project", ChmFiles(), hhc, hhk, "Garden Help");
    ASSERT_FALSE(chm.empty()) << ReadAll(dir_ / "in/project/chmcmd.log");
    ImportedBook book;
    std::string error;
    ASSERT_TRUE(bv::import::ImportFile(chm, pages_, Limits{}, book, error)) << error;
    EXPECT_EQ(book.Format, "CHM");
    EXPECT_EQ(book.Title, "Garden Help");
    // The language comes from the project's Language line and is given back as a language tag.
    EXPECT_EQ(book.Language, "de-DE");
    EXPECT_EQ(book.StartPage, "start.htm");
    for (const char* f :
         {"start.htm", "topics/water.htm", "topics/soil.htm", "topics/orphan.htm", "img/leaf.gif"})
        EXPECT_TRUE(FilesBelow(pages_).count(f)) << f;
    // The contents list itself is not copied among the pages.
    EXPECT_FALSE(FilesBelow(pages_).count("toc.hhc"));
    EXPECT_EQ(Labels(book.Contents),
              "Welcome -> start.htm [Soil and compost -> topics/soil.htm | Watering -> "
              "topics/water.htm#daily] | A heading without page -> ");
    // Contents order; the page the contents do not name is left for later.
    EXPECT_EQ(book.PageOrder,
              (std::vector<std::string>{"start.htm", "topics/soil.htm", "topics/water.htm"}));
    // The contents label wins over the page's own title "Soil & compost"; the orphan, named by no
    // entry, keeps its <title>.
    EXPECT_EQ(book.PageTitles["topics/soil.htm"], "Soil and compost");
    EXPECT_EQ(book.PageTitles["topics/orphan.htm"], "Not in the contents");
    // A page's keywords follow the index order, so "zucchini" comes before "vegetables" for
    // water.htm.
    EXPECT_EQ(book.PageKeywords["topics/water.htm"],
              (std::vector<std::string>{"zucchini", "vegetables"}));
    EXPECT_EQ(book.PageKeywords["start.htm"], std::vector<std::string>{"vegetables"});
    EXPECT_EQ(book.PageKeywords["topics/soil.htm"], std::vector<std::string>{"compost heap"});
}

TEST_F(Import, ChmContentsLoopsAndDepthAreBounded) {
    if (!HaveChmcmd())
        GTEST_SKIP()
            << "chmcmd (Debian package fp-utils) is not installed; no CHM file can be made";
    // Entries that point at the contents file itself, out of the file, and a
    // nesting far past the bound.
    std::string deep;
    // Fifty nested levels, each pointing at start.htm, reaching well past the default depth bound.
    for (int i = 0; i < 50; ++i)
        deep += Item("level " + std::to_string(i), "start.htm") + "<UL>";
    for (int i = 0; i < 50; ++i)
        deep += "</UL>";
    const std::string hhc = Sitemap(Item("Self", "toc.hhc") + Item("Up", "../../etc/passwd") +
                                    Item("Other file", "other.chm::/x.htm") + deep);
    const fs::path chm = CompileChm(dir_ / "in/project", ChmFiles(), hhc, Sitemap(""), "Loops");
    ASSERT_FALSE(chm.empty()) << ReadAll(dir_ / "in/project/chmcmd.log");
    ImportedBook book;
    std::string error;
    ASSERT_TRUE(bv::import::ImportFile(chm, pages_, Limits{}, book, error)) << error;
    // The three hostile entries and the first level of the nest must all be present before they
    // are indexed.
    ASSERT_GE(book.Contents.size(), 4u);
    EXPECT_EQ(book.Contents[0].Target, "");  // the contents file is not a page
    // A target climbing out of the file with ".." is cleared.
    EXPECT_EQ(book.Contents[1].Target, "");
    // A target in another help file, written with "::", is cleared too.
    EXPECT_EQ(book.Contents[2].Target, "");
    // The nest is cut at the depth bound rather than refused, so at most that many levels remain.
    EXPECT_LE(Depth(book.Contents), Limits{}.MaxContentsDepth);
    EXPECT_EQ(Outside(), std::set<std::string>{});

    // The bound on the number of files holds for help files too.
    Limits few;
    // The help file holds the five supplied files and the lists, well over three, so the bound
    // must refuse it.
    few.MaxEntries = 3;
    fs::create_directories(dir_ / "work/pages-few");
    // book and error are reused from the import above; only the new message is checked.
    EXPECT_FALSE(bv::import::ImportFile(chm, dir_ / "work/pages-few", few, book, error));
    EXPECT_NE(error.find("more than 3 entries"), std::string::npos) << error;
    // The folder stays empty, so the count is checked before any page is written.
    EXPECT_TRUE(fs::is_empty(dir_ / "work/pages-few"));
}

TEST_F(Import, DamagedChmIsRefused) {
    if (!HaveChmcmd())
        GTEST_SKIP()
            << "chmcmd (Debian package fp-utils) is not installed; no CHM file can be made";
    Entries files = ChmFiles();
    // Enough text that the file's compressed section is large.
    std::string text;
    // The varying numbers make each of the 4000 paragraphs differ from the others.
    for (int i = 0; i < 4000; ++i)
        text += "<p>Paragraph " + std::to_string(i * 7919 % 10007) + " of the long page.</p>\n";
    files.emplace_back("topics/long.htm", "<html><body>" + text + "</body></html>");
    const fs::path chm = CompileChm(dir_ / "in/project", files,
                                    Sitemap(Item("Welcome", "start.htm")), Sitemap(""), "Damaged");
    ASSERT_FALSE(chm.empty());
    // The intact file is read once and each damaged copy is derived from it.
    const std::string whole = ReadAll(chm);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = whole;
    // XOR with a nonzero mask changes every one of the 64 bytes starting at the middle of the
    // file.
    for (std::size_t i = whole.size() / 2; i < whole.size() / 2 + 64; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    const std::vector<Case> cases = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"cut after the headers", whole.substr(0, 0x200)},
        {"bytes in the middle changed", flipped},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / "in" / ("damaged" + std::to_string(n) + ".chm");
        const fs::path folder = dir_ / "work" / ("pages" + std::to_string(n++));
        fs::create_directories(folder);
        // Write creates dir_/in if needed, since this test writes no input there before.
        Write(file, c.bytes);
        ImportedBook book;
        std::string error;
        // A damaged file either fails with a reason or gives what could be read;
        // it never crashes and never writes outside the page folder.
        if (!bv::import::ImportFile(file, folder, Limits{}, book, error)) {
            // The failure message must name the damaged file's own path.
            EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        }
        // Checked whether the import failed or succeeded, since either outcome is allowed.
        EXPECT_EQ(Outside(), std::set<std::string>{});
    }
}

}  // namespace
