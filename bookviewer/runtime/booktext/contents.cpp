/*
 * Reads a book's contents page into a tree of ContentsEntry, keeps the book constant that names
 * that page, and turns an href into a FileName inside the book. ParseContents first cuts the raw
 * HTML where its lists nest too deep, parses it with Gumbo, and then makes up to three passes with
 * one Reader: the toc nav alone, then the page without its navigation regions, then the whole
 * page. Within a pass, Lists finds each outermost list, List walks its items, Item uses FindInItem
 * to find the link and nested lists, and Text gathers the title. The Reader's count caps the total
 * number of entries across calls and is reset only before the last pass. Recursion is bounded by
 * depth 512 for nodes and by kMaxContentsDepth for list levels.
 */
#include "bookviewer/runtime/booktext/contents.h"

#include <gumbo.h>

#include <memory>

#include "bookviewer/runtime/booktext/paths.h"
#include "bookviewer/runtime/booktext/titles.h"

namespace bv::booktext {

namespace {

// Document, element and template nodes have children; text-like nodes get nullptr, which every
// walker treats as a leaf.
const GumboVector* Children(const GumboNode* node) {
    if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
        return &node->v.element.children;
    return nullptr;
}

const GumboNode* Child(const GumboVector& v, unsigned i) {
    return static_cast<const GumboNode*>(v.data[i]);
}

bool IsElement(const GumboNode* n, GumboTag tag) {
    return n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == tag;
}

bool IsList(const GumboNode* n) {
    return IsElement(n, GUMBO_TAG_UL) || IsElement(n, GUMBO_TAG_OL);
}

// A missing attribute and an empty one both give "", so callers cannot tell them apart.
std::string Attribute(const GumboNode* n, const char* name) {
    if (n->type != GUMBO_NODE_ELEMENT) return {};
    const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, name);
    return a ? std::string(a->value) : std::string();
}

// Splits on single spaces only, so "landmarks toc" holds "toc" but "tocs" does not, and a tab does
// not separate words.
bool HasWord(const std::string& list, std::string_view word) {
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = list.find(' ', at);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        if (std::string_view(list).substr(at, stop - at) == word) return true;
        at = stop + 1;
    }
    return false;
}

// A region that holds the site's navigation rather than the contents.
bool IsAside(const GumboNode* n) {
    if (n->type != GUMBO_NODE_ELEMENT) return false;
    switch (n->v.element.tag) {
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_ASIDE:
            return true;
        default:
            break;
    }
    const std::string role = Attribute(n, "role");
    return role == "navigation" || role == "banner" || role == "contentinfo" ||
           role == "complementary";
}

// Any element qualifies, not only <nav>: epub:type="landmarks" fails, and "toc" or role="doc-toc"
// passes.
bool IsTocNav(const GumboNode* n) {
    if (n->type != GUMBO_NODE_ELEMENT) return false;
    return HasWord(Attribute(n, "epub:type"), "toc") || Attribute(n, "role") == "doc-toc";
}

// Depth-first in document order, so the first toc in the page wins; the depth bound stops runaway
// recursion on deep trees.
const GumboNode* FindTocNav(const GumboNode* n, int depth) {
    if (depth > 512) return nullptr;
    if (IsTocNav(n)) return n;
    const GumboVector* kids = Children(n);
    if (!kids) return nullptr;
    for (unsigned i = 0; i < kids->length; ++i)
        if (const GumboNode* hit = FindTocNav(Child(*kids, i), depth + 1)) return hit;
    return nullptr;
}

class Reader {
  public:
    // Entries kept so far; List stops adding items and Lists stops descending once it reaches
    // kMaxContentsEntries.
    std::size_t count = 0;

    // The text of n without its nested lists.
    void Text(const GumboNode* n, std::string& out, int depth) {
        if (depth > 512) return;
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE ||
            n->type == GUMBO_NODE_CDATA) {
            // Whitespace is appended as written; Item collapses it later with FoldBlanks.
            out += n->v.text.text;
            return;
        }
        // Nested lists are skipped so that an item's title does not take in its children's titles.
        if (IsList(n) || IsElement(n, GUMBO_TAG_SCRIPT) || IsElement(n, GUMBO_TAG_STYLE)) return;
        const GumboVector* kids = Children(n);
        if (!kids) return;
        // Without this blank, the words on either side of a <br> would run together.
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_BR) out += ' ';
        for (unsigned i = 0; i < kids->length; ++i)
            Text(Child(*kids, i), out, depth + 1);
    }

    // Appends the items of a list to out.
    void List(const GumboNode* list, std::vector<ContentsEntry>& out, int level) {
        // Levels start at 1 from Lists, so lists below level kMaxContentsDepth (64) are dropped
        // along with their items.
        if (level > kMaxContentsDepth) return;
        const GumboVector* kids = Children(list);
        if (!kids) return;
        for (unsigned i = 0; i < kids->length && count < kMaxContentsEntries; ++i) {
            const GumboNode* k = Child(*kids, i);
            if (IsElement(k, GUMBO_TAG_LI)) {
                Item(k, out, level);
            } else if (IsList(k)) {
                // A list straight inside a list belongs to the item before it.
                if (out.empty())
                    List(k, out, level);
                else
                    List(k, out.back().Children, level + 1);
            } else if (k->type == GUMBO_NODE_ELEMENT) {
                // Markup between the list and its items (a wrapper <div>).
                List(k, out, level);
            }
        }
    }

    // Nested entries are gathered (and counted) before the item itself, so children take from the
    // entry budget first.
    void Item(const GumboNode* li, std::vector<ContentsEntry>& out, int level) {
        ContentsEntry e;
        const GumboNode* link = nullptr;
        FindInItem(li, &link, e.Children, level, 0);
        std::string text;
        // The title comes from the link's text when there is a link; otherwise it is the item's
        // whole text without its nested lists.
        if (link) {
            e.Href = Attribute(link, "href");
            Text(link, text, 0);
        } else {
            Text(li, text, 0);
        }
        e.Title = FoldBlanks(text);
        // An item with no title and no link is not kept; its nested entries move up to this level
        // instead ("Lifted up" in the tests).
        if (e.Title.empty() && e.Href.empty()) {
            for (ContentsEntry& c : e.Children)
                out.push_back(std::move(c));
            return;
        }
        ++count;
        out.push_back(std::move(e));
    }

    // The first link of an item (outside its nested lists) and the entries of
    // its nested lists.
    void FindInItem(const GumboNode* n, const GumboNode** link, std::vector<ContentsEntry>& nested,
                    int level, int depth) {
        if (depth > 512) return;
        const GumboVector* kids = Children(n);
        if (!kids) return;
        for (unsigned i = 0; i < kids->length; ++i) {
            const GumboNode* k = Child(*kids, i);
            if (k->type != GUMBO_NODE_ELEMENT) continue;
            // A list anywhere in the item, even inside a wrapper, becomes a nested level of this
            // item.
            if (IsList(k)) {
                List(k, nested, level + 1);
                continue;
            }
            // Only an <a> with a non-empty href counts, and only the first such one; other anchors
            // fall through and are searched inside. A list inside the chosen link is never
            // visited.
            if (!*link && IsElement(k, GUMBO_TAG_A) && !Attribute(k, "href").empty()) {
                *link = k;
                continue;
            }
            FindInItem(k, link, nested, level, depth + 1);
        }
    }

    // Every outermost list below n, skipping navigation regions when asked.
    void Lists(const GumboNode* n, std::vector<ContentsEntry>& out, bool skipAsides, int depth) {
        if (depth > 512 || count >= kMaxContentsEntries) return;
        const GumboVector* kids = Children(n);
        if (!kids) return;
        for (unsigned i = 0; i < kids->length; ++i) {
            const GumboNode* k = Child(*kids, i);
            if (k->type != GUMBO_NODE_ELEMENT) continue;
            // The list is handed to List at level 1 and not searched further here; List handles
            // its nesting.
            if (IsList(k)) {
                List(k, out, 1);
                continue;
            }
            // Navigation regions are skipped only in the middle pass of ParseContents.
            if (skipAsides && IsAside(k)) continue;
            if (IsElement(k, GUMBO_TAG_HEAD) || IsElement(k, GUMBO_TAG_SCRIPT) ||
                IsElement(k, GUMBO_TAG_TEMPLATE))
                continue;
            Lists(k, out, skipAsides, depth + 1);
        }
    }
};

// A scheme is a letter followed by letters, digits, '+', '-' or '.', ending at ':'. For example,
// "mailto:a" yields true, while "tutorial/index.html" stops at '/' and yields false.
bool HasScheme(std::string_view s) {
    if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ':') return true;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return false;
}

// The offset where <ul>/<ol> lists first nest deeper than kMaxListNesting
// (html.size() when they never do).
constexpr int kMaxListNesting = 4 * kMaxContentsDepth;
// Scans raw bytes without parsing, so list tags inside comments or scripts count too. With
// kMaxContentsDepth 64 the limit is 256, so the cut falls just before the 257th unclosed
// <ul>/<ol>.
std::size_t ListNestingCut(std::string_view html) {
    int depth = 0;
    for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
        // After '<' or '</', the tag name must fit two more bytes; otherwise the scan ends.
        const bool close = i + 1 < html.size() && html[i + 1] == '/';
        const std::size_t n = i + (close ? 2 : 1);
        if (n + 2 > html.size()) break;
        // The |0x20 folds ASCII case, so <UL> and <Ol> count as well.
        const char a = static_cast<char>(html[n] | 0x20), b = static_cast<char>(html[n + 1] | 0x20);
        if ((a != 'u' && a != 'o') || b != 'l') continue;
        // The name must end right after "ul"/"ol", so "<ulx" is skipped; a tag cut off at the end
        // of the input counts as ended.
        const char after = n + 2 < html.size() ? html[n + 2] : '>';
        if (!(after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r' ||
              after == '/'))
            continue;
        if (close) {
            // Stray closing tags never drive the depth below zero.
            if (depth > 0) --depth;
        } else if (++depth > kMaxListNesting) {
            return i;
        }
    }
    return html.size();
}

}  // namespace

std::string ContentsPageName(const std::vector<BookConstant>& constants) {
    for (const BookConstant& k : constants)
        if (k.Name == kContentsConstant) return k.Value;
    return {};
}

// Only the first constant with that name is replaced; a new one is appended only when none exists.
void SetContentsPage(std::vector<BookConstant>& constants, const std::string& fileName) {
    for (BookConstant& k : constants)
        if (k.Name == kContentsConstant) {
            k.Value = fileName;
            return;
        }
    constants.push_back(BookConstant{kContentsConstant, "", fileName, 0, 0});
}

std::vector<ContentsEntry> ParseContents(std::string_view html) {
    // The parser's time grows with the square of the nesting depth: a page
    // is read only up to where its lists nest deeper than anyone reads.
    html = html.substr(0, ListNestingCut(html));
    // The deleter frees Gumbo's output on every return path.
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> parsed(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()),
        [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    std::vector<ContentsEntry> out;
    if (!parsed) return out;
    Reader reader;
    // The toc nav's own lists are read with asides included, because the nav itself is an aside.
    if (const GumboNode* nav = FindTocNav(parsed->document, 0)) {
        reader.Lists(nav, out, false, 0);
        if (!out.empty()) return out;
    }
    reader.Lists(parsed->document, out, true, 0);
    if (out.empty()) {
        // The third pass gets a fresh entry budget, since the second pass kept nothing.
        reader.count = 0;
        reader.Lists(parsed->document, out, false, 0);
    }
    return out;
}

std::size_t CountEntries(const std::vector<ContentsEntry>& entries) {
    std::size_t n = 0;
    for (const ContentsEntry& e : entries)
        n += 1 + CountEntries(e.Children);
    return n;
}

bool IsOutsideHref(std::string_view href) {
    return HasScheme(href);
}

// Example: page "library/a/index.html" with href "..//../b/" joins to "library/a/..//../b/", which
// normalizes to "b", and the trailing slash is put back to give "b/".
std::string ResolveHref(std::string_view pageName, std::string_view href) {
    // Blanks around an href do not count (browsers drop them too).
    while (!href.empty() && (href.front() == ' ' || href.front() == '\t' || href.front() == '\n'))
        href.remove_prefix(1);
    while (!href.empty() && (href.back() == ' ' || href.back() == '\t' || href.back() == '\n'))
        href.remove_suffix(1);
    if (href.empty()) return {};
    if (HasScheme(href)) return std::string(href);
    // "//host/x" names another host, so it is not a page of the book.
    if (href.size() > 1 && href[0] == '/' && href[1] == '/') return {};  // another host
    std::string fragment;
    std::string_view path = href;
    // The fragment is kept exactly as written and is not percent-decoded.
    if (const std::size_t hash = path.find('#'); hash != std::string_view::npos) {
        fragment = std::string(path.substr(hash));
        path = path.substr(0, hash);
    }
    if (const std::size_t q = path.find('?'); q != std::string_view::npos) path = path.substr(0, q);
    // "#top" on "library/index.html" gives "library/index.html#top".
    if (path.empty()) return std::string(pageName) + fragment;
    if (path[0] == '/') return {};  // an absolute file path is not part of the book
    const std::string_view page(pageName);
    const std::size_t slash = page.rfind('/');
    std::string joined =
        slash == std::string_view::npos ? std::string() : std::string(page.substr(0, slash + 1));
    // Decoding happens after '#' and '?' are split off, so an escaped '#' or '?' stays part of the
    // file name.
    joined += PercentDecodePath(path);
    std::string out;
    // A ".." that climbs above the book fails here; a path that normalizes to nothing ("./") also
    // gives "".
    if (!NormalizePath(joined, out) || out.empty()) return {};
    if (joined.back() == '/') out += '/';
    return out + fragment;
}

}  // namespace bv::booktext
