/*
 * Builds the viewer's own HTML pages as strings and writes them. Every page is PageHead, which
 * embeds a style sheet made from the book's page colours, then one or more Panel boxes, the
 * optional decoration and resource blocks, and PageTail. Panels take their colours from inline
 * custom properties. Book and user text passes through EscapeMarkup before it joins markup, while
 * heading and body markup given to Panel is inserted as it stands. Smaller helpers turn colours
 * into hex digits, paths into file addresses and a numeric choice into the resource folder name.
 */
#include "bookviewer/runtime/generated_pages.h"

#include <cstdlib>

#include "bookviewer/runtime/reading.h"
#include "common/fileio.h"
#include "common/profile.h"

namespace bv::viewer {

namespace {

// Only the four page colours set fixed values here. Panel borders, fills and bars use
// var(--bv-edge), var(--bv-fill) and var(--bv-bar), which each panel's inline style supplies.
std::string Css(const BookSettings& s) {
    const std::string page = "#" + ColourText(s.PageColour1);
    const std::string text = "#" + ColourText(s.PageColour2);
    const std::string link = "#" + ColourText(s.PageColour3);
    const std::string surround = "#" + ColourText(s.PageColour4);
    std::string c;
    c += "html{background:" + surround + ";}\n";
    c += "body{margin:0 auto;max-width:60em;padding:1.2em 1.5em 2em;background:" + page +
         ";color:" + text +
         ";font:1rem/1.5 system-ui,\"DejaVu "
         "Sans\",sans-serif;min-height:100vh;box-sizing:border-box;}\n";
    c += "a{color:" + link + ";}\n";
    c += "h1,h2{color:" + link + ";margin:0;font-weight:600;line-height:1.25;}\n";
    c += "h1{font-size:1.45em;}h2{font-size:1.15em;}\n";
    c += ".bv-panel{border:1px solid var(--bv-edge);border-radius:8px;margin:0 0 "
         "1.2em;overflow:hidden;"
         "box-shadow:0 1px 3px rgba(0,0,0,.12);}\n";
    c += ".bv-panel>.bv-head{padding:.6em 1em;background:var(--bv-bar);}\n";
    c += ".bv-panel>.bv-body{padding:.8em 1em 1em;background:var(--bv-fill);}\n";
    c += ".bv-info{margin:.25em 0 0;font-size:.9em;}\n";
    c += ".bv-deco{display:flex;gap:4px;justify-content:center;margin:.6em 0 1em;}\n";
    c += ".bv-deco "
         "span{width:14px;height:14px;background-size:contain;background-repeat:no-repeat;}\n";
    c += ".bv-res{display:flex;align-items:center;gap:.6em;font-size:.85em;opacity:.85;}\n";
    c += ".bv-res "
         "span.bv-badge{width:24px;height:24px;background-size:contain;background-repeat:no-repeat;"
         "}\n";
    c += ".bv-home{width:100%;height:70vh;border:0;background-repeat:no-repeat;"
         "background-size:28px 28px;background-position:right 6px bottom 6px;}\n";
    c += ".bv-list{list-style:none;margin:0;padding:0;}\n";
    c += ".bv-list li{padding:.45em 0;border-bottom:1px solid var(--bv-edge);}\n";
    c += ".bv-list li:last-child{border-bottom:0;}\n";
    c += ".bv-desc{font-size:.92em;opacity:.85;}\n";
    c += ".bv-rank{display:inline-block;min-width:2.2em;font-weight:700;}\n";
    c += ".bv-score{float:right;font-size:.85em;opacity:.8;}\n";
    c += ".bv-none{font-style:italic;}\n";
    c += ".bv-snippet{font-size:.9em;margin:.2em 0 0 2.2em;}\n";
    c += ".bv-snippet mark{background:#fff0a0;color:inherit;padding:0 .1em;border-radius:2px;}\n";
    c += ".bv-hits{display:block;margin-left:2.64em;font-size:.8em;opacity:.75;}\n";
    c += ".bv-filter{width:100%;box-sizing:border-box;font:inherit;padding:.35em .6em;margin:0 0 "
         ".6em;border:1px solid var(--bv-edge);border-radius:6px;}\n";
    c += "[hidden]{display:none !important;}\n";
    // The dark reading mode: the viewer puts the class on the root element.
    const DarkPalette d = MakeDarkPalette(s);
    // The dark rules mark the panel variables and rank colour !important because those values come
    // from inline style attributes, which otherwise win over any style sheet rule.
    const std::string dk = std::string("html.") + kDarkClass;
    c += dk + "{background:#" + ColourText(d.surround) + ";color-scheme:dark;}\n";
    c += dk + " body{background:#" + ColourText(d.page) + ";color:#" + ColourText(d.text) + ";}\n";
    c += dk + " a," + dk + " h1," + dk + " h2{color:#" + ColourText(d.link) + ";}\n";
    c += dk + " .bv-panel{--bv-edge:#" + ColourText(d.fill) + " !important;--bv-fill:#" +
         ColourText(d.fill) + " !important;--bv-bar:#" + ColourText(d.bar) + " !important;}\n";
    c += dk + " .bv-rank{color:#" + ColourText(d.rank) + " !important;}\n";
    c += dk + " .bv-snippet mark{background:#6b5a00;}\n";
    c += dk + " .bv-filter{background:#" + ColourText(d.page) + ";color:#" + ColourText(d.text) +
         ";}\n";
    return c;
}

// The index filter: narrows the list while the reader types, comparing
// without letter case and accents; reports the number shown to the viewer.
const char* const kIndexFilterScript = R"(<script>
(function () {
  var box = document.getElementById('bv-filter');
  var items = document.querySelectorAll('#bv-index > li');
  var none = document.getElementById('bv-nomatch');
  function fold(s) {
    if (s.normalize) s = s.normalize('NFD');
    return s.replace(/[\u0300-\u036f]/g, '').toLowerCase()
      .replace(/\u00df/g, 'ss').replace(/\u00e6/g, 'ae').replace(/\u0153/g, 'oe')
      .replace(/\u00f8/g, 'o').replace(/\u0142/g, 'l').replace(/\u0111/g, 'd')
      .replace(/\u0131/g, 'i');
  }
  for (var i = 0; i < items.length; i++) items[i].bvKey = fold(items[i].textContent);
  function apply() {
    var words = fold(box.value).split(/\s+/).filter(function (w) { return w.length > 0; });
    var shown = 0;
    for (var i = 0; i < items.length; i++) {
      var key = items[i].bvKey;
      var keep = words.every(function (w) { return key.indexOf(w) >= 0; });
      items[i].hidden = !keep;
      if (keep) shown++;
    }
    none.hidden = shown > 0;
    try { window.bvhost.postMessage('filter:' + shown); } catch (x) {}
  }
  box.addEventListener('input', apply);
  if (box.value) apply();
})();
</script>
)";

// A panel's custom properties; the panel markup sets them from the book's colours.
std::string PanelVars(const BookSettings& s) {
    // Border and body both use PanelColour2 and the heading bar uses PanelColour1; e.g.
    // PanelColour2 0x00C0C0C0 gives --bv-edge:#C0C0C0.
    return "--bv-edge:#" + ColourText(s.PanelColour2) + ";--bv-fill:#" +
           ColourText(s.PanelColour2) + ";--bv-bar:#" + ColourText(s.PanelColour1) + ";";
}

std::string Link(const std::string& href, const std::string& text) {
    // The address is escaped for the attribute value and the text for element content.
    return "<a href=\"" + EscapeMarkup(href) + "\">" + EscapeMarkup(text) + "</a>";
}

bool Blank(const std::string& s) {
    // True for an empty string or one made only of spaces, tabs and line breaks.
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace


std::string ColourText(int32_t rgb) {
    // Bytes are taken low first, so red (the low byte) comes first: 0x00FF8000 gives bytes 00, 80,
    // FF and the text 0080FF. The cast to unsigned keeps the shifts free of sign extension, and
    // the top byte is ignored.
    static const char* hex = "0123456789ABCDEF";
    const uint32_t v = static_cast<uint32_t>(rgb);
    const unsigned bytes[3] = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
    std::string out;
    for (const unsigned b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    return out;
}

std::string FileUrl(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string ResourceBase(int choice, const std::string& suffix) {
    std::string base;
    if (choice == 0)
        base = kDefaultResourceFolder;
    else if (choice == 1)
        base = ".";
    else
        base = std::string(kDefaultResourceFolder) + std::to_string(choice);
    // Example: choice 2 with suffix "blue" gives bvres2-blue; a suffix of only blanks adds
    // nothing.
    if (!Blank(suffix)) base += std::string(kResourceSeparator) + suffix;
    return base;
}

int ResourceChoice(const std::string& settingsPath) {
    const std::string v = vm::profile::GetString(settingsPath, "Viewer", "ResourceSet", "0", 32,
                                                 vm::profile::Unit::Bytes);
    // atoi yields 0 for text that is not a number, which selects the default folder; the default
    // string is "0" as well.
    return std::atoi(v.c_str());
}

std::string PageHead(std::string_view title, const BookSettings& s) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           EscapeMarkup(title) + "</title>\n<style>\n" + Css(s) + "</style>\n</head>\n<body>\n";
}

std::string Panel(std::string_view headingMarkup, std::string_view bodyMarkup,
                  const BookSettings& s) {
    // headingMarkup and bodyMarkup are inserted unescaped, so callers pass ready markup with any
    // book text already escaped.
    std::string out = "<section class=\"bv-panel\" style=\"" + PanelVars(s) + "\">\n";
    out += "<div class=\"bv-head\">";
    out += headingMarkup;
    out += "</div>\n<div class=\"bv-body\">\n";
    out += bodyMarkup;
    out += "\n</div>\n</section>\n";
    return out;
}

std::string DecorationBlock(std::string_view resourceBase) {
    // The path is escaped once and then quoted with &quot; entities inside url(), since the whole
    // value sits in a double-quoted style attribute.
    const std::string image = EscapeMarkup(std::string(resourceBase) + kDecorationFile);
    std::string out = "<div class=\"bv-deco\" aria-hidden=\"true\">";
    // Twenty-one identical spans; the .bv-deco rule lays them out in a centred row of 14-pixel
    // squares.
    for (int i = 0; i < 21; ++i)
        out += "<span style=\"background-image:url(&quot;" + image + "&quot;)\"></span>";
    out += "</div>\n";
    return out;
}

std::string ResourceBlock(std::string_view resourceBase) {
    const std::string image = EscapeMarkup(std::string(resourceBase) + kBadgeFile);
    std::string out = "<div class=\"bv-res\">";
    out += "<span class=\"bv-badge\" style=\"background-image:url(&quot;" + image +
           "&quot;)\"></span>";
    out += "<span>Shown by " + std::string(kViewerName) + "</span>";
    out += "<span class=\"bv-badge\" style=\"background-image:url(&quot;" + image +
           "&quot;)\"></span>";
    out += "</div>";
    return out;
}

std::string PageTail() {
    return "</body>\n</html>\n";
}

std::string InfoLinks(const BookSettings& s) {
    // An address without a name shows nothing. With both set, the address appears twice: once as
    // the name's target and once as its own link text.
    if (s.InfoName.empty()) return {};
    if (s.InfoAddress.empty()) return EscapeMarkup(s.InfoName);
    return Link(s.InfoAddress, s.InfoName) + " " + Link(s.InfoAddress, s.InfoAddress);
}

std::string AboutText(const BookSettings& s) {
    const std::string br = "<br>\n";
    // The title line is always written, even when Title is empty; the other lines are written only
    // for fields that are set.
    std::string out = EscapeMarkup(s.Title) + br;
    if (!s.Subtitle.empty()) out += EscapeMarkup(s.Subtitle) + br;
    if (!s.InfoName.empty()) out += InfoLinks(s) + br;
    if (!s.InfoLink.empty()) out += Link(s.InfoLink, s.InfoLink) + br;
    if (!s.Notice.empty()) out += EscapeMarkup(s.Notice) + br;
    if (!s.BookName.empty()) out += EscapeMarkup(s.BookName) + br;
    return out;
}

std::string AboutPage(const BookSettings& s, std::string_view resourceBase) {
    std::string out = PageHead("About", s);
    out += Panel("<h1>About this book</h1>", AboutText(s), s);
    out += DecorationBlock(resourceBase);
    out += Panel("<h2>Viewer</h2>", ResourceBlock(resourceBase), s);
    out += PageTail();
    return out;
}

std::string StartPage(const BookSettings& s, std::string_view homeFileName,
                      std::string_view resourceBase) {
    std::string heading = "<h1>" + EscapeMarkup(s.Title) + "</h1>";
    // The info line is added under the heading only when InfoLinks produced text.
    if (const std::string info = InfoLinks(s); !info.empty())
        heading += "<p class=\"bv-info\">" + info + "</p>";
    std::string body;
    if (homeFileName.empty()) {
        body =
            "<p class=\"bv-none\">This book has no start page. Use Index or Search to find its "
            "pages.</p>";
    } else {
        // The iframe loads the home file relative to this generated page in the same folder, with
        // the badge drawn in its bottom right corner by the .bv-home rule.
        const std::string image = EscapeMarkup(std::string(resourceBase) + kBadgeFile);
        body = "<iframe class=\"bv-home\" name=\"bvhome\" title=\"" + EscapeMarkup(s.Title) +
               "\" src=\"" + EscapeMarkup(homeFileName) + "\" style=\"background-image:url(&quot;" +
               image + "&quot;)\"></iframe>";
    }
    std::string out = PageHead(s.Title, s);
    out += Panel(heading, body, s);
    out += DecorationBlock(resourceBase);
    out += Panel("<h2>Viewer</h2>", ResourceBlock(resourceBase), s);
    out += PageTail();
    return out;
}

std::string IndexPage(const BookSettings& s, const std::vector<ListItem>& items) {
    std::string body;
    if (items.empty()) {
        body = "<p class=\"bv-none\">This book lists no pages.</p>";
    } else {
        // The ids bv-filter, bv-index and bv-nomatch are the ones the filter script looks up, so
        // they must change together with it.
        body =
            "<input type=\"search\" id=\"bv-filter\" class=\"bv-filter\" autocomplete=\"off\" "
            "placeholder=\"Type to filter the index\" aria-label=\"Filter the index\">\n"
            "<ul class=\"bv-list\" id=\"bv-index\">\n";
        for (const ListItem& it : items) {
            // Each entry links through FileUrl, so spaces and other reserved bytes in the path are
            // percent-encoded.
            body += "<li>" + Link(FileUrl(it.Path), it.PageTitle);
            if (s.ShowIndexDescription != 0 && !it.Description.empty())
                body += "<br>\n<span class=\"bv-desc\">" + EscapeMarkup(it.Description) + "</span>";
            body += "</li>\n";
        }
        body +=
            "</ul>\n<p class=\"bv-none\" id=\"bv-nomatch\" hidden>No entry matches the "
            "filter.</p>";
    }
    std::string out = PageHead(s.Title, s);
    out += Panel("<h1>Index</h1>", body, s);
    // The script is left out for an empty list, where the box and list it looks up are not
    // written.
    if (!items.empty()) out += kIndexFilterScript;
    out += PageTail();
    return out;
}

std::string ScorePercent(int score) {
    // Scores are truncated, not rounded: 8539 gives 85, then (853 % 10) = 3, so "85.3%".
    return std::to_string(score / 100) + "." + std::to_string((score / 10) % 10) + "%";
}

std::string HitCountText(int hits) {
    // Zero or fewer hits mean the page matched outside its text. ResultsPage calls this only for
    // Hits of 0 or more, so a negative count shows no line at all.
    if (hits <= 0) return "Found in the title, description or keywords";
    return std::to_string(hits) + (hits == 1 ? " hit" : " hits") + " in the text";
}

std::string ResultsPage(const BookSettings& s, std::string_view query,
                        const std::vector<ListItem>& items, bool matchCase) {
    const std::string q = EscapeMarkup(query);
    // The query words are split once and reused for every result's hit address.
    const std::vector<std::string> words = SplitQuery(query);
    std::string body;
    if (items.empty()) {
        body = "<p class=\"bv-none\">No pages were found for &ldquo;" + q + "&rdquo;.</p>";
    } else {
        body = "<p>Pages found for &ldquo;" + q +
               "&rdquo;, best matches first:</p>\n<ol class=\"bv-list\">\n";
        int rank = 0;
        for (const ListItem& it : items) {
            body += "<li>";
            if (s.ShowResultScore != 0)
                body += "<span class=\"bv-score\">" + ScorePercent(it.Score) + "</span>";
            // Ranks count from 1 in list order and are coloured inline with PanelColour1; the dark
            // style sheet overrides this colour.
            body += "<span class=\"bv-rank\" style=\"color:#" + ColourText(s.PanelColour1) + "\">" +
                    std::to_string(++rank) + ".</span>";
            // Following the link highlights the query words on the page.
            body += Link(HitAddress(it.Path, words, matchCase),
                         it.PageTitle.empty() ? it.Path : it.PageTitle);
            if (s.ShowResultDescription != 0 && !it.Description.empty())
                body += "<br>\n<span class=\"bv-desc\">" + EscapeMarkup(it.Description) + "</span>";
            // The snippet is inserted as markup as it stands, so its mark elements show the
            // highlighted words.
            if (!it.Snippet.empty()) body += "\n<div class=\"bv-snippet\">" + it.Snippet + "</div>";
            if (it.Hits >= 0)
                body += "<span class=\"bv-hits\">" + HitCountText(it.Hits) + "</span>";
            body += "</li>\n";
        }
        body += "</ol>";
    }
    std::string out = PageHead(s.Title, s);
    out += Panel("<h1>Search results</h1>", body, s);
    out += PageTail();
    return out;
}

std::string DecorationSvg(const BookSettings& s) {
    // Drawn in PageColour3, the link colour, at reduced opacity.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 14 14\">"
           "<rect x=\"3\" y=\"3\" width=\"8\" height=\"8\" rx=\"1.5\" transform=\"rotate(45 7 7)\" "
           "fill=\"#" +
           ColourText(s.PageColour3) + "\" opacity=\"0.55\"/></svg>\n";
}

std::string BadgeSvg(const BookSettings& s) {
    const std::string ink = "#" + ColourText(s.PageColour3);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
           "<path d=\"M3 5c3-1.5 6-1.5 9 0v15c-3-1.5-6-1.5-9 0z\" fill=\"none\" stroke=\"" +
           ink +
           "\" stroke-width=\"1.6\"/><path d=\"M21 5c-3-1.5-6-1.5-9 0v15c3-1.5 6-1.5 9 0z\" "
           "fill=\"none\" "
           "stroke=\"" +
           ink + "\" stroke-width=\"1.6\"/></svg>\n";
}

std::string WriteGeneratedFile(const std::string& path, std::string_view bytes,
                               TempRegistry& registry) {
    // The path is registered before the write, so it is recorded even when the write fails. The
    // write's result text is returned as is.
    registry.AddFile(path);
    return vm::fileio::WriteFileAtomic(path, bytes);
}

}  // namespace bv::viewer
