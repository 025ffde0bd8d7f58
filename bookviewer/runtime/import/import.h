#pragma once
// Importers that turn an existing e-book (EPUB) or compiled help file (CHM)
// into a folder of pages that bookpack can build a book from: the pages,
// images and styles unpacked under a page folder, the contents as a tree of
// links, the page order, page titles and keywords, and the title, author and
// language from the file's metadata.
//
// Everything read from the file is treated as hostile: entry names are
// checked before anything is written (no absolute names, no ".." component,
// no zero bytes), sizes are bounded per entry and in total (absolutely and
// relative to the file's size, so a small file cannot unpack to gigabytes),
// XML is read without network access, external entities or DTD loading, and
// the contents tree is bounded in depth and size. Nothing is written outside
// the given page folder.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bv::import {

// Bounds on what one import may unpack.
struct Limits {
    uint64_t MaxEntryBytes = 256ull << 20;   // one unpacked file
    uint64_t MaxTotalBytes = 2048ull << 20;  // all unpacked files together
    uint64_t MaxRatio = 200;                 // total unpacked / file size ...
    uint64_t RatioAllowance = 16ull << 20;   // ... plus this much
    std::size_t MaxEntries = 100000;         // files in the book
    std::size_t MaxContentsEntries = 50000;  // links in the contents tree
    int MaxContentsDepth = 32;               // nesting of the contents tree
};

// One entry of the contents: a label, the page it links to (a path under the
// page folder, with an optional "#fragment"; "" for a heading without a
// link) and the entries below it.
struct ContentsEntry {
    std::string Label;
    std::string Target;
    std::vector<ContentsEntry> Children;
};

// What an import found, besides the files it wrote.
struct ImportedBook {
    std::string Format;                  // "EPUB" or "CHM"
    std::string Title;                   // "" when the file names none
    std::string Author;                  // "" when the file names none
    std::string Language;                // a language tag such as "en" or "de-DE"; "" when unknown
    std::string StartPage;               // the first page to show (under the page folder)
    std::vector<std::string> Files;      // every file written, relative to the page folder, sorted
    std::vector<std::string> PageOrder;  // pages in reading order (spine or contents order)
    std::vector<std::string> TextPages;  // pages with text (HTML and XHTML) among Files
    std::map<std::string, std::string> PageTitles;                 // page -> title for lists
    std::map<std::string, std::vector<std::string>> PageKeywords;  // page -> keywords
    std::vector<ContentsEntry> Contents;                           // the contents tree
    std::vector<std::string> Warnings;  // things skipped or repaired, one line each
};

// Which kind of file path is, from its first bytes: "EPUB", "CHM" or "" with
// the reason in error.
std::string DetectFormat(const std::string& path, std::string& error);

// Unpacks an EPUB file into pageFolder (which must exist and be empty).
// Returns false with a one-line reason in error; pageFolder may then hold a
// part of the files and is the caller's to remove.
bool ImportEpub(const std::string& path, const std::string& pageFolder, const Limits& limits,
                ImportedBook& book, std::string& error);

// Unpacks a CHM file into pageFolder, as ImportEpub.
bool ImportChm(const std::string& path, const std::string& pageFolder, const Limits& limits,
               ImportedBook& book, std::string& error);

// DetectFormat, then the importer for the format.
bool ImportFile(const std::string& path, const std::string& pageFolder, const Limits& limits,
                ImportedBook& book, std::string& error);

// The contents as an HTML page: a title and nested lists of links. Links are
// made relative to the page's own place (pageName, under the page folder);
// labels are escaped.
std::string ContentsPage(const ImportedBook& book, const std::string& pageName);

}  // namespace bv::import
