#pragma once
// The pages the viewer writes itself into the extraction folder: the start
// (home) page, the about page, the index page, the search results page and
// the page of HTML text shown by a script. Each is one HTML5 file with a
// fixed name, composed of the blocks below and coloured with the book's six
// colours. Every text taken from the book or from the user is escaped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/runtime/booktext/titles.h"
#include "bookviewer/runtime/search.h"
#include "bookviewer/runtime/temp_registry.h"

namespace bv::viewer {

// File names of the generated pages inside the extraction folder.
inline constexpr const char* kStartPageName = "_bookviewer_start.html";      // start page
inline constexpr const char* kAboutPageName = "_bookviewer_about.html";      // about page
inline constexpr const char* kIndexPageName = "_bookviewer_index.html";      // index page
inline constexpr const char* kResultsPageName = "_bookviewer_results.html";  // search results
inline constexpr const char* kHtmlTextPageName = "_bookviewer_text.html";    // script's HTML text

// The viewer's own decoration folder in the extraction folder and its files.
inline constexpr const char* kDefaultResourceFolder = "bvres";  // resource base by default
inline constexpr const char* kDecorationFile = "/deco.svg";     // decoration image after the base
inline constexpr const char* kBadgeFile = "/badge.svg";   // resource block image after the base
inline constexpr const char* kResourceSeparator = "-";    // between base and ResourceSuffix
inline constexpr const char* kViewerName = "BookViewer";  // the text the resource block shows

// The markup escape: & first, then <, > and ".
using booktext::EscapeMarkup;

// A colour stored with red in the low byte, as six hex digits RRGGBB.
std::string ColourText(int32_t rgb);

// A file path as a file:// address (bytes outside the unreserved set and '/' percent-encoded).
std::string FileUrl(const std::string& path);

// The resource base: choice 0 gives "bvres", 1 gives ".", any other number n
// gives "bvres" + n; a non-blank suffix is appended after "-".
std::string ResourceBase(int choice, const std::string& suffix);

// The resource choice read from section [Viewer], key ResourceSet of the viewer's settings file.
int ResourceChoice(const std::string& settingsPath);

// Page head: document start, the escaped title and the style sheet made from
// PageColour1 (page), PageColour2 (text), PageColour3 (links, headings) and
// PageColour4 (surround).
std::string PageHead(std::string_view title, const BookSettings& s);
// A panel: heading markup and body markup in a box with a heading bar in
// PanelColour1 and a border and body in PanelColour2 (both given as markup).
std::string Panel(std::string_view headingMarkup, std::string_view bodyMarkup,
                  const BookSettings& s);
// The decoration strip: 21 images of the resource base + "/deco.svg".
std::string DecorationBlock(std::string_view resourceBase);
// The resource block: the viewer's name with the badge image (two references to the base).
std::string ResourceBlock(std::string_view resourceBase);
// Document end.
std::string PageTail();

// The about text: Title, Subtitle, the InfoName / InfoAddress links, InfoLink,
// Notice and BookName, each present one followed by a line break.
std::string AboutText(const BookSettings& s);
// InfoName as a link to InfoAddress followed by InfoAddress as a link to
// itself when both are set, or InfoName alone ("" when InfoName is empty).
std::string InfoLinks(const BookSettings& s);

// The generated about page.
std::string AboutPage(const BookSettings& s, std::string_view resourceBase);
// The start page around the home file (a name relative to the extraction
// folder; "" when the book has no home page).
std::string StartPage(const BookSettings& s, std::string_view homeFileName,
                      std::string_view resourceBase);
// The index page listing items (already in list order), with a filter box
// that narrows the list as the reader types.
std::string IndexPage(const BookSettings& s, const std::vector<ListItem>& items);
// The results page for query listing items (already in list order). Each
// link carries the hit fragment, so the page opens with the words
// highlighted; items with counted hits show their snippet and hit count.
std::string ResultsPage(const BookSettings& s, std::string_view query,
                        const std::vector<ListItem>& items, bool matchCase = false);
// The line under a result: "N hits in the text", or where a page without text hits matched.
std::string HitCountText(int hits);
// A score 0..10000 as a percentage with one decimal ("85.3%").
std::string ScorePercent(int score);

// The decoration images the viewer ships in its default resource folder.
std::string DecorationSvg(const BookSettings& s);
// The badge image of the resource block.
std::string BadgeSvg(const BookSettings& s);

// Writes a generated file (through a temporary file and a rename, owner-only
// permissions inside the private folder) and records it with the registry.
// Returns "" on success, else why it failed.
std::string WriteGeneratedFile(const std::string& path, std::string_view bytes,
                               TempRegistry& registry);

}  // namespace bv::viewer
