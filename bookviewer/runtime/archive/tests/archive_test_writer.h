#pragma once
// A second archive writer, for tests only, written from the format
// description independently of the one bookpack uses: it lays the sections
// out in another order (page data, constants, page table, settings, splash,
// trailer) and has its own bit packer, so the reader is not only tested
// against its own twin. Knobs let a test store wrong counts or names.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"

namespace bvtest {

// Bits packed least significant bit first, as the compressed format wants.
class TestBits {
  public:
    // Appends value as n bits, lowest bit first.
    void Put(uint32_t value, unsigned n);
    // A literal byte.
    void Literal(uint8_t byte) { Put(0, 1), Put(byte, 8); }
    // A match of length 3..17 reaching back distance (1..8192; 8192 stored as 0).
    void Match(unsigned length, unsigned distance) {
        Put(1, 1), Put(length - 3, 4), Put(distance % 8192, 13);
    }
    // The end code.
    void End() { Put(1, 1), Put(15, 4); }
    // The packed bytes (the last byte padded with zero bits).
    std::string Bytes() const { return bytes_; }

  private:
    std::string bytes_;
    unsigned used_ = 8;  // bits used in the last byte
};

// A simple independent encoder: runs become distance-1 matches, everything else literals.
std::string RunLengthEncode(const std::string& data);

// One page as the test stores it.
struct TestPage {
    // A page with its name, content, compression and flag bits.
    TestPage(std::string name, std::string content, bool compressed = false, int32_t flags = 0)
        : Name(std::move(name)),
          Content(std::move(content)),
          Compressed(compressed),
          Flags(flags) {}
    std::string Name;                   // FileName
    std::string Content;                // decoded content
    bool Compressed = false;            // store RunLengthEncode(Content)
    std::optional<std::string> Stored;  // stored bytes given directly (before scrambling)
    std::optional<int32_t> StoredSize;  // stored size written instead of the real one
    std::optional<int32_t> Offset;      // offset written instead of the real one
    int32_t Flags = 0;                  // Searchable, Listed, ExpandVariables from bits 0, 1, 2
};

// Everything a test book holds, plus knobs for malformed archives.
struct TestBook {
    bv::BookSettings Settings;                   // settings (PageCount ignored)
    std::vector<TestPage> Pages;                 // pages in table order
    std::vector<bv::BookConstant> Constants;     // constants in list order
    int32_t ConstantsFlag = 0;                   // stored constants flag
    std::string InstanceName = "test-instance";  // trailer instance name
    bool TerminateInstanceName = true;           // false fills the 64 bytes without a zero
    std::string SplashStored;                    // stored splash bytes before scrambling
    std::optional<int32_t> PageCount;            // written instead of Pages.size()
    std::optional<int32_t> PageRecordCount;      // page table count written instead
    std::optional<int32_t> ConstantRecordCount;  // constants count written instead
    // Bytes standing for the viewer executable in front of the archive.
    std::string Base = std::string(
        "\x7f"
        "ELF test base executable",
        25);
};

// Where the sections of an assembled book start.
struct TestLayout {
    std::string Bytes;  // the whole book file
    uint64_t Data = 0, Constants = 0, Table = 0, Settings = 0, Splash = 0,
             Trailer = 0;  // section starts
};

// Assembles the book bytes.
TestLayout AssembleBook(const TestBook& book);

// Settings in which every number and text differs from every other one, so
// that reading a field from the wrong place shows.
bv::BookSettings DistinctSettings();

// What a command line printed and how it ended.
struct RunResult {
    int code = -1;    // exit status, -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a shell command line in the shell, capturing stdout and stderr
// (stderr goes through a file in dir).
RunResult Shell(const std::string& command, const std::string& dir);

}  // namespace bvtest
