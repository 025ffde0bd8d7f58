#pragma once
// The fourteen web-site settings and their file "config.txt" in the
// application folder: one line without terminator, each setting written as
// its key (ending in "?"), its value and the separator "$$$", and read back
// by position only.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vm::site {

// The settings in file order, with their design defaults.
struct SiteSettings {
    std::string outputFolder;          // OF?      folder that receives the pages
    std::string templateName;          // WPT?     file name of the template
    std::string extension = "htm";     // WPE?     extension of every written file, no dot
    std::string replaceChar = "_";     // RC?      replaces blanks and punctuation in link names
    bool createIndex = false;          // CI?      also write the home page "index"
    bool lowerCaseNames = false;       // FSC?     navigation link name in lower case
    bool createSiteMap = false;        // CSM?     also write a site map page
    std::string linkCount = "10";      // LC?      navigation links on each page
    std::string pageCount = "25";      // NP?      number of pages
    std::string topCode;               // TOP?     snippet for the top of each page
    std::string leftCode;              // LEFT?    snippet for the left
    std::string bottomCode;            // BoTTOM?  footer snippet
    std::string rightCode;             // RIGHT?   snippet for the right
    std::string navLinkName = "Link";  // NAVLINK? text of the navigation links

    // Equality of all fourteen fields.
    bool operator==(const SiteSettings&) const = default;
};

// The keys in file order.
const std::array<std::string_view, 14>& SiteSettingKeys();

// The full path of config.txt in the application folder.
std::string ConfigFilePath(const std::string& appFolder);

// The file's content for these settings: key, value and "$$$" for each field.
std::string FormatConfigLine(const SiteSettings& s);

// Applies a file's content by position: piece k (cut at "$$$", the last
// piece ignored) sets field k to the text after its first "?" (up to a
// second one); pieces without "?" and pieces beyond the fourteenth change nothing.
void ApplyConfigText(std::string_view text, SiteSettings& s);

// Reads folder's config.txt into s when the folder and the file exist;
// otherwise leaves s as it is. Returns whether a file was applied.
bool ReadConfigFile(const std::string& folder, SiteSettings& s);

// Writes s to config.txt in appFolder (temporary file and rename). Returns ""
// on success, otherwise a one-line message naming the file and the reason.
std::string SaveSiteSettings(const std::string& appFolder, const SiteSettings& s);

// Messages of the settings check, in the order the checks run.
inline constexpr const char* kNoOutputFolder = "Please browse output folder";
inline constexpr const char* kOutputFolderMissing = "Output folder does't exist";
inline constexpr const char* kNoExtension = "Please enter the file extension";
// Refusal of an extension that would put the files elsewhere than the output folder.
inline constexpr const char* kExtensionNotAName =
    "The file extension may not contain \"/\" or \"..\"";
inline constexpr const char* kNoLinkCount = "Please specify number of links in menu per page";
inline constexpr const char* kLinkCountNotNumeric =
    "Number of links in menu per page should be numeric";
inline constexpr const char* kNoPageCount = "Please specify number of pages to generate";
inline constexpr const char* kPageCountNotNumeric = "Number of pages to generate should be numeric";
// Refusals of counts that do not fit a 16-bit counter (checked before a build).
inline constexpr const char* kLinkCountRange =
    "Number of links in menu per page should be between -32768 and 32767";
inline constexpr const char* kPageCountRange =
    "Number of pages to generate should be between -32768 and 32767";

// The message of the first failing settings check, or nothing when the
// settings may be saved or used. Empty means no characters at all.
std::optional<std::string> SiteSettingsProblem(const SiteSettings& s);

// The message when the extension holds "/", ".." or a NUL character, or nothing.
std::optional<std::string> ExtensionProblem(std::string_view extension);

// The message when the page or link count does not fit 16 bits, or nothing.
std::optional<std::string> SiteCountProblem(const SiteSettings& s);

// The links-per-page setting as a number: its leading numeric part, rounded
// half to even (0 when it has none).
double LeadingNumber(std::string_view s);

}  // namespace vm::site
