#pragma once
// Writing a book archive: the authoring side used by bookpack and by tests
// that need a real book. The archive is laid out after the viewer
// executable as settings, page data, splash image, page table, constants and
// trailer (the reader finds every section by the offsets in the trailer), so
// that pages can be written out one by one as they are read and encoded and
// the table that needs their offsets comes last. Reserved fields are stored
// as zero or empty.

#include <cstdint>
#include <string>
#include <vector>

#include "bookviewer/runtime/archive/codec.h"
#include "bookviewer/runtime/archive/project_context.h"

namespace bv {

// One page to store: its table entry (Offset and StoredSize are filled in by
// the writer; Compressed decides whether the content is encoded) and content.
struct BookPageInput {
    PageEntry Entry;         // name, flags and texts of the page
    std::string Content;     // the file's bytes as the viewer should write them
    std::string SourcePath;  // when set, the bytes are read from this file instead,
                             // only when the page is written (Content is not used)
};

// Everything a book holds.
struct BookInput {
    BookSettings Settings;                    // PageCount is set by the writer
    std::string InstanceName;                 // at most 63 bytes, no zero byte
    int32_t ConstantsFlag = 0;                // stored flag of the constants list
    std::vector<BookConstant> Constants;      // constants in list order
    std::vector<BookPageInput> Pages;         // pages in table order
    std::string SplashBitmap;                 // bitmap file bytes ("" for no splash image)
    EncodeLevel Level = EncodeLevel::Normal;  // compression effort
};

// The archive bytes to append to a base executable of baseSize bytes (all
// offsets are absolute, so they depend on it). Fails with *error when the
// input cannot be stored (instance name too long or holding a zero byte, a
// page name that is unsafe, sizes beyond 2 GB, no pages).
bool BuildArchive(const BookInput& book, uint64_t baseSize, std::string& archive,
                  std::string* error = nullptr);

// Writes base executable + archive to outPath through a temporary file in the
// same folder, synced, renamed into place, executable permissions. Pages are
// read (SourcePath), encoded and written one at a time, so memory stays flat
// however many pages the book has. On failure outPath is untouched. Returns
// success.
bool WriteBook(const std::string& viewerPath, const BookInput& book, const std::string& outPath,
               std::string* error = nullptr);

}  // namespace bv
