/*
 * Decodes, folds and orders title text. DecodeTitle repairs invalid UTF-8 first. When a '&' is
 * present it then decodes character references by parsing the text as the body of a small <title>
 * document, and last it folds white space. HtmlPageTitle finds a <title> in the first 64 KB
 * case-insensitively and hands its inner text to DecodeTitle. StripTitle decodes its pattern the
 * same way and removes a matching tail by wildcard backtracking. FoldForMatch adds NFD
 * normalization, mark removal, lower case and fixed letter spellings to DecodeTitle's result, and
 * NaturalCompare compares those folded texts by digit value before falling back to raw bytes.
 */
#include "bookviewer/runtime/booktext/titles.h"

#include <glib.h>
#include <gumbo.h>

#include <memory>

namespace bv::booktext {

namespace {

// The first element with the tag below node (depth first), or nullptr.
const GumboNode* FindElement(const GumboNode* node, GumboTag tag) {
    // Text, comment and other leaf nodes are never descended; only element and document nodes
    // carry a children vector.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) return nullptr;
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag) return node;
    // Document and element nodes keep their children in different union members, so the vector is
    // chosen by node type.
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        if (const GumboNode* hit =
                FindElement(static_cast<const GumboNode*>(children.data[i]), tag))
            return hit;
    return nullptr;
}

}  // namespace

std::string FoldBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        // Both error results (invalid sequence and sequence cut off by end) take the byte path,
        // advancing one byte so the following bytes are examined again on their own.
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // Not UTF-8: the byte is kept as it is.
            if (blank && !out.empty()) out += ' ';
            blank = false;
            out += *p++;
            continue;
        }
        const char* next = g_utf8_next_char(p);
        // The no-break spaces U+00A0, U+202F and U+2007 are tested by value next to
        // g_unichar_isspace, so they fold like ordinary blanks.
        if (g_unichar_isspace(c) || c == 0xA0 || c == 0x202F || c == 0x2007) {
            blank = true;
        } else {
            if (blank && !out.empty()) out += ' ';
            blank = false;
            out.append(p, next);
        }
        p = next;
    }
    return out;
}

namespace {

// Character references of text decoded the way a browser decodes a <title>:
// the text is parsed as the title of a small document.
std::string DecodeReferences(std::string_view text) {
    // A <title> body is parsed as text in which references are decoded but tags are not, so only
    // its children's text needs collecting afterwards.
    std::string doc = "<title>";
    // "</" could end the title early; "&lt;/" decodes to the same characters.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only "<" directly followed by "/" is escaped; any other "<" stays literal text inside a
        // title. A NUL byte becomes the UTF-8 bytes of U+FFFD before parsing.
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/')
            doc += "&lt;";
        else if (text[i] == '\0')
            doc += "\xEF\xBF\xBD";
        else
            doc += text[i];
    }
    doc += "</title>";
    // The custom deleter frees the parse output on every return path below.
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> parsed(
        gumbo_parse_with_options(&kGumboDefaultOptions, doc.data(), doc.size()),
        [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    // A failed parse or a missing title element returns the text undecoded rather than empty.
    if (!parsed) return std::string(text);
    const GumboNode* title = FindElement(parsed->document, GUMBO_TAG_TITLE);
    if (!title) return std::string(text);
    std::string out;
    const GumboVector& children = title->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
            out += child->v.text.text;
    }
    return out;
}

// Only A–Z change and each byte maps to one byte, so offsets found in the lowered copy are valid
// in the original; HtmlPageTitle relies on this.
std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Does text[at..] match pattern[pi..] to the very end ('*' any run)?
bool MatchTail(std::string_view text, std::size_t at, std::string_view pattern, std::size_t pi) {
    while (pi < pattern.size()) {
        if (pattern[pi] == '*') {
            while (pi < pattern.size() && pattern[pi] == '*')
                ++pi;
            if (pi == pattern.size()) return true;
            // t runs up to text.size() inclusive so '*' may match an empty run at the very end.
            for (std::size_t t = at; t <= text.size(); ++t)
                if (MatchTail(text, t, pattern, pi)) return true;
            return false;
        }
        if (at >= text.size() || text[at] != pattern[pi]) return false;
        ++at;
        ++pi;
    }
    return at == text.size();
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// g_utf8_make_valid returns a newly allocated copy with bad bytes replaced by U+FFFD, so it is
// copied into text and freed at once.
std::string DecodeTitle(std::string_view raw) {
    // Bytes that are not UTF-8 read as U+FFFD, with or without references.
    gchar* valid = g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size()));
    const std::string text(valid);
    g_free(valid);
    // Without '&' no reference can occur, so the parser is skipped.
    if (text.find('&') == std::string::npos) return FoldBlanks(text);
    return FoldBlanks(DecodeReferences(text));
}

std::string HtmlPageTitle(std::string_view html) {
    // A title opening or closing beyond the first 65536 bytes is not found and gives "".
    const std::string_view head = html.substr(0, std::min<std::size_t>(html.size(), 65536));
    const std::string lower = LowerAscii(head);
    std::size_t open = 0;
    // "<title" followed by '>' or a blank (not "<titlebar>").
    for (;;) {
        open = lower.find("<title", open);
        if (open == std::string::npos) return "";
        // "<title" is accepted only when followed by '>', '/', or white space; otherwise the
        // search resumes 6 bytes later, so "<titlebar>" is skipped.
        const char next = open + 6 < lower.size() ? lower[open + 6] : '\0';
        if (next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r' ||
            next == '/')
            break;
        open += 6;
    }
    // Attributes of the opening tag are skipped up to its first '>'. The inner text is cut from
    // head, not lower, so its case is kept.
    const std::size_t gt = lower.find('>', open);
    if (gt == std::string::npos) return "";
    const std::size_t close = lower.find("</title", gt);
    if (close == std::string::npos) return "";
    return DecodeTitle(head.substr(gt + 1, close - gt - 1));
}

std::string StripTitle(std::string_view title, std::string_view pattern) {
    const std::string p = DecodeTitle(pattern);
    std::string t(title);
    // An empty or all-'*' pattern would match any tail, so the title is returned as given.
    if (p.empty() || p.find_first_not_of('*') == std::string::npos) return t;
    // A pattern that starts with a blank matches the title's blank, which
    // FoldBlanks keeps between words; the leading blank of the decoded
    // pattern was dropped, so it is matched against the text as given.
    std::string pat = p;
    // FoldBlanks dropped the pattern's leading blank; one space is put back when the raw pattern
    // began with a space or tab, so the match starts at the title's separating blank.
    const bool leadingBlank =
        !pattern.empty() && (pattern.front() == ' ' || pattern.front() == '\t');
    if (leadingBlank) pat = " " + pat;
    // The shortest tail: try the latest start first.
    for (std::size_t at = t.size(); at-- > 0;) {
        if (!MatchTail(t, at, pat, 0)) continue;
        std::string kept = t.substr(0, at);
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t'))
            kept.pop_back();
        // Stripping that leaves nothing but blanks returns the whole title instead.
        return kept.empty() ? t : kept;
    }
    return t;
}

// NFD splits accented letters into a base letter plus combining marks, which are then skipped; é
// becomes e.
std::string FoldForMatch(std::string_view text) {
    std::string decoded = DecodeTitle(text);
    gchar* valid = g_utf8_make_valid(decoded.data(), static_cast<gssize>(decoded.size()));
    // g_utf8_normalize returns null on failure; the decoded text is then returned without case or
    // accent folding.
    gchar* nfd = g_utf8_normalize(valid, -1, G_NORMALIZE_NFD);
    g_free(valid);
    if (!nfd) return decoded;
    std::string out;
    out.reserve(decoded.size());
    for (const gchar* p = nfd; *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_ismark(c)) continue;
        // Lowering before the switch lets Æ, Œ, Ø, Ł and Đ share the replacement of their
        // lower-case forms.
        const gunichar l = g_unichar_tolower(c);
        switch (l) {
            case 0x00DF:
                out += "ss";
                continue;
            case 0x00E6:
                out += "ae";
                continue;
            case 0x0153:
                out += "oe";
                continue;
            case 0x00F8:
                out += 'o';
                continue;
            case 0x0142:
                out += 'l';
                continue;
            case 0x0111:
                out += 'd';
                continue;
            case 0x0131:
                out += 'i';
                continue;
            default:
                break;
        }
        // Six bytes is the most g_unichar_to_utf8 writes for one character.
        char buf[6];
        out.append(buf, static_cast<std::size_t>(g_unichar_to_utf8(l, buf)));
    }
    g_free(nfd);
    return out;
}

int NaturalCompare(std::string_view a, std::string_view b) {
    // Texts equal when folded, such as "Éa" and "ea", are ordered by their raw bytes, so only
    // identical texts give 0.
    if (int c = NaturalCompareFolded(FoldForMatch(a), FoldForMatch(b)); c != 0) return c;
    if (int c = a.compare(b); c != 0) return c < 0 ? -1 : 1;
    return 0;
}

// Equal bytes advance both sides together. Digit runs are compared by value: leading zeros are
// skipped (keeping one digit), the longer significant run is larger, and equal lengths compare
// digit by digit. Example: "file2" against "file10" compares "2" with "10" and returns -1.
int NaturalCompareFolded(std::string_view fa, std::string_view fb) {
    std::size_t i = 0, j = 0;
    // zeros is returned only when everything else is equal. "7" against "007" gives -1, the
    // shorter run first.
    int zeros = 0;  // first difference in leading zeros of equal numbers
    while (i < fa.size() && j < fb.size()) {
        if (IsDigit(fa[i]) && IsDigit(fb[j])) {
            std::size_t ei = i, ej = j;
            while (ei < fa.size() && IsDigit(fa[ei]))
                ++ei;
            while (ej < fb.size() && IsDigit(fb[ej]))
                ++ej;
            std::size_t si = i, sj = j;
            // The si + 1 < ei bound keeps the last digit, so "000" counts as "0".
            while (si + 1 < ei && fa[si] == '0')
                ++si;
            while (sj + 1 < ej && fb[sj] == '0')
                ++sj;
            const std::size_t li = ei - si, lj = ej - sj;
            if (li != lj) return li < lj ? -1 : 1;
            if (int c = fa.substr(si, li).compare(fb.substr(sj, lj)); c != 0) return c < 0 ? -1 : 1;
            if (zeros == 0 && (ei - i) != (ej - j)) zeros = (ei - i) < (ej - j) ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Non-digit bytes compare as unsigned, which for UTF-8 follows code point order.
        const unsigned char ca = static_cast<unsigned char>(fa[i]);
        const unsigned char cb = static_cast<unsigned char>(fb[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // A text that is a proper prefix of the other sorts first.
    if (i < fa.size()) return 1;
    if (j < fb.size()) return -1;
    return zeros;
}

// Each input character is replaced once, so '&' inside the references written here is never
// escaped again. Single quotes pass through unchanged.
std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace bv::booktext
