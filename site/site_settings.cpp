/*
 * Reads, writes and checks the site settings. FormatConfigLine and ApplyConfigText use one field
 * index k for both SiteSettingKeys()[k] and a member, reached through OptionField or TextField, so
 * the key array and both switches must list the fields in the same order. Indexes 4 to 6 are the
 * check boxes, written as "1" or "0". Reading turns the file's ANSI bytes into text before
 * parsing, and saving turns the text back into ANSI. SiteSettingsProblem checks presence and form,
 * while SiteCountProblem separately limits both counts to 16 bits.
 */
#include "site/site_settings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/appdir.h"
#include "common/codepage.h"
#include "common/fileio.h"
#include "common/numeric.h"
#include "common/text.h"

namespace vm::site {
namespace {

// The fields in file order, as pointers to their text (options handled apart).
std::string* TextField(SiteSettings& s, int k) {
    // Indexes 4 to 6, and any index outside 0 to 13, give nullptr. Both callers ask OptionField
    // first, so a text field's index always finds its member here.
    switch (k) {
        case 0:
            return &s.outputFolder;
        case 1:
            return &s.templateName;
        case 2:
            return &s.extension;
        case 3:
            return &s.replaceChar;
        case 7:
            return &s.linkCount;
        case 8:
            return &s.pageCount;
        case 9:
            return &s.topCode;
        case 10:
            return &s.leftCode;
        case 11:
            return &s.bottomCode;
        case 12:
            return &s.rightCode;
        case 13:
            return &s.navLinkName;
        default:
            return nullptr;
    }
}

// The three check boxes. A nullptr for any other index tells the caller the field is text.
bool* OptionField(SiteSettings& s, int k) {
    switch (k) {
        case 4:
            return &s.createIndex;
        case 5:
            return &s.lowerCaseNames;
        case 6:
            return &s.createSiteMap;
        default:
            return nullptr;
    }
}

}  // namespace

// Every key ends in "?", which is where ApplyConfigText cuts off the value; the key text itself is
// never compared when reading.
const std::array<std::string_view, 14>& SiteSettingKeys() {
    static const std::array<std::string_view, 14> keys = {
        "OF?", "WPT?", "WPE?", "RC?",   "CI?",     "FSC?",   "CSM?",
        "LC?", "NP?",  "TOP?", "LEFT?", "BoTTOM?", "RIGHT?", "NAVLINK?"};
    return keys;
}

std::string ConfigFilePath(const std::string& appFolder) {
    return appdir::Join(appFolder, "config.txt");
}

std::string FormatConfigLine(const SiteSettings& settings) {
    // The copy is needed only because TextField and OptionField take a non-const SiteSettings.
    SiteSettings s = settings;
    std::string line;
    // Every field ends with "$$$", the last one included. With default settings the text starts
    // "OF?$$$WPT?$$$WPE?htm$$$RC?_$$$CI?0$$$".
    for (int k = 0; k < 14; ++k) {
        line += SiteSettingKeys()[static_cast<std::size_t>(k)];
        if (const bool* b = OptionField(s, k)) {
            line += *b ? "1" : "0";
        } else {
            line += *TextField(s, k);
        }
        line += "$$$";
    }
    return line;
}

void ApplyConfigText(std::string_view text, SiteSettings& s) {
    const std::vector<std::string> pieces = text::Split(text, "$$$");
    // The piece after the final separator is not used.
    const std::size_t used = pieces.size() - 1;
    for (std::size_t k = 0; k < used && k < 14; ++k) {
        // Only the text between the first and second "?" is kept, so "TOP?<a href='x?y'>" yields
        // "<a href='x". A value holding "$$$" would move every later field to the wrong position.
        const std::vector<std::string> parts = text::Split(pieces[k], "?");
        if (parts.size() < 2) continue;  // no "?": the field keeps its value
        const std::string& value = parts[1];
        const int field = static_cast<int>(k);
        if (bool* b = OptionField(s, field)) {
            // The check box takes the value as a whole number; a text that is
            // not one leaves the box as it was.
            const auto n = numeric::ParseNumber(value);
            // "1" sets the box and "0" clears it. A text such as "yes" fails ParseNumber and
            // leaves the box unchanged.
            if (n && std::isfinite(*n)) *b = numeric::RoundHalfEven(*n) != 0;
        } else {
            *TextField(s, field) = value;
        }
    }
}

bool ReadConfigFile(const std::string& folder, SiteSettings& s) {
    std::error_code ec;
    // The error_code overloads report filesystem errors as false instead of throwing, so an
    // unreadable folder leaves s untouched.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
    const std::string path = ConfigFilePath(folder);
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const auto bytes = fileio::ReadFile(path);
    if (!bytes) return false;
    ApplyConfigText(codepage::FromAnsi(*bytes), s);
    return true;
}

std::string SaveSiteSettings(const std::string& appFolder, const SiteSettings& s) {
    const std::string path = ConfigFilePath(appFolder);
    // An empty error string from WriteFileAtomic means the file was written.
    const std::string error = fileio::WriteFileAtomic(path, codepage::ToAnsi(FormatConfigLine(s)));
    if (error.empty()) return {};
    return "The settings could not be saved to " + path + ": " + error;
}

std::optional<std::string> SiteSettingsProblem(const SiteSettings& s) {
    // Only the first failing check is reported. The counts are only checked to be numeric here;
    // their 16-bit range is checked by SiteCountProblem.
    if (s.outputFolder.empty()) return std::string(kNoOutputFolder);
    std::error_code ec;
    if (!std::filesystem::is_directory(s.outputFolder, ec))
        return std::string(kOutputFolderMissing);
    if (s.extension.empty()) return std::string(kNoExtension);
    if (auto problem = ExtensionProblem(s.extension)) return problem;
    if (s.linkCount.empty()) return std::string(kNoLinkCount);
    if (!numeric::IsNumeric(s.linkCount)) return std::string(kLinkCountNotNumeric);
    if (s.pageCount.empty()) return std::string(kNoPageCount);
    if (!numeric::IsNumeric(s.pageCount)) return std::string(kPageCountNotNumeric);
    return std::nullopt;
}

std::optional<std::string> ExtensionProblem(std::string_view extension) {
    // "page1." + extension must name a file in the output folder, not a path
    // that climbs out of it (from a typed value or a hand-edited config.txt).
    if (extension.find('/') != std::string_view::npos ||
        extension.find("..") != std::string_view::npos ||
        extension.find('\0') != std::string_view::npos)
        return std::string(kExtensionNotAName);
    return std::nullopt;
}

std::optional<std::string> SiteCountProblem(const SiteSettings& s) {
    // The page count must parse as a count from -32768 to 32767, the range of the 16-bit cursor
    // that BuildNavLinks takes.
    if (!numeric::ParseCount(s.pageCount, -32768, 32767)) return std::string(kPageCountRange);
    // The link count is lenient: only its leading number is read, so "12abc" gives 12 and "abc"
    // gives 0, and both pass.
    const double links = numeric::RoundHalfEven(LeadingNumber(s.linkCount));
    // Written as a negated range test, this also rejects the infinity that strtod returns for
    // "1e999".
    if (!(links >= -32768 && links <= 32767)) return std::string(kLinkCountRange);
    return std::nullopt;
}

double LeadingNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    std::string num;
    // Blanks and tabs before the number are skipped. At most one sign and one dot are accepted, so
    // "-.5x" reads as -0.5.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
    bool digits = false, dot = false;
    while (i < s.size()) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
        num += c;
        ++i;
    }
    // A sign or dot without any digit, such as "-.", gives 0 without calling strtod.
    if (!digits) return 0;
    // "d" and "D" are accepted as exponent markers and rewritten to "e" for strtod. The exponent
    // is kept only when a digit follows it, so "5e" reads as 5 and "12.5d2x" as 1250.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        const std::size_t first = j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            exp += s[j++];
        if (j > first) num += exp;
    }
    return std::strtod(num.c_str(), nullptr);
}

}  // namespace vm::site
