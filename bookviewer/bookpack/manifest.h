#pragma once
// The bookpack manifest: a small INI-like text that describes a book (its
// settings, the page files chosen by glob patterns with their flags and
// texts, the constants and the splash bitmap). docs/bookpack.md describes the
// format. Parsing gives a Manifest; CollectBook turns it and the page folder
// into the BookInput the archive writer stores.

#include <cstdint>
#include <string>
#include <vector>

#include "bookviewer/runtime/archive/archive_writer.h"

namespace bookpack {

// One [pages GLOB] block: the keys it sets for every file its pattern matches.
struct PageRule {
    std::string Pattern;  // glob over paths relative to the page folder
    int Line = 0;         // manifest line of the block header
    std::vector<std::pair<std::string, std::string>> Keys;  // key = value, in order
};

// The book constant that tells the viewer not to remember the book (value
// 0); written for the [book] key Remember = 0.
inline constexpr const char* kRememberConstant = "ViewerMemory";

// A parsed manifest.
struct Manifest {
    bv::BookSettings Settings;  // book settings (defaults where not given)
    bool StampGiven = false;    // some Stamp field was set (else the build time is used)
    std::string InstanceName;   // trailer instance name ("" = derived from BookName)
    std::string Root;           // page folder, relative to the manifest folder
    std::string Splash;         // splash bitmap path ("" = none)
    int32_t ConstantsFlag = 0;  // stored constants flag
    bool Remember = true;       // the viewer may remember last page, text size and window place
    bv::EncodeLevel Level = bv::EncodeLevel::Optimal;  // compression effort
    std::string Contents;            // the contents page, relative to Root ("" = none)
    bool FollowOutsideLinks = false;  // FollowLinks = outside: links leaving Root are followed
    std::string TitleStrip;          // tail removed from titles taken from <title> ("" = none)
    std::vector<PageRule> Rules;                       // page blocks in manifest order
    std::vector<bv::BookConstant> Constants;           // constants in manifest order
    std::string BaseFolder;                            // folder of the manifest file
};

// Parses manifest text; relative paths are taken from baseFolder. Returns
// false with "line N: reason" in error.
bool ParseManifest(const std::string& text, const std::string& baseFolder, Manifest& manifest,
                   std::string& error);

// Reads and parses the manifest file at path.
bool ReadManifest(const std::string& path, Manifest& manifest, std::string& error);

// Matches path (with '/' separators) against a glob: '*' and '?' stay inside
// one folder level, '**' crosses levels and "**/" also matches no folder.
bool GlobMatch(const std::string& pattern, const std::string& path);

// What CollectBook met on the way that did not stop it.
struct CollectReport {
    std::vector<std::string> Warnings;  // one line each, in the order met
    int SkippedLinks = 0;               // symbolic links not followed
};

// Gathers the page files and the splash bitmap into a BookInput: files are
// taken in the order of the first block that matches them (sorted within a
// block), every matching block applies its keys in order. Symbolic links in
// the page folder are followed when their target lies inside it (the file is
// stored under the link's name), and when it lies outside only with
// FollowOutsideLinks; a link that is not followed (outside, dangling, or a
// folder link that leads back into its own path) gives a warning in report
// and is counted. Titles of HTML pages without a PageTitle key come from
// their <title>, decoded, with TitleStrip applied. Fails with error.
bool CollectBook(const Manifest& manifest, bv::BookInput& book, std::string& error,
                 CollectReport* report = nullptr);

// The settings as manifest lines ("Name = value"), in file order.
std::vector<std::string> SettingsLines(const bv::BookSettings& settings);

// Text quoted for a manifest value when it needs it (blanks at the ends,
// line breaks, quotes, backslashes).
std::string QuoteValue(const std::string& value);

}  // namespace bookpack
