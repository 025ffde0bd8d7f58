#include "bookviewer/runtime/contents_page.h"

#include <algorithm>

#include "bookviewer/runtime/booktext/titles.h"
#include "bookviewer/runtime/generated_pages.h"

namespace bv::viewer {

namespace {

const char* const kContentsStyle = R"(<style>
.bv-tools{margin:0 0 .6em;display:flex;gap:.5em;}
.bv-tools button{font:inherit;font-size:.9em;padding:.2em .8em;}
.bv-tree,.bv-tree ul{list-style:none;margin:0;padding:0;}
.bv-tree ul{padding-left:1.3em;}
.bv-tree li{margin:.12em 0;}
.bv-tree summary{cursor:pointer;}
.bv-tree .bv-leaf{padding-left:1.05em;}
.bv-tree>li>details>summary{font-weight:600;}
</style>
)";

// The script looks up bv-open-all, bv-fold-all and bv-contents, which exist only when the tree is
// non-empty; ContentsPage adds it only then.
const char* const kContentsScript = R"(<script>
(function () {
  function all(open) {
    var d = document.querySelectorAll('#bv-contents details');
    for (var i = 0; i < d.length; i++) d[i].open = open;
  }
  document.getElementById('bv-open-all').addEventListener('click', function () { all(true); });
  document.getElementById('bv-fold-all').addEventListener('click', function () { all(false); });
})();
</script>
)";

// An entry without a title shows its href. An entry with no target still shows its text, in a
// span. Target and text are both escaped.
std::string EntryLink(const booktext::ContentsEntry& e, const std::string& folder,
                      std::string_view pageName, const StoredPages* stored) {
    const std::string text = e.Title.empty() ? e.Href : e.Title;
    const std::string target = ContentsTarget(folder, pageName, e.Href, stored);
    if (target.empty()) return "<span>" + EscapeMarkup(text) + "</span>";
    return "<a href=\"" + EscapeMarkup(target) + "\">" + EscapeMarkup(text) + "</a>";
}

void AppendEntries(const std::vector<booktext::ContentsEntry>& entries, const std::string& folder,
                   std::string_view pageName, const StoredPages* stored, int level,
                   std::string& out) {
    for (const booktext::ContentsEntry& e : entries) {
        if (e.Children.empty()) {
            out += "<li class=\"bv-leaf\">" + EntryLink(e, folder, pageName, stored) + "</li>\n";
            continue;
        }
        // Only level 1 starts open; deeper details elements start folded. Recursion depth equals
        // the tree's depth.
        out += std::string("<li><details") + (level == 1 ? " open" : "") + "><summary>" +
               EntryLink(e, folder, pageName, stored) + "</summary>\n<ul>\n";
        AppendEntries(e.Children, folder, pageName, stored, level + 1, out);
        out += "</ul></details></li>\n";
    }
}

// <0, 0, >0: a non-empty text before an empty one, two non-empty ones in natural order.
int CompareNatural(const std::string& a, const std::string& b) {
    // An empty text sorts after any non-empty one, and two empty texts are equal.
    if (a.empty() != b.empty()) return a.empty() ? 1 : -1;
    if (a.empty()) return 0;
    return booktext::NaturalCompare(a, b);
}

// Folded text has no upper-case ASCII, so only a–z and 0–9 continue a word. Example: with "intro
// 2", at 5 (a blank) is a word end; at 3 ('r') is not.
bool WordEnd(std::string_view folded, std::size_t at) {
    if (at >= folded.size()) return true;
    const unsigned char c = static_cast<unsigned char>(folded[at]);
    // ASCII letters and digits continue a word; anything else (a blank, a
    // dash, punctuation, another script's letter) may end it.
    return !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
}

}  // namespace

// The fragment is split off before the stored lookup because stored holds bare file names.
// Example: "ch1.html#s2" looks up "ch1.html" and yields FileUrl(folder + "ch1.html") + "#s2".
// folder is joined to the name as it is.
std::string ContentsTarget(const std::string& folder, std::string_view pageName,
                           std::string_view href, const StoredPages* stored) {
    const std::string resolved = booktext::ResolveHref(pageName, href);
    if (resolved.empty()) return {};
    // Outside addresses return before the stored check, so they are never dropped for being absent
    // from the book.
    if (booktext::IsOutsideHref(resolved)) return resolved;
    const std::size_t hash = resolved.find('#');
    const std::string name = resolved.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? "" : resolved.substr(hash);
    // With stored null, every in-book page is accepted.
    if (stored && !stored->count(name)) return {};
    return FileUrl(folder + name) + fragment;
}

std::string ContentsPage(const BookSettings& s, const std::vector<booktext::ContentsEntry>& tree,
                         const std::string& folder, std::string_view pageName,
                         const StoredPages* stored) {
    std::string body;
    if (tree.empty()) {
        body = "<p class=\"bv-none\">The book's contents page holds no list of links.</p>";
    } else {
        body =
            "<div class=\"bv-tools\"><button type=\"button\" id=\"bv-open-all\">Open all</button>"
            "<button type=\"button\" id=\"bv-fold-all\">Fold all</button></div>\n"
            "<ul class=\"bv-tree\" id=\"bv-contents\">\n";
        AppendEntries(tree, folder, pageName, stored, 1, body);
        body += "</ul>";
    }
    std::string out = PageHead(s.Title.empty() ? std::string("Contents") : s.Title, s);
    out += kContentsStyle;
    out += Panel("<h1>Contents</h1>", body, s);
    if (!tree.empty()) out += kContentsScript;
    out += PageTail();
    return out;
}

// limit is checked before each entry and skipped entries do not count, so up to limit usable
// entries are taken. Children are never visited.
std::vector<ListItem> ContentsTopics(const std::vector<booktext::ContentsEntry>& tree,
                                     const std::string& folder, std::string_view pageName,
                                     const StoredPages* stored, std::size_t limit) {
    std::vector<ListItem> items;
    for (const booktext::ContentsEntry& e : tree) {
        if (items.size() >= limit) break;
        const std::string target = ContentsTarget(folder, pageName, e.Href, stored);
        if (target.empty() || e.Title.empty()) continue;
        ListItem it;
        it.PageTitle = e.Title;
        it.Path = target;
        items.push_back(std::move(it));
    }
    return items;
}

// Higher Score first; Path compares as plain bytes only after every text field ties. Each call
// folds its texts again; SortIndexItems avoids that.
bool IndexOrderLess(const ListItem& a, const ListItem& b) {
    if (a.Score != b.Score) return a.Score > b.Score;
    if (int c = CompareNatural(a.SortKey, b.SortKey); c != 0) return c < 0;
    if (int c = CompareNatural(a.PageTitle, b.PageTitle); c != 0) return c < 0;
    if (int c = CompareNatural(a.Description, b.Description); c != 0) return c < 0;
    return a.Path < b.Path;
}

void SortIndexItems(std::vector<ListItem>& items) {
    // Each text is folded once, not at every comparison.
    struct Keyed {
        std::string sort, title, desc;
        ListItem item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    // Items are moved into keyed and stay moved-from until the loop at the end moves them back by
    // position.
    for (ListItem& it : items) {
        Keyed k{booktext::FoldForMatch(it.SortKey), booktext::FoldForMatch(it.PageTitle),
                booktext::FoldForMatch(it.Description), std::move(it)};
        keyed.push_back(std::move(k));
    }
    // Mirrors CompareNatural over precomputed folds: emptiness is tested on the raw text, then the
    // folded natural order, then the raw bytes, so the order is total.
    auto field = [](const std::string& fa, const std::string& fb, const std::string& a,
                    const std::string& b) {
        if (a.empty() != b.empty()) return a.empty() ? 1 : -1;
        if (int c = booktext::NaturalCompareFolded(fa, fb); c != 0) return c;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    };
    // The comparator applies IndexOrderLess's field order. stable_sort keeps the input order of
    // items that compare equal.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
        if (x.item.Score != y.item.Score) return x.item.Score > y.item.Score;
        if (int c = field(x.sort, y.sort, x.item.SortKey, y.item.SortKey); c != 0) return c < 0;
        if (int c = field(x.title, y.title, x.item.PageTitle, y.item.PageTitle); c != 0)
            return c < 0;
        if (int c = field(x.desc, y.desc, x.item.Description, y.item.Description); c != 0)
            return c < 0;
        return x.item.Path < y.item.Path;
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = std::move(keyed[i].item);
}

// Only titles containing '&' are rewritten; others keep their blanks as stored.
void DecodeStoredTitles(std::vector<PageEntry>& pages) {
    for (PageEntry& p : pages)
        if (p.PageTitle.find('&') != std::string::npos)
            p.PageTitle = booktext::DecodeTitle(p.PageTitle);
}

int FindPageByReaderTitle(const std::vector<PageEntry>& pages, std::string_view name) {
    // Everything from the first '#' is dropped before folding; an empty result matches nothing.
    const std::string wanted = booktext::FoldForMatch(name.substr(0, name.find('#')));
    if (wanted.empty()) return -1;
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string title = booktext::FoldForMatch(pages[i].PageTitle);
        if (title.empty()) continue;
        // The first exact folded match wins at once.
        if (title == wanted) return static_cast<int>(i);
        // Strict > keeps the earliest of equally long prefixes. Example: "Intro to C - Manual"
        // prefers the title "intro to c" over "intro", since both end at a blank and the first is
        // longer.
        if (title.size() > bestLength && wanted.compare(0, title.size(), title) == 0 &&
            WordEnd(wanted, title.size())) {
            best = static_cast<int>(i);
            bestLength = title.size();
        }
    }
    return best;
}

}  // namespace bv::viewer
