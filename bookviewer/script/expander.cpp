/*
 * Replaces references with values for one book. ReplaceReferences does the work for Expand,
 * ExpandKeepingBlanks and ExpandFile. Each of these resets the overflow state and returns early
 * unless both delimiters occur. Book variables, built-in variables and constants go through
 * ReplaceBounded, which counts matches before building anything. When a replacement would push the
 * text past starting size plus kMaxExpansionGrowth, ReplaceBounded records why in overflowed_ and
 * overflowReason_, and the text returns without that step. The plug-in step is measured only after
 * it returns. Folder values and the executable path are computed once, on first need, and kept for
 * the expander's life.
 */
#include "bookviewer/script/expander.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bookviewer/script/language.h"
#include "bookviewer/script/plugin_host.h"
#include "bookviewer/script/variables.h"
#include "common/fileio.h"
#include "common/text.h"

namespace bv::script {

namespace {

// Replaces every occurrence of from by to, left to right, without re-scanning
// inserted text. Leaves text alone (no copy) when from does not occur.
void ReplaceIn(std::string& text, std::string_view from, std::string_view to) {
    // An empty from is ignored rather than matched everywhere.
    if (from.empty() || text.find(from) == std::string::npos) return;
    text = vm::text::ReplaceAll(text, from, to);
}

// Applies one replacement until the text no longer changes, in one pass:
// each match found at the end of the output so far is replaced at once and
// the new end is looked at again, so matches that a replacement brings
// together (a run of "&nbsp;" before "<br>") go in linear time. A shrinking
// replacement is looked at again; a growing one is not, since none of those
// used here ends in a way that starts a new match. For these replacements
// the result is what repeating whole passes gives.
void ReplaceUntilStable(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty() || text.find(from) == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        // With "&nbsp;<br>" to "<br>", the text "&nbsp;&nbsp;<br>" becomes "&nbsp;<br>" and is
        // checked again, becoming "<br>". A whole run thus collapses in one pass.
        while (out.size() >= from.size() &&
               std::string_view(out).substr(out.size() - from.size()) == from) {
            out.resize(out.size() - from.size());
            out += to;
            // A replacement at least as long as its match is not checked again. This also keeps a
            // replacement that ends in from from looping without end.
            if (to.size() >= from.size()) break;
        }
    }
    text = std::move(out);
}

// A lone "/" is kept, so the root folder does not become an empty string.
std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// An empty folder gives an empty Drive value.
std::string FirstChar(const std::string& s) {
    return s.empty() ? std::string() : s.substr(0, 1);
}

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Strips the whitespace set of IsWhite from both ends; an all-blank string gives "".
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsWhite(s[b]))
        ++b;
    while (e > b && IsWhite(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

}  // namespace

// A name's position decides both its turn in ReplaceReferences and its case in BuiltinValue
// (position plus one). New names therefore belong at the end, unless the switch is renumbered with
// them.
const std::vector<std::string_view>& BuiltinVariableNames() {
    static const std::vector<std::string_view> names = {
        "Viewer",      "CrLf",         "Lf",           "Tab",          "Quote",
        "WinDir",      "WinDrive",     "SysDir",       "SysDrive",     "TempDir",
        "TempDrive",   "AppDir",       "AppDrive",     "BookDir",      "BookDrive",
        "BookName",    "Title",        "Subtitle",     "Notice",       "InfoName",
        "InfoAddress", "InfoLink",     "ResourceBase", "ResourceName", "Year",
        "Month",       "Day",          "Hour",         "Minute",       "Second",
        "StampYear",   "StampMonth",   "StampDay",     "StampHour",    "StampMinute",
        "StampSecond", "ScreenWidth",  "ScreenHeight", "WindowLeft",   "WindowTop",
        "WindowWidth", "WindowHeight", "ViewWidth",    "ViewHeight",   "ConstantsFlag",
        "CommandLine", "ExePath",      "Url",
    };
    return names;
}

std::string ToMarkup(const std::string& input) {
    // Every kind of line end is first turned into this one token, so the later rules see a single
    // form before it becomes <br>.
    static constexpr std::string_view kLineToken = "\x01\x02";
    std::string t = input;
    // The ampersand goes first so the entities added by later steps are not escaped again.
    ReplaceIn(t, "&", "&amp;");
    ReplaceIn(t, "<", "&lt;");
    ReplaceIn(t, ">", "&gt;");
    ReplaceIn(t, "\"", "&quot;");
    ReplaceIn(t, "\t", "&nbsp;&nbsp;&nbsp;&nbsp;");
    // CRLF must go before lone LF and CR, or one CRLF would give two breaks.
    ReplaceIn(t, "\r\n", kLineToken);
    ReplaceIn(t, "\n", kLineToken);
    ReplaceUntilStable(t, "\r", kLineToken);
    ReplaceIn(t, kLineToken, "<br>");
    // Pairs of blanks become a blank plus &nbsp;. Four blanks give " &nbsp; &nbsp;", and three
    // give " &nbsp; ".
    ReplaceUntilStable(t, "  ", " &nbsp;");
    // A blank that starts a line becomes &nbsp; so it is shown.
    ReplaceUntilStable(t, "<br> ", "<br>&nbsp;");
    // Blanks made visible at a line end are removed again, so no line ends in &nbsp; or a blank.
    ReplaceUntilStable(t, "&nbsp;<br>", "<br>");
    ReplaceUntilStable(t, " <br>", "<br>");
    return t;
}

TextExpander::TextExpander(ProjectContext& context, ScriptHost& host, PluginHost* plugins)
    : context_(context), host_(host), plugins_(plugins) {}

// Computed once per expander, so later changes to TMPDIR or to the host's folders are not seen.
const TextExpander::Folders& TextExpander::FolderValues() {
    if (!foldersReady_) {
        foldersReady_ = true;
        folders_.windows = "/usr";
        folders_.system = "/usr/bin";
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp.
        folders_.temporary = WithoutTrailingSlash(tmp && *tmp ? tmp : "/tmp");
        executable_ = host_.ExecutablePath();
        const auto slash = executable_.find_last_of('/');
        // The viewer folder is the part before the last slash, so "/opt/bv/viewer" gives
        // "/opt/bv". A path without a slash, including an empty one, gives ".".
        folders_.viewer = slash == std::string::npos
                              ? "."
                              : WithoutTrailingSlash(executable_.substr(0, slash + 1));
        folders_.extraction = WithoutTrailingSlash(host_.ExtractionFolder());
        resourceBase_ = host_.ResourceBase();
    }
    return folders_;
}

std::optional<std::string> TextExpander::BuiltinValue(std::string_view name) {
    const auto& names = BuiltinVariableNames();
    std::size_t index = 0;
    // Linear search by exact, case-sensitive name; an unknown name gives nothing.
    while (index < names.size() && names[index] != name)
        ++index;
    if (index == names.size()) return std::nullopt;
    const Folders& f = FolderValues();
    const BookSettings& s = context_.Settings;
    auto num = [](long v) { return std::to_string(v); };
    // Cases follow list positions plus one, so "Year", 25th in the list, is case 25.
    switch (index + 1) {
        case 1:
            return std::string("BookViewer");
        case 2:
            return std::string("\r\n");
        case 3:
            return std::string("\n");
        case 4:
            return std::string("\t");
        case 5:
            return std::string("'");
        case 6:
            return f.windows;
        case 7:
            return FirstChar(f.windows);
        case 8:
            return f.system;
        case 9:
            return FirstChar(f.system);
        case 10:
            return f.temporary;
        case 11:
            return FirstChar(f.temporary);
        case 12:
            return f.viewer;
        case 13:
            return FirstChar(f.viewer);
        case 14:
            return f.extraction;
        case 15:
            return FirstChar(f.extraction);
        case 16:
            return s.BookName;
        case 17:
            return s.Title;
        case 18:
            return s.Subtitle;
        case 19:
            return s.Notice;
        case 20:
            return s.InfoName;
        case 21:
            return s.InfoAddress;
        case 22:
            return s.InfoLink;
        case 23:
            return resourceBase_;
        case 24:
            return host_.ResourceName();
        case 25:
            return num(host_.Now().year);
        case 26:
            return num(host_.Now().month);
        case 27:
            return num(host_.Now().day);
        case 28:
            return num(host_.Now().hour);
        case 29:
            return num(host_.Now().minute);
        case 30:
            return num(host_.Now().second);
        case 31:
            return num(s.StampYear);
        case 32:
            return num(s.StampMonth);
        case 33:
            return num(s.StampDay);
        case 34:
            return num(s.StampHour);
        case 35:
            return num(s.StampMinute);
        case 36:
            return num(s.StampSecond);
        case 37:
            return num(host_.ScreenRect().width);
        case 38:
            return num(host_.ScreenRect().height);
        case 39:
            return num(host_.WindowRect().left);
        case 40:
            return num(host_.WindowRect().top);
        case 41:
            return num(host_.WindowRect().width);
        case 42:
            return num(host_.WindowRect().height);
        case 43:
            return num(host_.ViewRect().width);
        case 44:
            return num(host_.ViewRect().height);
        case 45:
            // Any nonzero flag shows as 1.
            return std::string(context_.ConstantsFlag != 0 ? "1" : "0");
        case 46:
            return host_.CommandLine();
        case 47:
            FolderValues();
            return executable_;
        case 48:
            return host_.CurrentUrl();
        default:
            return std::nullopt;
    }
}

std::string TextExpander::ReplaceReferences(std::string text, Delimiters mode) {
    const bool file = mode == Delimiters::File;
    const std::string open =
        file ? std::string(lang::kFilePrefix) + std::string(lang::kOpen) : std::string(lang::kOpen);
    const std::string close = file ? std::string(lang::kClose) + std::string(lang::kFileSuffix)
                                   : std::string(lang::kClose);
    auto ref = [&](std::string_view name) {
        std::string r = open;
        r += name;
        r += close;
        return r;
    };
    // Nothing to do once no opening delimiter is left.
    auto done = [&] { return text.find(open) == std::string::npos; };
    // Reset here too, because callers can reach this method directly without going through Expand.
    overflowed_ = false;
    overflowReason_.clear();
    // The bound is the starting size plus at most kMaxExpansionGrowth, capped so the sum cannot
    // pass npos.
    const std::size_t limit = text.size() + std::min(kMaxExpansionGrowth,
                                                     std::string::npos - text.size());

    for (const auto& [name, value] : context_.Variables) {
        // Each step first checks that an opening delimiter is left, so a text whose references are
        // all gone ends the work early.
        if (done()) return text;
        // On overflow the text comes back with the replacements made so far, but without this one.
        if (!ReplaceBounded(text, ref(name), value, limit)) return text;
    }
    if (plugins_ && !done()) {
        // The plug-in step is not bounded in advance; only its result's size is checked.
        plugins_->ExpandVariables(text, open, close);
        if (text.size() > limit) {
            overflowed_ = true;
            overflowReason_ = "plug-in variables make the text longer than " +
                              std::to_string(limit) + " bytes";
            return text;
        }
    }
    for (std::string_view name : BuiltinVariableNames()) {
        if (done()) return text;
        const std::string r = ref(name);
        if (text.find(r) == std::string::npos) continue;  // compute values only when used
        // The value always exists here, because name comes from the list BuiltinValue searches.
        if (!ReplaceBounded(text, r, *BuiltinValue(name), limit)) return text;
    }
    for (const auto& c : context_.Constants) {
        if (done()) return text;
        if (!ReplaceBounded(text, ref(c.Name), c.Value, limit)) return text;
    }
    // Escapes go last, so the delimiters they produce are not taken as references by any earlier
    // step of this pass.
    ReplaceIn(text, ref(kEscapeOpenName), lang::kOpen);
    ReplaceIn(text, ref(kEscapeCloseName), lang::kClose);
    return text;
}

bool TextExpander::ReplaceBounded(std::string& text, std::string_view from, std::string_view to,
                                  std::size_t limit) {
    if (from.empty()) return true;
    // Only a growing replacement is checked, since an equal or shorter one cannot lengthen the
    // text.
    if (to.size() > from.size()) {
        // Count first: the result's size is known before anything is built.
        std::size_t count = 0;
        // The scan resumes after each match, so overlapping matches count once.
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + from.size()))
            ++count;
        if (count == 0) return true;
        const std::size_t growth = to.size() - from.size();
        // The room left (limit minus size, or zero when already over) is divided by the growth per
        // match. With limit 1000, size 900 and growth 30, three matches fit, so four fail before
        // anything is built.
        if (count > (limit - std::min(limit, text.size())) / growth) {
            overflowed_ = true;
            overflowReason_ = std::to_string(count) + " references to " + std::string(from) +
                              " (" + std::to_string(to.size()) +
                              " bytes each) would make the text longer than " +
                              std::to_string(limit) + " bytes";
            return false;
        }
    }
    ReplaceIn(text, from, to);
    return true;
}

std::string TextExpander::Expand(const std::string& text, Delimiters mode) {
    overflowed_ = false;
    overflowReason_.clear();
    std::string t = Trim(text);
    if (t.empty()) return text;
    const bool file = mode == Delimiters::File;
    const std::string open =
        file ? std::string(lang::kFilePrefix) + std::string(lang::kOpen) : std::string(lang::kOpen);
    const std::string close = file ? std::string(lang::kClose) + std::string(lang::kFileSuffix)
                                   : std::string(lang::kClose);
    // Both delimiters must occur somewhere, in any order, or there can be no reference to replace.
    if (t.find(open) == std::string::npos || t.find(close) == std::string::npos) return t;
    return ReplaceReferences(std::move(t), mode);
}

std::string TextExpander::ExpandKeepingBlanks(const std::string& text, Delimiters mode) {
    overflowed_ = false;
    overflowReason_.clear();
    const bool file = mode == Delimiters::File;
    const std::string open =
        file ? std::string(lang::kFilePrefix) + std::string(lang::kOpen) : std::string(lang::kOpen);
    const std::string close = file ? std::string(lang::kClose) + std::string(lang::kFileSuffix)
                                   : std::string(lang::kClose);
    if (text.find(open) == std::string::npos || text.find(close) == std::string::npos) return text;
    return ReplaceReferences(text, mode);
}

bool TextExpander::ExpandFile(const std::string& path) {
    overflowed_ = false;
    overflowReason_.clear();
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened or read gives false and is left as it is.
    if (!in) return false;
    std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    in.close();
    // An empty file has nothing to expand and counts as success.
    if (original.empty()) return true;
    std::string text = original;
    for (char& c : text)
        if (c == '\0') c = ' ';
    const std::string open = std::string(lang::kFilePrefix) + std::string(lang::kOpen);
    const std::string close = std::string(lang::kClose) + std::string(lang::kFileSuffix);
    if (text.find(open) == std::string::npos || text.find(close) == std::string::npos)
        return true;
    // Only a file whose references changed something is written back. The
    // comparison is with the text after the zero-byte step, so a file that
    // merely holds zero bytes (an image, any binary page) keeps its bytes.
    const std::string zeroed = text;
    text = ReplaceReferences(std::move(text), Delimiters::File);
    // False lets the caller tell an overflow from a completed expansion.
    if (overflowed_) return false;  // the page stays as written
    if (text == zeroed) return true;
    // WriteFileAtomic returns an empty text on success, so any error text gives false.
    return vm::fileio::WriteFileAtomic(path, text).empty();
}

}  // namespace bv::script
