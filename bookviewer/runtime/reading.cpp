/*
 * Turns page HTML into reading text and search snippets, and holds the viewer's smaller reading
 * helpers. VisibleText strips a fragment down to what a reader sees. ExtractMainText picks the
 * page's main element ranges and walks them tag by tag with ReadTag, skipping hidden, navigation
 * and permalink parts, feeding a MainTextBuilder that folds blanks and starts sections at
 * headings. HitContextInText counts word hits in that text and cuts an escaped snippet with <mark>
 * spans, while HitFragment and ParseHitFragment carry the words in a URL fragment and back. The
 * rest derives a dark palette through HSL, parses open requests, and loads and saves per-book
 * settings and window placement.
 */
#include "bookviewer/runtime/reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bookviewer/runtime/generated_pages.h"
#include "bookviewer/runtime/search.h"
#include "common/profile.h"
#include "common/text.h"

namespace bv::viewer {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAsciiText(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

// word must already be lowercase ASCII, since only the bytes of text are folded; the result is
// false when word would run past the end of text.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (LowerAscii(text[at + i]) != word[i]) return false;
    return true;
}

// Appends a numeric character reference's character; NUL, surrogates and
// values past U+10FFFF become U+FFFD.
void AppendReference(std::string& out, unsigned long cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    vm::text::AppendUtf8(out, static_cast<char32_t>(cp));
}

// Tags whose contents a reader never sees.
bool HiddenContainer(std::string_view name) {
    return name == "script" || name == "style" || name == "head" || name == "title" ||
           name == "template" || name == "noscript";
}

// Tags that separate words even without blanks around them.
bool BreaksWords(std::string_view name) {
    static const char* const names[] = {
        "p",  "div", "br", "li",  "h1",         "h2",    "h3",      "h4",     "h5",     "h6",
        "tr", "td",  "th", "ul",  "ol",         "table", "section", "header", "footer", "article",
        "dd", "dt",  "hr", "pre", "blockquote", "body",  "html",    "img",    "option"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Decodes the character reference at text[at] (an '&'); returns the bytes
// used, 0 when it is not one we know.
std::size_t DecodeEntity(std::string_view text, std::size_t at, std::string& out) {
    // The ';' must lie at most 10 bytes after the '&'; in '&hellip;' it is 7 bytes after, while a
    // longer run is left as plain text.
    const std::size_t semi = text.find(';', at);
    if (semi == std::string_view::npos || semi - at > 10) return 0;
    const std::string_view name = text.substr(at + 1, semi - at - 1);
    // Numeric form, decimal as in '&#233;' or hexadecimal as in '&#xE9;'; strtoul must consume
    // every digit, so '&#12a;' is rejected.
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty()) return 0;
        char* end = nullptr;
        const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        if (end == nullptr || *end != '\0') return 0;
        // A numeric no-break space becomes a plain blank, like &nbsp; in the table below, so that
        // it folds with other blanks later.
        if (cp == 0xA0)
            out += ' ';
        else
            AppendReference(out, cp);
        // The length used includes both the '&' and the ';'.
        return semi - at + 1;
    }
    // Named references known here; any other name returns 0, and the '&' then stays as text.
    static const struct {
        const char* name;
        const char* text;
    } known[] = {{"amp", "&"},         {"lt", "<"},         {"gt", ">"},
                 {"quot", "\""},       {"apos", "'"},       {"nbsp", " "},
                 {"ldquo", "\u201C"},  {"rdquo", "\u201D"}, {"lsquo", "\u2018"},
                 {"rsquo", "\u2019"},  {"mdash", "\u2014"}, {"ndash", "\u2013"},
                 {"hellip", "\u2026"}, {"copy", "\u00A9"}};
    for (const auto& k : known)
        if (name == k.name) {
            out += k.text;
            return semi - at + 1;
        }
    return 0;
}

// Folds each run of ASCII whitespace and UTF-8 no-break spaces (C2 A0) into one space and drops
// leading and trailing ones; '  a', no-break space, '\n b ' becomes 'a b'.
std::string CollapseBlanks(std::string_view s) {
    std::string out;
    bool blank = true;  // drops leading blanks
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const bool nbsp =
            c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || nbsp) {
            // Skips the A0 byte of the no-break space as well.
            if (nbsp) ++i;
            if (!blank) out += ' ';
            blank = true;
        } else {
            out += static_cast<char>(c);
            blank = false;
        }
    }
    // Runs are already folded, so at most one trailing space can be left.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// UTF-8 continuation bytes have the form 10xxxxxx; snippet cuts move past them so no character is
// split.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

const char* const kEllipsis = "\u2026";

// RGB with red in the low byte <-> HSL in 0..1.
struct Hsl {
    double h = 0, s = 0, l = 0;
};

// Lightness is the mean of the largest and smallest channel, saturation their spread relative to
// lightness, and hue a sixth of the circle per sector. A grey, with a spread below 1e-9, keeps hue
// and saturation 0. Pure red 0x000000FF gives h 0, s 1, l 0.5.
Hsl ToHsl(int32_t rgb) {
    const uint32_t v = static_cast<uint32_t>(rgb);
    const double r = (v & 0xFF) / 255.0, g = ((v >> 8) & 0xFF) / 255.0,
                 b = ((v >> 16) & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out;
    out.l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d < 1e-9) return out;
    out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The +6 when g < b keeps the hue non-negative before the division by 6.
    if (mx == r)
        out.h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        out.h = (b - r) / d + 2;
    else
        out.h = (r - g) / d + 4;
    out.h /= 6;
    return out;
}

// Wraps t into 0..1 and maps it piecewise between the lower bound p and the upper bound q.
double HueToChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

int32_t FromHsl(const Hsl& c) {
    double r = c.l, g = c.l, b = c.l;
    if (c.s > 1e-9) {
        const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
        const double p = 2 * c.l - q;
        r = HueToChannel(p, q, c.h + 1.0 / 3);
        g = HueToChannel(p, q, c.h);
        b = HueToChannel(p, q, c.h - 1.0 / 3);
    }
    auto byte = [](double x) {
        // Channels are clamped to 0..1, rounded to bytes and packed back with red in the low byte,
        // matching ToHsl.
        return static_cast<uint32_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255));
    };
    return static_cast<int32_t>(byte(r) | (byte(g) << 8) | (byte(b) << 16));
}

double Luminance(int32_t rgb) {
    const uint32_t v = static_cast<uint32_t>(rgb);
    auto lin = [](uint32_t c) {
        const double x = c / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(v & 0xFF) + 0.7152 * lin((v >> 8) & 0xFF) + 0.0722 * lin((v >> 16) & 0xFF);
}

std::string PercentDecoded(std::string_view s) {
    return DecodeAddress(s);
}

}  // namespace

// Comments and hidden containers are dropped, word-breaking tags become blanks, known references
// are decoded and CollapseBlanks folds the result. '<p>a&lt;b</p><p>c' gives 'a<b c'.
std::string VisibleText(std::string_view html) {
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            // An unterminated comment takes the rest of the input.
            if (html.compare(i, 4, "<!--") == 0) {
                const std::size_t end = html.find("-->", i + 4);
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            std::size_t j = i + 1;
            const bool closing = j < html.size() && html[j] == '/';
            if (closing) ++j;
            std::size_t n = j;
            while (n < html.size() &&
                   ((html[n] >= 'a' && html[n] <= 'z') || (html[n] >= 'A' && html[n] <= 'Z') ||
                    (html[n] >= '0' && html[n] <= '9')))
                ++n;
            if (n == j && !closing && (j >= html.size() || (html[j] != '!' && html[j] != '?'))) {
                out += c;  // a lone '<' is text
                ++i;
                continue;
            }
            const std::string name = LowerAsciiText(html.substr(j, n - j));
            const std::size_t gt = html.find('>', n);
            // A tag with no '>' runs to the end of the input.
            i = gt == std::string_view::npos ? html.size() : gt + 1;
            if (!closing && HiddenContainer(name)) {
                // Skip to the matching end tag.
                const std::string endTag = "</" + name;
                std::size_t k = i;
                // Case-insensitive search for '</' plus the name; when none is found, the rest of
                // the input is dropped.
                while (k < html.size() && !StartsWithNoCase(html, k, endTag))
                    ++k;
                const std::size_t gt2 = html.find('>', k);
                i = gt2 == std::string_view::npos ? html.size() : gt2 + 1;
                continue;
            }
            if (BreaksWords(name)) out += ' ';
            continue;
        }
        if (c == '&') {
            const std::size_t used = DecodeEntity(html, i, out);
            if (used > 0) {
                i += used;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return CollapseBlanks(out);
}

namespace {

// One tag as the main-text reader sees it.
struct Tag {
    std::string name;        // lower case; "" for comments, doctypes and processing marks
    bool closing = false;    // </name>
    std::string_view attrs;  // the text between the name and '>'
    std::size_t end = 0;     // offset just past the tag
};

bool IsNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The tag starting at html[at] (a '<'); nothing when that '<' is plain text.
std::optional<Tag> ReadTag(std::string_view html, std::size_t at) {
    Tag t;
    // Comments come back with an empty name, which callers treat as nothing to show.
    if (html.compare(at, 4, "<!--") == 0) {
        const std::size_t end = html.find("-->", at + 4);
        t.end = end == std::string_view::npos ? html.size() : end + 3;
        return t;
    }
    std::size_t j = at + 1;
    t.closing = j < html.size() && html[j] == '/';
    if (t.closing) ++j;
    std::size_t n = j;
    while (n < html.size() && IsNameByte(html[n]))
        ++n;
    // A '<' followed by neither a name byte, '/', '!' nor '?' is text, as in VisibleText.
    if (n == j && !t.closing && (j >= html.size() || (html[j] != '!' && html[j] != '?')))
        return std::nullopt;
    t.name = LowerAsciiText(html.substr(j, n - j));
    // The tag ends at the first '>' outside a quoted attribute value.
    std::size_t k = n;
    char quote = 0;
    while (k < html.size()) {
        const char c = html[k];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
        ++k;
    }
    // attrs stops before the '>', so a self-closing tag's attrs ends with '/', which ElementEnd
    // checks.
    t.attrs = html.substr(n, k - n);
    // An unterminated tag or an open quote runs to the end of html.
    t.end = k < html.size() ? k + 1 : html.size();
    return t;
}

// The value of an attribute of a tag (names compared without case); nothing when absent.
std::optional<std::string> AttributeValue(std::string_view attrs, std::string_view name) {
    // Walks name[=value] pairs: it skips to a name byte, '-' or '_', reads the key up to '=', a
    // blank, '/' or '>', then takes an optional quoted or bare value. Asking for 'id' in '
    // class="a b" id=x' gives 'x'; an attribute present without '=' gives ''.
    std::size_t i = 0;
    while (i < attrs.size()) {
        while (i < attrs.size() && !IsNameByte(attrs[i]) && attrs[i] != '-' && attrs[i] != '_')
            ++i;
        const std::size_t start = i;
        while (i < attrs.size() && attrs[i] != '=' && attrs[i] != ' ' && attrs[i] != '\t' &&
               attrs[i] != '\n' && attrs[i] != '\r' && attrs[i] != '/' && attrs[i] != '>')
            ++i;
        const std::string key = LowerAsciiText(attrs.substr(start, i - start));
        while (i < attrs.size() && (attrs[i] == ' ' || attrs[i] == '\t' || attrs[i] == '\n'))
            ++i;
        std::string value;
        if (i < attrs.size() && attrs[i] == '=') {
            ++i;
            while (i < attrs.size() && (attrs[i] == ' ' || attrs[i] == '\t' || attrs[i] == '\n'))
                ++i;
            if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
                const char q = attrs[i++];
                const std::size_t close = attrs.find(q, i);
                const std::size_t stop = close == std::string_view::npos ? attrs.size() : close;
                value.assign(attrs.substr(i, stop - i));
                // An unclosed quote makes the value run to the end; i then lies one past
                // attrs.size(), which ends the loop.
                i = stop + 1;
            } else {
                const std::size_t vs = i;
                while (i < attrs.size() && attrs[i] != ' ' && attrs[i] != '\t' && attrs[i] != '\n' &&
                       attrs[i] != '>')
                    ++i;
                value.assign(attrs.substr(vs, i - vs));
            }
        }
        if (!key.empty() && key == name) return value;
        // Forces progress when the current byte starts no key, such as a stray '='.
        if (i == start) ++i;
    }
    return std::nullopt;
}

// The class list is split on spaces only, and one class name must match exactly, with case.
bool HasClass(std::string_view attrs, std::string_view cls) {
    const auto v = AttributeValue(attrs, "class");
    if (!v) return false;
    std::size_t i = 0;
    while (i < v->size()) {
        while (i < v->size() && (*v)[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < v->size() && (*v)[i] != ' ')
            ++i;
        if (std::string_view(*v).substr(start, i - start) == cls) return true;
    }
    return false;
}

bool RoleIs(std::string_view attrs, std::string_view role) {
    const auto v = AttributeValue(attrs, "role");
    // The attribute is lowered before comparing, so role must be passed in lower case.
    return v && LowerAsciiText(*v) == role;
}

bool IsVoidElement(std::string_view name) {
    static const char* const names[] = {"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// The offset just past the end tag that closes the element whose start tag
// ends at from (same-name elements nested inside counted); the end of html
// when it is never closed.
std::size_t ElementEnd(std::string_view html, std::size_t from, const std::string& name) {
    // Void elements have no content and no end tag, so their range is empty.
    if (IsVoidElement(name)) return from;
    int depth = 1;
    std::size_t i = from;
    while (i < html.size()) {
        const std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) break;
        const auto tag = ReadTag(html, lt);
        if (!tag) {
            i = lt + 1;
            continue;
        }
        // Only same-name tags change the depth; for <div>..<div>..</div></div> it goes 1, 2, 1, 0,
        // and the end of the second '</div>' is returned.
        if (tag->name == name) {
            if (tag->closing) {
                if (--depth == 0) return tag->end;
            } else if (tag->attrs.empty() || tag->attrs.back() != '/') {
                ++depth;
            }
        }
        i = tag->end;
    }
    return html.size();
}

// dt counts as a heading so that definition terms start sections; the dd that follows closes it.
bool IsHeading(std::string_view name) {
    return (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') ||
           name == "dt";
}

// True when an <a> element holds nothing but a permalink mark ("¶", "§", "#").
bool IsPermalinkMark(std::string_view html, std::size_t contentFrom, std::size_t elementEnd) {
    // The link content is first reduced to visible text, so blanks and references around the mark
    // make no difference.
    const std::string inner = VisibleText(html.substr(contentFrom, elementEnd - contentFrom));
    return inner == "\u00B6" || inner == "\u00A7" || inner == "#";
}

// Builds the main text: blanks folded on the way, sections at headings.
class MainTextBuilder {
  public:
    // Blanks are deferred: blank_ records that a space is owed, and it is written only before the
    // next non-blank byte. Runs of blanks therefore fold to one space, and the text never starts
    // with one.
    explicit MainTextBuilder(MainText& out) : out_(out) {}

    void Char(char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\f') {
            Blank();
            return;
        }
        // An owed blank is written only when text already exists, so the main text never begins
        // with a space.
        if (blank_ && !out_.text.empty()) out_.text += ' ';
        blank_ = false;
        out_.text += c;
    }
    void Text(std::string_view s) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            // A UTF-8 no-break space counts as a blank, as in CollapseBlanks.
            if (static_cast<unsigned char>(s[i]) == 0xC2 && i + 1 < s.size() &&
                static_cast<unsigned char>(s[i + 1]) == 0xA0) {
                Blank();
                ++i;
                continue;
            }
            Char(s[i]);
        }
    }
    // A run of bytes that holds no blank.
    void Run(std::string_view run) {
        if (run.empty()) return;
        if (blank_ && !out_.text.empty()) out_.text += ' ';
        blank_ = false;
        out_.text.append(run);
    }
    void Blank() { blank_ = true; }
    // Starts a section at the current end of text, with all its offsets there until CloseHeading
    // and Finish fill them. The owed blank is written first so that it ends the previous section
    // instead of starting this one.
    void OpenHeading() {
        CloseHeading();
        Blank();
        FlushBlank();
        out_.sections.push_back({out_.text.size(), out_.text.size(), out_.text.size()});
        inHeading_ = true;
    }
    // Records where the heading text ends; the blank keeps its last word apart from the body that
    // follows.
    void CloseHeading() {
        if (!inHeading_) return;
        inHeading_ = false;
        out_.sections.back().headingEnd = out_.text.size();
        Blank();
    }
    // Adds a section at offset 0 for text before the first heading, makes each section end where
    // the next begins, then trims trailing blanks. 'Intro', a heading 'Title', then 'Body' gives
    // text 'Intro Title Body' with sections [0,5) and [6,16), the second with its heading ending
    // at 11.
    void Finish() {
        CloseHeading();
        if (out_.sections.empty() || out_.sections.front().begin > 0)
            out_.sections.insert(out_.sections.begin(), MainText::Section{0, 0, 0});
        for (std::size_t k = 0; k < out_.sections.size(); ++k)
            out_.sections[k].end =
                k + 1 < out_.sections.size() ? out_.sections[k + 1].begin : out_.text.size();
        // A blank before the next section's heading belongs to no one.
        for (auto& s : out_.sections) {
            while (s.end > s.begin && out_.text[s.end - 1] == ' ')
                --s.end;
            // headingEnd may not pass the trimmed end, for example when a heading closes its own
            // section.
            s.headingEnd = std::min(s.headingEnd, s.end);
        }
    }

  private:
    // The blank between two sections goes before the new one starts.
    void FlushBlank() {
        if (blank_ && !out_.text.empty()) out_.text += ' ';
        blank_ = false;
    }
    MainText& out_;
    bool blank_ = false;
    bool inHeading_ = false;
};

// Appends the text of html[from, to) to b, dropping what a reader never sees
// and, always, permalink marks and navigation; header and footer too when
// dropChrome (a page without a main element).
void AppendMainText(std::string_view html, std::size_t from, std::size_t to, bool dropChrome,
                    MainTextBuilder& b) {
    std::size_t i = from;
    std::string decoded;
    while (i < to) {
        const char c = html[i];
        if (c == '<') {
            // html is cut at to, so no tag is read past the range.
            const auto tag = ReadTag(html.substr(0, to), i);
            if (!tag) {
                b.Char(c);
                ++i;
                continue;
            }
            i = tag->end;
            // Comments, doctypes and processing marks vanish without leaving a blank.
            if (tag->name.empty()) continue;
            if (!tag->closing) {
                const bool hidden = HiddenContainer(tag->name);
                const bool navigation = tag->name == "nav" || RoleIs(tag->attrs, "navigation");
                const bool chrome = dropChrome && (tag->name == "header" || tag->name == "footer");
                bool mark = false;
                if (tag->name == "a") {
                    if (HasClass(tag->attrs, "headerlink")) {
                        mark = true;
                    } else {
                        // Only a short link can be a mark: look no further than 64 bytes,
                        // so that many unclosed links cost no more than one pass.
                        const std::size_t close = html.substr(0, to).substr(i, 64).find("</");
                        if (close != std::string_view::npos)
                            mark = IsPermalinkMark(html, i, i + close);
                    }
                }
                if (hidden) {
                    // Hidden containers hold no elements: skip to their end tag.
                    const std::string endTag = "</" + tag->name;
                    std::size_t k = i;
                    // A hidden container with no end tag takes the rest of the range.
                    while (k < to && !StartsWithNoCase(html, k, endTag))
                        ++k;
                    const std::size_t gt = html.find('>', k);
                    i = gt == std::string_view::npos ? to : std::min(to, gt + 1);
                    continue;
                }
                if (navigation || chrome || mark) {
                    // Navigation, chrome and permalink marks are skipped as whole elements, nested
                    // same-name ones included; the blank keeps the words on either side apart.
                    i = std::min(to, ElementEnd(html.substr(0, to), i, tag->name));
                    b.Blank();
                    continue;
                }
                if (IsHeading(tag->name)) {
                    b.OpenHeading();
                    continue;
                }
                // A dd ends a dt heading that was left open, so the definition body stays out of
                // the heading.
                if (tag->name == "dd") b.CloseHeading();
            } else if (IsHeading(tag->name)) {
                b.CloseHeading();
                continue;
            }
            // main, nav, dl and aside also separate words here, though BreaksWords, which
            // VisibleText shares, does not list them.
            if (BreaksWords(tag->name) || tag->name == "main" || tag->name == "nav" ||
                tag->name == "dl" || tag->name == "aside")
                b.Blank();
            continue;
        }
        if (c == '&') {
            decoded.clear();
            const std::size_t used = DecodeEntity(html, i, decoded);
            if (used > 0) {
                b.Text(decoded);
                i += used;
                continue;
            }
        }
        // A raw no-break space (C2 A0) folds as a blank.
        if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < to &&
            static_cast<unsigned char>(html[i + 1]) == 0xA0) {
            b.Blank();
            i += 2;
            continue;
        }
        // Plain text up to the next tag, reference, blank or no-break space goes in at once.
        std::size_t j = i + 1;
        while (j < to) {
            const unsigned char u = static_cast<unsigned char>(html[j]);
            if (u == '<' || u == '&' || u == ' ' || u == '\t' || u == '\r' || u == '\n' ||
                u == '\f' || u == 0xC2)
                break;
            ++j;
        }
        // Whitespace goes through Char, which turns it into an owed blank.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            b.Char(c);
            ++i;
            continue;
        }
        // Runs stop at every 0xC2 byte. When it does not start a no-break space, the next pass
        // appends it as a new run with no blank in between, so characters such as U+00A9 come
        // through whole.
        b.Run(html.substr(i, j - i));
        i = j;
    }
}

// The ranges [start tag end, element end) of the page's main elements: the
// first <main>, else the first element with role="main", else every <article>
// (outside other articles); none when the page has none of them.
std::vector<std::pair<std::size_t, std::size_t>> MainRanges(std::string_view html) {
    std::vector<std::pair<std::size_t, std::size_t>> articles;
    std::optional<std::pair<std::size_t, std::size_t>> roleMain;
    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) break;
        const auto tag = ReadTag(html, lt);
        if (!tag) {
            i = lt + 1;
            continue;
        }
        i = tag->end;
        if (tag->closing || tag->name.empty()) continue;
        // Hidden containers are skipped so that a <main> written inside a script or template is
        // never taken.
        if (HiddenContainer(tag->name)) {
            const std::string endTag = "</" + tag->name;
            std::size_t k = i;
            while (k < html.size() && !StartsWithNoCase(html, k, endTag))
                ++k;
            // i stops at the end tag itself, which the next pass reads as a closing tag and passes
            // over.
            i = k;
            continue;
        }
        // The first <main> wins at once, over role="main" and any articles found before it.
        if (tag->name == "main") return {{tag->end, ElementEnd(html, tag->end, "main")}};
        if (!roleMain && RoleIs(tag->attrs, "main"))
            roleMain = std::make_pair(tag->end, ElementEnd(html, tag->end, tag->name));
        // An article that starts before the previous article's end lies inside it and is not added
        // on its own.
        if (tag->name == "article" && (articles.empty() || tag->end >= articles.back().second))
            articles.push_back({tag->end, ElementEnd(html, tag->end, "article")});
    }
    if (roleMain) return {*roleMain};
    return articles;
}

}  // namespace

// Without main ranges the whole page is read and headers and footers are dropped. Otherwise each
// range is read in page order with a blank after it, so two articles never run together.
MainText ExtractMainText(std::string_view html) {
    MainText out;
    MainTextBuilder b(out);
    const auto ranges = MainRanges(html);
    if (ranges.empty()) {
        AppendMainText(html, 0, html.size(), true, b);
    } else {
        for (const auto& [from, to] : ranges) {
            AppendMainText(html, from, to, false, b);
            b.Blank();
        }
    }
    b.Finish();
    return out;
}

std::string MainTextOf(std::string_view html) {
    return ExtractMainText(html).text;
}

HitContext FindHitContext(std::string_view pageHtml, const std::vector<std::string>& words,
                          bool matchCase) {
    // The context is computed on the main text, so words inside navigation or hidden parts are not
    // counted as hits.
    return HitContextInText(MainTextOf(pageHtml), words, matchCase);
}

HitContext HitContextInText(std::string_view text, const std::vector<std::string>& words,
                            bool matchCase, std::size_t preferFrom) {
    HitContext result;
    // The text in the case compared, in a buffer reused from call to call
    // (results pages ask for one context per result).
    thread_local std::string folded;
    std::string_view cmp = text;
    // Only ASCII letters are folded, in both the text and the words, so offsets in cmp match text
    // byte for byte.
    if (!matchCase) {
        folded.assign(text);
        UpperAsciiInPlace(folded);
        cmp = folded;
    }
    std::vector<std::string> keys;
    for (const std::string& w : words) {
        // Empty words are dropped, since they would match at every offset.
        if (w.empty()) continue;
        keys.push_back(matchCase ? w : UpperAscii(w));
    }
    // Count the hits and find the one the snippet is cut around.
    std::size_t first = std::string::npos, firstEnd = 0;
    for (const std::string& word : keys) {
        // The search resumes after each hit, so overlapping hits of the same word are not counted.
        for (std::size_t p = cmp.find(word); p != std::string_view::npos;
             p = cmp.find(word, p + word.size())) {
            ++result.hits;
            // The first hit at or after preferFrom, else the first hit.
            const bool better = first == std::string::npos ||
                                (p >= preferFrom ? (first < preferFrom || p < first)
                                                 : (first < preferFrom && p < first));
            // With preferFrom 100 and hits at 40 and 150, 150 is chosen; with hits only at 20 and
            // 40, 20 is chosen.
            if (better) {
                first = p;
                firstEnd = p + word.size();
            }
        }
    }
    if (result.hits == 0) return result;

    // The snippet reaches 70 bytes before the chosen hit and 130 after its start, or to its end if
    // that is further. A hit at 100 gives the raw range [30, 230) before it is trimmed to whole
    // words.
    constexpr std::size_t kBefore = 70, kAfter = 130;
    std::size_t start = first > kBefore ? first - kBefore : 0;
    std::size_t end = std::min(text.size(), std::max(first + kAfter, firstEnd));
    if (start > 0) {
        // start moves to just after the first blank before the hit; with no such blank, it moves
        // only off continuation bytes.
        const std::size_t blank = text.find(' ', start);
        if (blank != std::string::npos && blank < first)
            start = blank + 1;
        else
            while (start < first && IsContinuation(text[start]))
                ++start;
    }
    if (end < text.size()) {
        // end moves back to the last blank at or after the hit's end; failing that, it moves
        // forward past continuation bytes.
        const std::size_t blank = text.rfind(' ', end);
        if (blank != std::string::npos && blank >= firstEnd)
            end = blank;
        else
            while (end < text.size() && IsContinuation(text[end]))
                ++end;
    }
    // The hits inside the snippet (a hit may begin before it), merged where they overlap.
    struct Span {
        std::size_t from, to;
    };
    std::vector<Span> spans;
    for (const std::string& word : keys) {
        // The search starts word.size() - 1 bytes before the snippet, so a hit that straddles its
        // start is found and then clipped.
        const std::size_t from = start >= word.size() ? start - word.size() + 1 : 0;
        for (std::size_t p = cmp.find(word, from); p != std::string_view::npos && p < end;
             p = cmp.find(word, p + word.size()))
            spans.push_back({p, p + word.size()});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.from < b.from; });
    std::vector<Span> marks;
    // Spans are clipped to the snippet and merged when they touch or overlap, so [5,9) and [8,12)
    // become one mark [5,12).
    for (Span sp : spans) {
        if (sp.to <= start || sp.from >= end) continue;
        sp.from = std::max(sp.from, start);
        sp.to = std::min(sp.to, end);
        if (!marks.empty() && sp.from <= marks.back().to)
            marks.back().to = std::max(marks.back().to, sp.to);
        else
            marks.push_back(sp);
    }
    std::string& out = result.snippet;
    if (start > 0) out += kEllipsis;
    std::size_t at = start;
    for (const Span& m : marks) {
        // Text outside and inside marks is escaped piece by piece, so the <mark> tags are the only
        // markup in the snippet.
        out += EscapeMarkup(text.substr(at, m.from - at));
        out += "<mark>" + EscapeMarkup(text.substr(m.from, m.to - m.from)) + "</mark>";
        at = m.to;
    }
    out += EscapeMarkup(text.substr(at, end - at));
    if (end < text.size()) out += kEllipsis;
    return result;
}

void AddHitContexts(std::vector<ListItem>& items, const std::vector<std::string>& words,
                    bool matchCase) {
    for (ListItem& item : items) {
        // Every item's page file is read and its main text extracted again for each call.
        HitContext c = FindHitContext(ReadPageText(item.Path), words, matchCase);
        item.Hits = c.hits;
        item.Snippet = std::move(c.snippet);
    }
}

// Joins the words with single spaces and writes each byte as two lowercase hex digits after
// kHitFragmentPrefix, so any bytes fit in a URL fragment; words 'a' and 'b' give the prefix then
// '612062'.
std::string HitFragment(const std::vector<std::string>& words, bool matchCase) {
    static const char* hex = "0123456789abcdef";
    std::string joined;
    for (const std::string& w : words)
        joined += (joined.empty() ? "" : " ") + w;
    std::string out = kHitFragmentPrefix;
    for (const char ch : joined) {
        const unsigned char c = static_cast<unsigned char>(ch);
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
    // The case flag is the only suffix that ParseHitFragment accepts.
    if (matchCase) out += "&bv-case=1";
    return out;
}

// Reverses HitFragment. Anything after '&' other than exactly the case flag, an empty or
// odd-length hex part, or a non-hex digit gives nothing, while upper-case hex is accepted too. The
// decoded text is split again by SplitQuery, and an empty word list also gives nothing.
std::optional<std::pair<std::vector<std::string>, bool>> ParseHitFragment(
    std::string_view fragment) {
    const std::string_view prefix = kHitFragmentPrefix;
    if (fragment.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = fragment.substr(prefix.size());
    bool matchCase = false;
    const std::size_t amp = rest.find('&');
    if (amp != std::string_view::npos) {
        if (rest.substr(amp) != "&bv-case=1") return std::nullopt;
        matchCase = true;
        rest = rest.substr(0, amp);
    }
    if (rest.empty() || rest.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string joined;
    for (std::size_t i = 0; i < rest.size(); i += 2) {
        const int hi = nibble(rest[i]), lo = nibble(rest[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        joined += static_cast<char>(hi * 16 + lo);
    }
    std::vector<std::string> words = SplitQuery(joined);
    if (words.empty()) return std::nullopt;
    return std::make_pair(std::move(words), matchCase);
}

std::string HitAddress(const std::string& path, const std::vector<std::string>& words,
                       bool matchCase) {
    // Without words, the plain file URL is returned with no fragment.
    if (words.empty()) return FileUrl(path);
    return FileUrl(path) + "#" + HitFragment(words, matchCase);
}

// Inverts lightness as 1 - l, clamps it into the given band, caps saturation and keeps hue; white,
// with l 1, and the band 0.09..0.14 becomes l 0.09.
int32_t DarkVariant(int32_t rgb, double minLightness, double maxLightness,
                    double maxSaturation) {
    Hsl c = ToHsl(rgb);
    c.l = std::clamp(1.0 - c.l, minLightness, maxLightness);
    c.s = std::min(c.s, maxSaturation);
    return FromHsl(c);
}

DarkPalette MakeDarkPalette(const BookSettings& s) {
    DarkPalette p;
    // Backgrounds keep only a tint of their hue, so that light text of any
    // hue stays readable on them; text keeps a little more, links most.
    p.page = DarkVariant(s.PageColour1, 0.09, 0.14, 0.30);
    p.text = DarkVariant(s.PageColour2, 0.86, 0.93, 0.35);
    p.link = DarkVariant(s.PageColour3, 0.76, 0.86, 0.90);
    p.surround = DarkVariant(s.PageColour4, 0.05, 0.09, 0.30);
    p.bar = DarkVariant(s.PanelColour1, 0.20, 0.27, 0.30);
    p.fill = DarkVariant(s.PanelColour2, 0.13, 0.18, 0.30);
    // The rank colour comes from PanelColour1 like the bar, but is kept light and allowed more
    // saturation.
    p.rank = DarkVariant(s.PanelColour1, 0.66, 0.80, 0.60);
    return p;
}

// The lighter luminance plus 0.05 divided by the darker plus 0.05; it ranges from 1 for equal
// colours to 21 for black against white.
double ContrastRatio(int32_t a, int32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Written as kind, tab, text, where kind is 'page', 'search' or 'best'; best is written only for a
// search.
std::string FormatOpenRequest(const OpenRequest& r) {
    const char* kind = r.kind == OpenRequest::Kind::Page ? "page" : (r.best ? "best" : "search");
    return std::string(kind) + "\t" + r.text;
}

// Gives nothing for a line without a tab, empty text, text over 1024 bytes or holding a newline or
// NUL, an unknown kind, or a search that SplitQuery turns into no words.
std::optional<OpenRequest> ParseOpenRequest(std::string_view line) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    const std::string_view kind = line.substr(0, tab);
    std::string text(line.substr(tab + 1));
    if (text.empty() || text.size() > 1024 || text.find('\n') != std::string::npos ||
        text.find('\0') != std::string::npos)
        return std::nullopt;
    OpenRequest r;
    if (kind == "page")
        r.kind = OpenRequest::Kind::Page;
    else if (kind == "search" || kind == "best")
        r.kind = OpenRequest::Kind::Search;
    else
        return std::nullopt;
    // 'best' becomes a Search with best set; a 'page' request always has best false.
    if (r.kind == OpenRequest::Kind::Search && SplitQuery(text).empty()) return std::nullopt;
    r.best = kind == "best";
    r.text = std::move(text);
    return r;
}

// Reads '--page X', '--page=X', '--search X', '--search=X' and '--best'. The last valid page or
// search wins, and '--best' anywhere marks a search as best. Each value passes through
// FormatOpenRequest and ParseOpenRequest, so it meets the same checks as any parsed request.
std::optional<OpenRequest> OpenRequestFromArguments(const std::vector<std::string>& args) {
    std::optional<OpenRequest> found;
    bool best = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--best") {
            best = true;
            continue;
        }
        for (const auto& [option, kind] :
             {std::pair<std::string, OpenRequest::Kind>{"--page", OpenRequest::Kind::Page},
              {"--search", OpenRequest::Kind::Search}}) {
            std::optional<std::string> value;
            if (args[i] == option && i + 1 < args.size())
                value = args[++i];
            else if (args[i].rfind(option + "=", 0) == 0)
                value = args[i].substr(option.size() + 1);
            if (value) {
                // An invalid value is consumed but leaves an earlier valid request in place.
                if (auto r = ParseOpenRequest(FormatOpenRequest({kind, *value, false}))) found = r;
                break;
            }
        }
    }
    if (found && found->kind == OpenRequest::Kind::Search) found->best = best;
    return found;
}

// Drops any '#fragment', leading './' and '/', then tries the exact file name, then the file name
// without case, then the page title without case; -1 when the name is empty or nothing matches.
// './Intro.HTM#top' finds 'intro.htm' in the second pass.
int FindPageByName(const std::vector<PageEntry>& pages, std::string_view name) {
    name = name.substr(0, name.find('#'));
    while (name.substr(0, 2) == "./")
        name.remove_prefix(2);
    while (!name.empty() && name[0] == '/')
        name.remove_prefix(1);
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i].FileName == name) return static_cast<int>(i);
    const std::string lower = LowerAsciiText(name);
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (LowerAsciiText(pages[i].FileName) == lower) return static_cast<int>(i);
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].PageTitle.empty() && LowerAsciiText(pages[i].PageTitle) == lower)
            return static_cast<int>(i);
    return -1;
}

// Memory is refused only when the constant named kMemoryConstant is exactly '0' after trimming
// blanks; a missing, empty or other value allows it.
bool BookAllowsMemory(const ProjectContext& book) {
    for (const BookConstant& k : book.Constants)
        if (k.Name == kMemoryConstant) {
            const auto from = k.Value.find_first_not_of(" \t\r\n");
            const auto to = k.Value.find_last_not_of(" \t\r\n");
            if (from != std::string::npos && k.Value.substr(from, to - from + 1) == "0")
                return false;
        }
    return true;
}

namespace {
// Key names inside the book's section of the settings file; renaming one loses the values already
// stored under it.
constexpr const char* kLastPageKey = "LastPage";
constexpr const char* kTextSizeKey = "TextSize";
constexpr const char* kWindowKey = "Window";
constexpr const char* kMaximisedKey = "Maximised";
constexpr const char* kDarkKey = "DarkPages";
constexpr const char* kBestKey = "BestMatches";

// Reads one key from the book's section, with '' as the default.
std::string Get(const std::string& path, const std::string& section, const char* key) {
    return vm::profile::GetString(path, section, key, "", 4096, vm::profile::Unit::Bytes);
}
}  // namespace

BookMemory LoadBookMemory(const std::string& settingsPath, const std::string& bookName) {
    BookMemory m;
    m.lastPage = Get(settingsPath, bookName, kLastPageKey);
    const std::string zoom = Get(settingsPath, bookName, kTextSizeKey);
    // The text size must be a single digit from 0 to 4; anything else leaves the BookMemory
    // default.
    if (zoom.size() == 1 && zoom[0] >= '0' && zoom[0] <= '4') m.zoom = zoom[0] - '0';
    const std::string place = Get(settingsPath, bookName, kWindowKey);
    int v[4] = {0, 0, 0, 0};
    char tail = 0;
    // Needs exactly four integers with nothing after them, since a trailing byte makes sscanf
    // return 5, plus a positive width and height, as in '10,20,800,600'.
    if (std::sscanf(place.c_str(), "%d,%d,%d,%d%c", &v[0], &v[1], &v[2], &v[3], &tail) == 4 &&
        v[2] > 0 && v[3] > 0) {
        m.hasPlace = true;
        m.x = v[0];
        m.y = v[1];
        m.width = v[2];
        m.height = v[3];
    }
    m.maximised = Get(settingsPath, bookName, kMaximisedKey) == "1";
    m.darkPages = Get(settingsPath, bookName, kDarkKey) == "1";
    m.bestMatches = Get(settingsPath, bookName, kBestKey) == "1";
    return m;
}

bool SaveBookMemory(const std::string& settingsPath, const std::string& bookName,
                    const BookMemory& m, bool withPlaceAndPage) {
    std::error_code ec;
    // Errors while creating the folder are ignored here; a write that then fails makes the result
    // false.
    std::filesystem::create_directories(std::filesystem::path(settingsPath).parent_path(), ec);
    using vm::profile::WriteString;
    bool ok = WriteString(settingsPath, bookName, std::string_view(kDarkKey),
                          std::string_view(m.darkPages ? "1" : "0"));
    // Every write is tried even after an earlier one failed, and ok ends false if any of them
    // failed.
    ok = WriteString(settingsPath, bookName, std::string_view(kBestKey),
                     std::string_view(m.bestMatches ? "1" : "0")) &&
         ok;
    // Without withPlaceAndPage, only the two switches are stored.
    if (!withPlaceAndPage) return ok;
    // A page name is kept on one line.
    std::string page = m.lastPage;
    if (page.find_first_of("\r\n") != std::string::npos) page.clear();
    ok = WriteString(settingsPath, bookName, std::string_view(kLastPageKey),
                     std::string_view(page)) &&
         ok;
    // An out-of-range zoom leaves the stored size as it was.
    if (m.zoom >= 0 && m.zoom <= 4)
        ok = WriteString(settingsPath, bookName, std::string_view(kTextSizeKey),
                         std::string_view(std::to_string(m.zoom))) &&
             ok;
    if (m.hasPlace) {
        const std::string place = std::to_string(m.x) + "," + std::to_string(m.y) + "," +
                                  std::to_string(m.width) + "," + std::to_string(m.height);
        ok = WriteString(settingsPath, bookName, std::string_view(kWindowKey),
                         std::string_view(place)) &&
             ok;
    }
    ok = WriteString(settingsPath, bookName, std::string_view(kMaximisedKey),
                     std::string_view(m.maximised ? "1" : "0")) &&
         ok;
    return ok;
}

WindowPlacement RestorePlacement(const WindowPlacement& bookPlacement, const BookMemory& m,
                                 int screenWidth, int screenHeight) {
    // Without a stored place or a known screen size, the book's own placement is used, maximised
    // if that was remembered.
    if (!m.hasPlace || screenWidth <= 0 || screenHeight <= 0) {
        if (m.maximised) {
            WindowPlacement p = bookPlacement;
            p.mode = ShowMode::Maximised;
            return p;
        }
        return bookPlacement;
    }
    WindowPlacement p;
    p.defaultSize = false;
    // Size is clamped to at least 200 by 150, or the screen if smaller, and at most the screen;
    // the position then keeps the window fully on screen, so x 1900 with width 800 on a 1920
    // screen becomes x 1120.
    p.width = std::clamp(m.width, std::min(200, screenWidth), screenWidth);
    p.height = std::clamp(m.height, std::min(150, screenHeight), screenHeight);
    p.x = std::clamp(m.x, 0, screenWidth - p.width);
    p.y = std::clamp(m.y, 0, screenHeight - p.height);
    p.mode = m.maximised ? ShowMode::Maximised : ShowMode::Normal;
    return p;
}

std::string RememberedPage(const std::string& address, const std::string& folder,
                           const std::vector<PageEntry>& pages) {
    const std::string decoded = PercentDecoded(address);
    const std::string base = "file://" + folder;
    if (decoded.compare(0, base.size(), base) != 0) return {};
    std::string rest = decoded.substr(base.size());
    std::string fragment;
    if (const std::size_t hash = rest.find('#'); hash != std::string::npos) {
        fragment = rest.substr(hash);
        rest.resize(hash);
        if (ParseHitFragment(std::string_view(fragment).substr(1))) fragment.clear();
    }
    if (const std::size_t q = rest.find('?'); q != std::string::npos) rest.resize(q);
    if (rest.rfind("_bookviewer_", 0) == 0) return {};
    for (const PageEntry& p : pages)
        if (p.FileName == rest) return rest + fragment;
    return {};
}

}  // namespace bv::viewer
