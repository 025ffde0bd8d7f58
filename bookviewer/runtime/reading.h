#pragma once
// Reading comforts of the viewer, as plain functions: the visible text of a
// page and the context of a search hit, the address fragment that asks a
// page to highlight the query words, the dark palette made from the book's
// colours, requests that open the book at a page or a search, and what the
// viewer remembers of a book between two starts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/runtime/search.h"
#include "bookviewer/runtime/viewer_layout.h"

namespace bv::viewer {

// The text a reader sees of an HTML page: tags dropped, the contents of
// head, script, style and comments dropped, the common character entities
// and numeric references decoded (as UTF-8), white space runs made one blank.
std::string VisibleText(std::string_view html);

// The main text of a page, the part search scores and quotes: the contents of
// the first <main> element; else of the first element with role="main"; else
// of every <article>; else the whole page without <nav>, <header>, <footer>
// and role="navigation" elements. Everywhere, navigation elements and
// permalink marks (links of class "headerlink", links whose only text is
// "¶", "§" or "#") are dropped; the text is read as VisibleText reads it.
// The text is cut into sections at headings (h1 .. h6 and the terms dt of
// definition lists): each section is its heading's text followed by the
// text up to the next heading; text before the first heading is a section
// without a heading.
struct MainText {
    struct Section {
        std::size_t begin = 0;       // offset of the section in text
        std::size_t headingEnd = 0;  // end of its heading (== begin without one)
        std::size_t end = 0;         // end of the section
    };
    std::string text;               // blanks folded as in VisibleText
    std::vector<Section> sections;  // in text order, covering text
};
MainText ExtractMainText(std::string_view html);
// Only the text of ExtractMainText.
std::string MainTextOf(std::string_view html);

// The context of the hits of a page for the results page.
struct HitContext {
    int hits = 0;         // occurrences of the query words in the visible text
    std::string snippet;  // markup: the text around the first hit, words in <mark>; "" without hits
};

// Counts the query words in the page's main text (ASCII letters compared
// in upper case unless matchCase) and cuts a snippet of about 200 bytes
// around the first hit, starting and ending at blanks, with "…" where text
// was left out. Every text is escaped; the cut never splits a UTF-8 character.
HitContext FindHitContext(std::string_view pageHtml, const std::vector<std::string>& words,
                          bool matchCase);

// The same over a text already made the main text; the snippet is cut
// around the first hit at or after preferFrom (the first hit when none is).
HitContext HitContextInText(std::string_view text, const std::vector<std::string>& words,
                            bool matchCase, std::size_t preferFrom = 0);

// Fills in Hits and Snippet of search results from their page files.
void AddHitContexts(std::vector<ListItem>& items, const std::vector<std::string>& words,
                    bool matchCase);

// The prefix of the address fragment that asks a page to highlight words.
inline constexpr const char* kHitFragmentPrefix = "bv-hits=";
// The fragment (without '#') for the query words: the words joined by blanks,
// hex-encoded so that no address decoding can turn it into a command, and
// "&bv-case=1" when case must match.
std::string HitFragment(const std::vector<std::string>& words, bool matchCase);
// The words and the case flag of a fragment made by HitFragment; nothing for any other text.
std::optional<std::pair<std::vector<std::string>, bool>> ParseHitFragment(
    std::string_view fragment);
// A page path's address with the hit fragment for the query words.
std::string HitAddress(const std::string& path, const std::vector<std::string>& words,
                       bool matchCase);

// The colours of the generated pages in the dark reading mode, derived from
// the book's colours: hue kept, lightness turned over and held in a band
// (backgrounds dark, text and links light), saturation lowered on backgrounds.
// Values are RGB with red in the low byte.
struct DarkPalette {
    int32_t page = 0;      // from PageColour1
    int32_t text = 0;      // from PageColour2
    int32_t link = 0;      // from PageColour3
    int32_t surround = 0;  // from PageColour4
    int32_t bar = 0;       // from PanelColour1
    int32_t fill = 0;      // from PanelColour2
    int32_t rank = 0;      // rank numbers, from PanelColour1 (light)
};
// The dark palette of a book.
DarkPalette MakeDarkPalette(const BookSettings& s);
// A colour with its lightness turned over (1 - L) and then held within
// [minL, maxL], its saturation at most maxSaturation.
int32_t DarkVariant(int32_t rgb, double minLightness, double maxLightness,
                    double maxSaturation = 1.0);
// The contrast ratio of two colours (1 .. 21), by relative luminance.
double ContrastRatio(int32_t a, int32_t b);

// The class the viewer puts on the root element of every page in the dark
// reading mode; a book's own style sheet may follow it (html.bv-dark ...).
inline constexpr const char* kDarkClass = "bv-dark";

// What another start of the book asks for: open a page or a search.
struct OpenRequest {
    enum class Kind { Page, Search };
    Kind kind = Kind::Page;  // which of the two
    std::string text;        // the page name (with an optional #fragment) or the query
    bool best = false;       // a search in the best-matches order
};
// The request as one line of text for the instance socket ("page\tNAME",
// "search\tQUERY", or "best\tQUERY" for a search in the best-matches order).
std::string FormatOpenRequest(const OpenRequest& r);
// The request of such a line; nothing for any other text (or an empty name or query).
std::optional<OpenRequest> ParseOpenRequest(std::string_view line);
// The request of the viewer's command line (--page NAME, --search QUERY,
// also written --page=NAME); the last one wins. --best anywhere asks for the
// best-matches order of a search. Other arguments are left alone.
std::optional<OpenRequest> OpenRequestFromArguments(const std::vector<std::string>& args);
// The page of the table a request's name means: the exact FileName, else the
// one equal without letter case, else the one whose PageTitle is equal without
// letter case; -1 when none. A "#fragment" after the name is ignored here.
int FindPageByName(const std::vector<PageEntry>& pages, std::string_view name);

// The constant a book carries to switch the viewer's memory off (value 0).
inline constexpr const char* kMemoryConstant = "ViewerMemory";
// True unless the book has the constant ViewerMemory with the value 0.
bool BookAllowsMemory(const ProjectContext& book);

// What the viewer remembers of a book (section BookName of the settings file).
struct BookMemory {
    std::string lastPage;    // the page shown last, relative to the extraction folder ("" none)
    int zoom = -1;           // text size 0..4 (-1 none)
    bool hasPlace = false;   // the window place below is known
    int x = 0;               // window left
    int y = 0;               // window top
    int width = 0;           // window width
    int height = 0;          // window height
    bool maximised = false;  // the window was maximised
    bool darkPages = false;  // the dark reading mode was on
    bool bestMatches = false;  // the search dialog's "Best matches" box was ticked
};
// Reads the memory of a book from the settings file (missing values stay unset).
BookMemory LoadBookMemory(const std::string& settingsPath, const std::string& bookName);
// Writes the memory of a book; the page, size and place only when withPlaceAndPage.
bool SaveBookMemory(const std::string& settingsPath, const std::string& bookName,
                    const BookMemory& memory, bool withPlaceAndPage);
// The first placement with the remembered window place applied: a normal
// window of at least 200 × 150 pixels, moved and cut to lie on the screen;
// the book's own placement when nothing usable is remembered.
WindowPlacement RestorePlacement(const WindowPlacement& bookPlacement, const BookMemory& memory,
                                 int screenWidth, int screenHeight);
// The name of a book page (relative to the folder, with its #fragment but not
// the hit fragment) for an address shown in the view; "" for generated pages,
// outside addresses and anything outside the folder.
std::string RememberedPage(const std::string& address, const std::string& folder,
                           const std::vector<PageEntry>& pages);

}  // namespace bv::viewer
