/*
 * Reads a line-based manifest of [book], [pages PATTERN] and [constant NAME] blocks into a
 * Manifest, and CollectBook turns that Manifest into a BookInput. ParseManifest only checks and
 * stores values; CollectBook then walks the page folder with LinkWalker, picks files by the rules'
 * glob patterns in rule order, and applies each matching rule's page keys. The kFields table ties
 * the book settings together: ParseManifest uses it to look up setting names, and SettingsLines
 * uses it to write settings back as Name = value lines through QuoteValue. ReadManifest or
 * ParseManifest must run before CollectBook, because relative Root and Splash paths are resolved
 * against the manifest's BaseFolder.
 */
#include "bookviewer/bookpack/manifest.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>

#include <sys/stat.h>

#include "bookviewer/runtime/booktext/contents.h"
#include "bookviewer/runtime/booktext/titles.h"
#include "common/fileio.h"

namespace bookpack {

namespace fs = std::filesystem;

namespace {

using S = bv::BookSettings;

// Every setting in the order the archive stores it; texts and numbers
// interleaved as the file has them (see SettingsLines).
struct Field {
    const char* Name;
    // In every kFields row exactly one of Int and Text is non-null; SettingsLines and
    // ParseManifest test Int to choose between the number path and the text path.
    int32_t S::*Int;
    std::string S::*Text;
};

// Names are unique, so the linear lookup in ParseManifest finds at most one row; the table order
// sets the line order of SettingsLines.
const Field kFields[] = {
    {"BookName", nullptr, &S::BookName},
    {"Title", nullptr, &S::Title},
    {"InfoName", nullptr, &S::InfoName},
    {"InfoAddress", nullptr, &S::InfoAddress},
    {"InfoLink", nullptr, &S::InfoLink},
    {"Subtitle", nullptr, &S::Subtitle},
    {"Notice", nullptr, &S::Notice},
    {"ExternalLinksInBrowser", &S::ExternalLinksInBrowser, nullptr},
    {"WindowWidth", &S::WindowWidth, nullptr},
    {"WindowHeight", &S::WindowHeight, nullptr},
    {"WindowPosition", &S::WindowPosition, nullptr},
    {"StartMessage", nullptr, &S::StartMessage},
    {"ShowResultScore", &S::ShowResultScore, nullptr},
    {"ShowResultDescription", &S::ShowResultDescription, nullptr},
    {"PageColour4", &S::PageColour4, nullptr},
    {"PanelColour1", &S::PanelColour1, nullptr},
    {"PanelColour2", &S::PanelColour2, nullptr},
    {"PageColour1", &S::PageColour1, nullptr},
    {"PageColour2", &S::PageColour2, nullptr},
    {"PageColour3", &S::PageColour3, nullptr},
    {"ShowIndexDescription", &S::ShowIndexDescription, nullptr},
    {"Resizable", &S::Resizable, nullptr},
    {"MinimizeBox", &S::MinimizeBox, nullptr},
    {"MaximizeBox", &S::MaximizeBox, nullptr},
    {"AlwaysOnTop", &S::AlwaysOnTop, nullptr},
    {"ShowMenu", &S::ShowMenu, nullptr},
    {"ShowToolbar", &S::ShowToolbar, nullptr},
    {"ToolbarToggleEnabled", &S::ToolbarToggleEnabled, nullptr},
    {"ToolbarText", &S::ToolbarText, nullptr},
    {"TopicsPopup", &S::TopicsPopup, nullptr},
    {"ShowStatusBar", &S::ShowStatusBar, nullptr},
    {"StatusBarToggleEnabled", &S::StatusBarToggleEnabled, nullptr},
    {"ToolbarButton0", &S::ToolbarButton0, nullptr},
    {"ToolbarButton1", &S::ToolbarButton1, nullptr},
    {"ToolbarButton2", &S::ToolbarButton2, nullptr},
    {"ToolbarButton3", &S::ToolbarButton3, nullptr},
    {"ToolbarButton4", &S::ToolbarButton4, nullptr},
    {"ToolbarButton5", &S::ToolbarButton5, nullptr},
    {"ToolbarButton6", &S::ToolbarButton6, nullptr},
    {"ToolbarButton7", &S::ToolbarButton7, nullptr},
    {"ToolbarButton8", &S::ToolbarButton8, nullptr},
    {"ToolbarButton9", &S::ToolbarButton9, nullptr},
    {"ToolbarButton10", &S::ToolbarButton10, nullptr},
    {"ToolbarButton11", &S::ToolbarButton11, nullptr},
    {"ToolbarButton12", &S::ToolbarButton12, nullptr},
    {"ToolbarDock", &S::ToolbarDock, nullptr},
    {"ShortcutOffer", &S::ShortcutOffer, nullptr},
    {"AboutPageMode", &S::AboutPageMode, nullptr},
    {"AboutPageFile", nullptr, &S::AboutPageFile},
    {"IndexPageMode", &S::IndexPageMode, nullptr},
    {"IndexPageFile", nullptr, &S::IndexPageFile},
    {"ContextMenuEnabled", &S::ContextMenuEnabled, nullptr},
    {"StampDay", &S::StampDay, nullptr},
    {"StampMonth", &S::StampMonth, nullptr},
    {"StampYear", &S::StampYear, nullptr},
    {"StampHour", &S::StampHour, nullptr},
    {"StampMinute", &S::StampMinute, nullptr},
    {"StampSecond", &S::StampSecond, nullptr},
    {"ResourceSuffix", nullptr, &S::ResourceSuffix},
    {"StartAction", nullptr, &S::StartAction},
    {"ExitAction", nullptr, &S::ExitAction},
};

// The only keys a [pages] block accepts; each one is handled by ApplyPageKey.
const char* const kPageKeys[] = {"Include",     "Searchable",      "Listed",
                                 "Compressed",  "ExpandVariables", "PageTitle",
                                 "Description", "Keywords",        "SortKey"};

// Strips spaces, tabs and carriage returns, so CRLF lines parse like LF lines; an all-blank string
// gives an empty result.
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A value: plain text, or a double-quoted text with \n \r \t \" \\ escapes.
bool Unquote(const std::string& raw, std::string& out, std::string& why) {
    // Values shorter than two characters or not wrapped in quotes are kept verbatim, backslashes
    // included, so a lone '"' stays a one-character value.
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') {
        out = raw;
        return true;
    }
    out.clear();
    // Runs from just after the opening quote to just before the closing one; an unescaped quote in
    // between is kept as a literal character.
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        char c = raw[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Catches a backslash right before the closing quote, which would otherwise escape it: for
        // "a\" (size 4) the backslash is at i = 2, and 2 + 2 >= 4.
        if (i + 2 >= raw.size()) {
            why = "a backslash ends the quoted value";
            return false;
        }
        char n = raw[++i];
        switch (n) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                why = std::string("unknown escape \\") + n;
                return false;
        }
    }
    return true;
}

// Accepts decimal, or hex after a 0x/0X prefix; a bare "0x" falls through to decimal, stops at 'x'
// and is rejected. On failure value is left untouched, so callers keep their preset defaults.
bool ParseInt(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    // strtoll reports overflow only through errno, so errno is cleared first to keep an earlier
    // error from being read as this one's.
    errno = 0;
    char* end = nullptr;
    long long v;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        v = std::strtoll(text.c_str() + 2, &end, 16);
    else
        v = std::strtoll(text.c_str(), &end, 10);
    // Rejects trailing characters and anything outside INT32_MIN..UINT32_MAX; the upper bound is
    // unsigned so that "4294967295" and "0xFFFFFFFF" both fit and are stored as -1.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(v));  // 0xFFFFFFFF style colours allowed
    return true;
}

// Maps the exact lowercase words only; "Fast" is rejected and level is left unchanged.
bool ParseEncodeLevel(const std::string& text, bv::EncodeLevel& level) {
    if (text == "fast")
        level = bv::EncodeLevel::Fast;
    else if (text == "normal")
        level = bv::EncodeLevel::Normal;
    else if (text == "optimal")
        level = bv::EncodeLevel::Optimal;
    else
        return false;
    return true;
}

bool MatchFrom(const char* p, const char* s) {
    for (;;) {
        if (*p == '\0') return *s == '\0';
        if (p[0] == '*' && p[1] == '*') {
            const char* rest = p + 2;
            if (*rest == '/') {
                // "**/" matches no folder or any number of whole folders.
                if (MatchFrom(rest + 1, s)) return true;
                // After trying zero folders, retries the rest of the pattern just past each '/' in
                // s, so only whole leading folders can be skipped.
                for (const char* t = s; *t; ++t) {
                    if (*t == '/' && MatchFrom(rest + 1, t + 1)) return true;
                }
                return false;
            }
            // A "**" not followed by '/' (as in "a**") tries every split point up to the end of
            // the path, slashes included.
            for (const char* t = s;; ++t) {
                if (MatchFrom(rest, t)) return true;
                if (*t == '\0') return false;
            }
        }
        if (*p == '*') {
            for (const char* t = s;; ++t) {
                if (MatchFrom(p + 1, t)) return true;
                // The split at the '/' itself is still tried, so the next pattern character may
                // match the slash, but '*' never consumes it.
                if (*t == '\0' || *t == '/') return false;
            }
        }
        // Pattern still has a character to match but the path has ended.
        if (*s == '\0') return false;
        if (*p == '?') {
            if (*s == '/') return false;
        } else if (*p != *s) {
            return false;
        }
        ++p;
        ++s;
    }
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Case-insensitive suffix test, so "INDEX.HTM" counts as HTML.
bool IsHtml(const std::string& name) {
    std::string l = Lower(name);
    auto ends = [&](const char* ext) {
        std::string e(ext);
        return l.size() >= e.size() && l.compare(l.size() - e.size(), e.size(), e) == 0;
    };
    return ends(".html") || ends(".htm");
}

// Include goes to the separate include flag rather than to the entry; the other numeric keys are
// parsed with ParseInt and the text keys are stored verbatim. ParseManifest calls this on a
// throwaway entry only to check values, and CollectBook calls it again on each real page.
bool ApplyPageKey(bv::PageEntry& e, bool& include, const std::string& key, const std::string& value,
                  std::string& why) {
    auto flag = [&](int32_t& target) {
        if (!ParseInt(value, target)) {
            why = key + " needs a number";
            return false;
        }
        return true;
    };
    if (key == "Include") {
        int32_t v = 0;
        if (!flag(v)) return false;
        include = v != 0;
        return true;
    }
    if (key == "Searchable") return flag(e.Searchable);
    if (key == "Listed") return flag(e.Listed);
    if (key == "Compressed") return flag(e.Compressed);
    if (key == "ExpandVariables") return flag(e.ExpandVariables);
    if (key == "PageTitle")
        e.PageTitle = value;
    else if (key == "Description")
        e.Description = value;
    else if (key == "Keywords")
        e.Keywords = value;
    else if (key == "SortKey")
        e.SortKey = value;
    else {
        why = "unknown page key " + key;
        return false;
    }
    return true;
}

// Empty path gives the folder; an absolute path, or an empty folder, gives the path unchanged;
// otherwise joins them, e.g. ("books", "pages") gives "books/pages".
std::string Join(const std::string& folder, const std::string& path) {
    if (path.empty()) return folder;
    if (fs::path(path).is_absolute() || folder.empty()) return path;
    return (fs::path(folder) / path).string();
}

// Lists the regular files below the page folder by relative path, following
// symbolic links: a link's file is listed under the link's name, a link to a
// folder is walked under the link's name. Links that leave the folder are
// followed only when asked; dangling links and folder links that lead back
// into a folder being walked are skipped. Each skipped link gives one
// warning and counts.
struct LinkWalker {
    fs::path rootReal;      // the page folder with every link resolved
    bool followOutside;     // follow links whose target lies outside rootReal
    CollectReport& report;  // warnings and the count of skipped links
    // Receives the relative names in walk order, with '/' after each folder name.
    std::vector<std::string>& files;
    // Device and inode pairs identify folders across links, so a link to an ancestor is detected
    // however it is spelled.
    std::vector<std::pair<dev_t, ino_t>> chain;  // the folders being walked, outermost first
    // Set only when Walk or Add returns false; skipped links never set it.
    std::string error;

    // The most files a page folder may hold; links between folders can repeat
    // a tree many times over without a loop.
    static constexpr std::size_t kMaxFiles = 1000000;

    void Skip(const std::string& name, const std::string& why) {
        report.Warnings.push_back("skipped the link " + name + ": " + why);
        ++report.SkippedLinks;
    }

    // Prefix test on whole path components: "/a/bc" is not inside "/a/b". The check on r.back()
    // covers a root that already ends in '/'.
    bool Inside(const fs::path& real) const {
        const std::string r = rootReal.generic_string();
        const std::string t = real.generic_string();
        return t == r || (t.size() > r.size() && t.compare(0, r.size(), r) == 0 &&
                          (r.back() == '/' || t[r.size()] == '/'));
    }

    // Records this folder in chain before listing it and removes it only on success; a false
    // return aborts the whole walk, so a chain left unpopped is never read again. Entries are
    // sorted by name to give a fixed visiting order.
    bool Walk(const fs::path& dir, const std::string& rel) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) {
            error = "cannot read the folder " + dir.string();
            return false;
        }
        chain.emplace_back(st.st_dev, st.st_ino);
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            entries.push_back(*it);
        if (ec) {
            error = "cannot list the folder " + dir.string() + ": " + ec.message();
            return false;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const fs::directory_entry& a, const fs::directory_entry& b) {
                      return a.path().filename() < b.path().filename();
                  });
        for (const fs::directory_entry& e : entries) {
            const std::string name = rel + e.path().filename().string();
            // symlink_status looks at the entry itself, so a link is recognised here rather than
            // being treated as its target.
            const fs::file_status own = e.symlink_status(ec);
            if (fs::is_symlink(own)) {
                const std::string target = fs::read_symlink(e.path(), ec).string();
                // canonical resolves every link in the chain; ELOOP is reported as a loop and any
                // other error as a missing target.
                const fs::path real = fs::canonical(e.path(), ec);
                if (ec) {
                    Skip(name, ec.value() == ELOOP
                                   ? "it leads round in a loop of links (to " + target + ")"
                                   : "its target " + target + " does not exist");
                    continue;
                }
                // The outside test runs on the fully resolved path, so a chain of links that ends
                // outside the folder is caught even if the first hop stays inside.
                if (!followOutside && !Inside(real)) {
                    Skip(name, "it leads outside the page folder, to " + real.string() +
                                   " (FollowLinks = outside follows such links)");
                    continue;
                }
                struct stat ts {};
                if (::stat(real.c_str(), &ts) != 0) {
                    Skip(name, "its target " + real.string() + " cannot be read");
                    continue;
                }
                if (S_ISDIR(ts.st_mode)) {
                    bool loop = false;
                    // Only folders on the current chain count, so a link to a sibling folder is
                    // walked again under the link's name; kMaxFiles bounds how far such repeats
                    // can go.
                    for (const auto& [d, i] : chain)
                        loop = loop || (d == ts.st_dev && i == ts.st_ino);
                    if (loop) {
                        Skip(name,
                             "it leads back into a folder that holds it (" + target + "), a loop");
                        continue;
                    }
                    // Walks through the link's own path, so the files below keep the link's name
                    // in their relative paths.
                    if (!Walk(e.path(), name + "/")) return false;
                } else if (S_ISREG(ts.st_mode)) {
                    if (!Add(name)) return false;
                } else {
                    Skip(name, "its target " + real.string() + " is not a file or folder");
                }
                continue;
            }
            // Plain entries that are neither folders nor regular files are passed over without a
            // warning or a count.
            if (fs::is_directory(own)) {
                if (!Walk(e.path(), name + "/")) return false;
            } else if (fs::is_regular_file(own)) {
                if (!Add(name)) return false;
            }
        }
        chain.pop_back();
        return true;
    }

    // Exactly kMaxFiles names are allowed; only the next one fails.
    bool Add(const std::string& name) {
        if (files.size() >= kMaxFiles) {
            error = "the page folder holds more than " + std::to_string(kMaxFiles) +
                    " files (counting those reached through links)";
            return false;
        }
        files.push_back(name);
        return true;
    }
};

}  // namespace

// Succeeds only when the whole path is used up together with the whole pattern.
bool GlobMatch(const std::string& pattern, const std::string& path) {
    return MatchFrom(pattern.c_str(), path.c_str());
}

// Quotes only when needed: an empty value, or one with no escapable character and no leading or
// trailing space, is returned bare. " hi" becomes "\" hi\"" because Trim would otherwise drop the
// space, and the output round-trips through Unquote.
std::string QuoteValue(const std::string& value) {
    bool plain = !value.empty() && value.find_first_of("\n\r\t\\\"") == std::string::npos &&
                 value.front() != ' ' && value.back() != ' ';
    if (value.empty() || plain) return value;
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// Numbers are written as signed decimal, so a colour read as 0xFFFFFFFF comes back as "PageColour1
// = -1", which ParseInt accepts again. PageCount comes last and is not in kFields.
std::vector<std::string> SettingsLines(const bv::BookSettings& settings) {
    std::vector<std::string> lines;
    for (const Field& f : kFields) {
        std::string value =
            f.Int ? std::to_string(settings.*(f.Int)) : QuoteValue(settings.*(f.Text));
        lines.push_back(std::string(f.Name) + " = " + value);
    }
    lines.push_back("PageCount = " + std::to_string(settings.PageCount));
    return lines;
}

// Resets manifest first, so an earlier parse leaves nothing behind. Later [book] blocks and
// repeated keys overwrite earlier values. The first error stops the parse, with a 1-based line
// number in the message.
bool ParseManifest(const std::string& text, const std::string& baseFolder, Manifest& manifest,
                   std::string& error) {
    manifest = Manifest{};
    manifest.BaseFolder = baseFolder;
    enum class Block { None, Book, Pages, Constant } block = Block::None;
    bv::BookConstant* constant = nullptr;
    std::set<std::string> constantNames;
    int lineNo = 0;
    std::size_t at = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    // The <= also handles a last line with no newline; text that ends in '\n' gives one extra
    // empty line, which is skipped.
    while (at <= text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = Trim(text.substr(at, nl - at));
        at = nl + 1;
        ++lineNo;
        // Comments are recognised only as whole lines, after trimming.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a block header must end with ']'");
            std::string inner = Trim(line.substr(1, line.size() - 2));
            // kind is the first word; with no space, npos makes substr take the whole text and arg
            // stays empty. "[]" gives an empty kind and fails as an unknown block.
            std::size_t space = inner.find_first_of(" \t");
            std::string kind = inner.substr(0, space);
            std::string arg = space == std::string::npos ? "" : Trim(inner.substr(space));
            if (kind == "book") {
                if (!arg.empty()) return fail("[book] takes no name");
                block = Block::Book;
            } else if (kind == "pages" || kind == "page") {
                std::string pattern;
                std::string why;
                if (!Unquote(arg, pattern, why)) return fail(why);
                if (pattern.empty()) return fail("[" + kind + "] needs a file pattern");
                // The header's line number is kept so CollectBook can report a rule that matches
                // no file.
                manifest.Rules.push_back(PageRule{pattern, lineNo, {}});
                block = Block::Pages;
            } else if (kind == "constant") {
                std::string name;
                std::string why;
                if (!Unquote(arg, name, why)) return fail(why);
                if (name.empty()) return fail("[constant] needs a name");
                if (!constantNames.insert(name).second)
                    return fail("constant " + name + " given twice");
                manifest.Constants.push_back(bv::BookConstant{name, "", "", 0, 0});
                // Set again after each push_back, because adding to Constants can move the earlier
                // elements.
                constant = &manifest.Constants.back();
                block = Block::Constant;
            } else {
                return fail("unknown block [" + kind + "]");
            }
            continue;
        }
        // Splits at the first '=', so values may contain '=' but keys may not.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected Name = value");
        std::string key = Trim(line.substr(0, eq));
        std::string value;
        std::string why;
        if (!Unquote(Trim(line.substr(eq + 1)), value, why)) return fail(why);
        if (key.empty()) return fail("a key is missing before '='");
        switch (block) {
            case Block::None:
                return fail("a key outside any block; start with [book]");
            case Block::Book: {
                if (key == "InstanceName") {
                    manifest.InstanceName = value;
                    continue;
                }
                if (key == "Root") {
                    manifest.Root = value;
                    continue;
                }
                if (key == "Splash") {
                    manifest.Splash = value;
                    continue;
                }
                if (key == "ConstantsFlag") {
                    if (!ParseInt(value, manifest.ConstantsFlag))
                        return fail(key + " needs a number");
                    continue;
                }
                if (key == "Remember") {
                    int32_t on = 1;
                    if (!ParseInt(value, on) || (on != 0 && on != 1))
                        return fail("Remember is 0 or 1");
                    manifest.Remember = on != 0;
                    continue;
                }
                if (key == "Contents") {
                    if (value.empty()) return fail("Contents needs a page name");
                    manifest.Contents = value;
                    continue;
                }
                if (key == "FollowLinks") {
                    if (value == "outside")
                        manifest.FollowOutsideLinks = true;
                    else if (value == "inside")
                        manifest.FollowOutsideLinks = false;
                    else
                        return fail("FollowLinks is inside or outside");
                    continue;
                }
                if (key == "TitleStrip") {
                    manifest.TitleStrip = value;
                    continue;
                }
                if (key == "Compression") {
                    if (!ParseEncodeLevel(value, manifest.Level))
                        return fail("Compression is fast, normal or optimal");
                    continue;
                }
                if (key == "PageCount")
                    return fail("PageCount is counted by bookpack; leave it out");
                const Field* f = nullptr;
                for (const Field& c : kFields) {
                    if (key == c.Name) f = &c;
                }
                if (!f) return fail("unknown book setting " + key);
                if (f->Int) {
                    if (!ParseInt(value, manifest.Settings.*(f->Int)))
                        return fail(key + " needs a number");
                    // Any single Stamp key marks the stamp as given, and CollectBook then fills
                    // none of the six from the clock.
                    if (key.rfind("Stamp", 0) == 0) manifest.StampGiven = true;
                } else {
                    manifest.Settings.*(f->Text) = value;
                }
                continue;
            }
            case Block::Pages: {
                bool known = false;
                for (const char* k : kPageKeys)
                    known = known || key == k;
                if (!known) return fail("unknown page key " + key);
                // The probe entry and include flag are discarded; they only check the value, while
                // the raw pair is kept for CollectBook.
                bv::PageEntry probe;
                bool include = true;
                if (!ApplyPageKey(probe, include, key, value, why)) return fail(why);
                manifest.Rules.back().Keys.emplace_back(key, value);
                continue;
            }
            case Block::Constant: {
                if (key == "Value")
                    constant->Value = value;
                else if (key == "Text")
                    constant->SecondText = value;
                else if (key == "Kind") {
                    // On a bad number Kind keeps 0.
                    if (!ParseInt(value, constant->Kind)) return fail("Kind needs a number");
                } else {
                    return fail("unknown constant key " + key);
                }
                continue;
            }
        }
    }
    return true;
}

bool ReadManifest(const std::string& path, Manifest& manifest, std::string& error) {
    std::optional<std::string> text = vm::fileio::ReadFile(path);
    if (!text) {
        error = "cannot read the manifest " + path;
        return false;
    }
    // Relative Root and Splash paths are taken from the manifest's own folder, or "." when the
    // path names none.
    fs::path parent = fs::path(path).parent_path();
    std::string why;
    if (!ParseManifest(*text, parent.empty() ? "." : parent.string(), manifest, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

// Resets book, so a failure at any point leaves a partly filled BookInput. report collects link
// warnings when given; otherwise they go to a local report that is discarded.
bool CollectBook(const Manifest& manifest, bv::BookInput& book, std::string& error,
                 CollectReport* report) {
    book = bv::BookInput{};
    book.Settings = manifest.Settings;
    book.ConstantsFlag = manifest.ConstantsFlag;
    book.Constants = manifest.Constants;
    // Adds the remember constant with "0" only when the manifest did not declare a constant of
    // that name itself, so an explicit one takes precedence.
    if (!manifest.Remember) {
        bool given = false;
        for (const bv::BookConstant& k : book.Constants)
            given = given || k.Name == kRememberConstant;
        if (!given) book.Constants.push_back(bv::BookConstant{kRememberConstant, "", "0", 0, 0});
    }
    book.Level = manifest.Level;
    book.InstanceName = manifest.InstanceName;
    // The 63-byte cut applies only to the derived default; an InstanceName given in the manifest
    // is kept at full length.
    if (book.InstanceName.empty()) {
        book.InstanceName =
            manifest.Settings.BookName.empty() ? "book" : manifest.Settings.BookName;
        if (book.InstanceName.size() > 63) book.InstanceName.resize(63);
    }
    if (!manifest.StampGiven) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        // tm_mon counts from 0 and tm_year from 1900, hence the adjustments below.
        localtime_r(&now, &tm);
        book.Settings.StampDay = tm.tm_mday;
        book.Settings.StampMonth = tm.tm_mon + 1;
        book.Settings.StampYear = tm.tm_year + 1900;
        book.Settings.StampHour = tm.tm_hour;
        book.Settings.StampMinute = tm.tm_min;
        book.Settings.StampSecond = tm.tm_sec;
    }

    // Every regular file under the page folder, by relative path.
    std::string root = Join(manifest.BaseFolder, manifest.Root);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = "the page folder " + root + " does not exist";
        return false;
    }
    std::vector<std::string> files;
    CollectReport ownReport;
    // The walker compares against the canonical root but walks from root as given, so the listed
    // names stay relative to it.
    LinkWalker walker{fs::canonical(root, ec),
                      manifest.FollowOutsideLinks,
                      report ? *report : ownReport,
                      files,
                      {},
                      {}};
    if (ec) {
        error = "cannot resolve the page folder " + root + ": " + ec.message();
        return false;
    }
    if (!walker.Walk(root, "")) {
        error = walker.error;
        return false;
    }
    // Sorting by byte order fixes the order of pages within each rule.
    std::sort(files.begin(), files.end());

    std::vector<std::string> order;
    std::set<std::string> taken;
    for (const PageRule& rule : manifest.Rules) {
        bool any = false;
        for (const std::string& f : files) {
            if (!GlobMatch(rule.Pattern, f)) continue;
            any = true;
            if (taken.insert(f).second) order.push_back(f);
        }
        if (!any) {
            error = "line " + std::to_string(rule.Line) + ": no file matches " + rule.Pattern;
            return false;
        }
    }

    for (const std::string& f : order) {
        bv::BookPageInput page;
        page.Entry.FileName = f;
        bool html = IsHtml(f);
        // Defaults before any rule keys: HTML pages are searchable and listed, other files are
        // not, and all files are compressed.
        page.Entry.Searchable = html ? 1 : 0;
        page.Entry.Listed = html ? 1 : 0;
        page.Entry.Compressed = 1;
        bool include = true;
        // Each selected file is read to take its title, even if a later Include = 0 drops it.
        std::optional<std::string> content = vm::fileio::ReadFile(Join(root, f));
        if (!content) {
            error = "cannot read the page " + Join(root, f);
            return false;
        }
        page.Content = std::move(*content);
        page.Entry.PageTitle = html ? bv::booktext::HtmlPageTitle(page.Content) : "";
        if (!manifest.TitleStrip.empty())
            page.Entry.PageTitle =
                bv::booktext::StripTitle(page.Entry.PageTitle, manifest.TitleStrip);
        // Falls back to the relative path when neither the HTML title nor the stripped title
        // leaves any text.
        if (page.Entry.PageTitle.empty()) page.Entry.PageTitle = f;
        // The writer reads the page again when it stores it: the book's pages
        // are never all held at once.
        page.SourcePath = Join(root, f);
        std::string().swap(page.Content);  // a move would keep its buffer
        // Every matching rule applies its keys, in manifest order, so a later rule overrides an
        // earlier one or excludes a page that another rule selected.
        for (const PageRule& rule : manifest.Rules) {
            if (!GlobMatch(rule.Pattern, f)) continue;
            for (const auto& [key, value] : rule.Keys) {
                std::string why;
                if (!ApplyPageKey(page.Entry, include, key, value, why)) {
                    error = "line " + std::to_string(rule.Line) + ": " + why;
                    return false;
                }
            }
        }
        if (include) book.Pages.push_back(std::move(page));
    }
    if (book.Pages.empty()) {
        error = "the manifest selects no pages (add a [pages PATTERN] block)";
        return false;
    }
    if (!manifest.Contents.empty()) {
        // The contents page is named as the book stores it (relative to Root).
        const std::string name = fs::path(manifest.Contents).lexically_normal().generic_string();
        bool stored = false;
        for (const bv::BookPageInput& p : book.Pages)
            stored = stored || p.Entry.FileName == name;
        if (!stored) {
            error = "Contents names " + manifest.Contents +
                    ", which is not one of the book's pages (it is relative to Root)";
            return false;
        }
        bv::booktext::SetContentsPage(book.Constants, name);
    }

    if (!manifest.Splash.empty()) {
        // The splash path is relative to the manifest's folder, not to Root.
        std::string path = Join(manifest.BaseFolder, manifest.Splash);
        std::optional<std::string> bitmap = vm::fileio::ReadFile(path);
        if (!bitmap) {
            error = "cannot read the splash bitmap " + path;
            return false;
        }
        book.SplashBitmap = std::move(*bitmap);
    }
    return true;
}

}  // namespace bookpack
