#pragma once
// The loaded book in memory: the book settings, the page table, the archive
// trailer, the constants list, the user variables and the home page. One
// ProjectContext per process (TheProjectContext) holds everything from the
// moment the book is loaded until the program ends. Plain data, no toolkit.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bv {

// Settings stored in the book, in the order the archive stores them. The
// default values are the ones bookpack writes when a manifest leaves a field out.
struct BookSettings {
    std::string BookName;     // names the book; extraction folder name, about page
    std::string Title;        // application name, main window title, generated page title
    std::string InfoName;     // about page: author or publisher name
    std::string InfoAddress;  // about page: address line
    std::string InfoLink;     // about page: link address
    std::string Subtitle;     // about page: subtitle
    std::string Notice;       // about page: copyright or other notice

    int32_t ExternalLinksInBrowser = 1;  // non-zero: outside links open in the default browser

    int32_t WindowWidth = 800;   // -3 default size, -2 minimised, -1 maximised, else pixels
    int32_t WindowHeight = 600;  // window height in pixels
    int32_t WindowPosition = 0;  // placement code -8 .. -1, anything else centred

    std::string StartMessage;  // shown once after the first page has loaded, when not blank

    int32_t ShowResultScore = 1;        // search results show the score
    int32_t ShowResultDescription = 1;  // search results show the page description

    // Colours of the generated pages, RGB with red in the low byte, in file order.
    int32_t PageColour4 = 0x00FFFFFF;   // colour 4 of the generated pages
    int32_t PanelColour1 = 0x00C0C0C0;  // panel colour 1 of the generated pages
    int32_t PanelColour2 = 0x00E0E0E0;  // panel colour 2 of the generated pages
    int32_t PageColour1 = 0x00FFFFFF;   // colour 1 of the generated pages
    int32_t PageColour2 = 0x00000000;   // colour 2 of the generated pages
    int32_t PageColour3 = 0x00800000;   // colour 3 of the generated pages

    int32_t ShowIndexDescription = 1;  // index page shows the page descriptions

    int32_t Resizable = 1;               // window has a sizing border
    int32_t MinimizeBox = 1;             // window has a minimise box
    int32_t MaximizeBox = 1;             // window has a maximise box
    int32_t AlwaysOnTop = 0;             // window stays above the others
    int32_t ShowMenu = 1;                // menu bar shown
    int32_t ShowToolbar = 1;             // toolbar shown
    int32_t ToolbarToggleEnabled = 1;    // menu item that toggles the toolbar enabled
    int32_t ToolbarText = 1;             // toolbar buttons carry text labels
    int32_t TopicsPopup = 1;             // Topics shows a popup menu (0: the index page)
    int32_t ShowStatusBar = 1;           // status bar shown
    int32_t StatusBarToggleEnabled = 1;  // menu item that toggles the status bar enabled

    // Non-zero keeps the toolbar button of that index.
    int32_t ToolbarButton0 = 1;   // toolbar button 0 kept
    int32_t ToolbarButton1 = 1;   // toolbar button 1 kept
    int32_t ToolbarButton2 = 1;   // toolbar button 2 kept
    int32_t ToolbarButton3 = 1;   // toolbar button 3 kept
    int32_t ToolbarButton4 = 1;   // toolbar button 4 kept
    int32_t ToolbarButton5 = 1;   // toolbar button 5 kept
    int32_t ToolbarButton6 = 1;   // toolbar button 6 kept
    int32_t ToolbarButton7 = 1;   // toolbar button 7 kept
    int32_t ToolbarButton8 = 1;   // toolbar button 8 kept
    int32_t ToolbarButton9 = 1;   // toolbar button 9 kept
    int32_t ToolbarButton10 = 1;  // toolbar button 10 kept
    int32_t ToolbarButton11 = 1;  // toolbar button 11 kept
    int32_t ToolbarButton12 = 1;  // toolbar button 12 kept

    int32_t ToolbarDock = 0;         // 0 top, 1 left, 2 right, 3 bottom
    int32_t ShortcutOffer = 0;       // -2 / -1 offer a shortcut in one of two places, else none
    int32_t AboutPageMode = 0;       // 1 no about page, 2 AboutPageFile, else generated
    std::string AboutPageFile;       // page shown as the about page in mode 2
    int32_t IndexPageMode = 0;       // 1 no index page, 2 IndexPageFile, else generated
    std::string IndexPageFile;       // page shown as the index page in mode 2
    int32_t ContextMenuEnabled = 1;  // the view's context menu is offered

    // Date and time recorded in the book, in file order.
    int32_t StampDay = 0;     // day of the month 1 .. 31
    int32_t StampMonth = 0;   // month 1 .. 12
    int32_t StampYear = 0;    // four-digit year
    int32_t StampHour = 0;    // hour 0 .. 23
    int32_t StampMinute = 0;  // minute 0 .. 59
    int32_t StampSecond = 0;  // second 0 .. 59

    std::string ResourceSuffix;  // appended to the resource base of generated pages
    std::string StartAction;     // action text run once after the first page has loaded
    std::string ExitAction;      // action text run when the view is destroyed

    int32_t PageCount = 0;  // must be non-zero and equal to the number of page records

    // ToolbarButton0 .. ToolbarButton12 by index; 0 for an index out of range.
    int32_t ToolbarButton(int index) const;
    // Sets ToolbarButton0 .. ToolbarButton12 by index; ignores an index out of range.
    void SetToolbarButton(int index, int32_t value);
};

// One record of the page table: a file of the book and how it is used.
struct PageEntry {
    std::string FileName;         // name relative to the extraction folder
    int32_t Offset = 0;           // start of the stored bytes, relative to the data base offset
    int32_t StoredSize = 0;       // number of stored bytes
    int32_t Searchable = 0;       // non-zero: takes part in full-text search
    int32_t Listed = 0;           // non-zero: appears in the index and topics list
    int32_t Compressed = 0;       // non-zero: stored bytes are compressed
    std::string PageTitle;        // title used in result lists
    std::string Description;      // text shown under a result when enabled
    std::string Keywords;         // extra text scored by the search
    std::string SortKey;          // secondary ordering key of lists
    int32_t ExpandVariables = 0;  // non-zero: variable references in the file are expanded
};

// The last 104 bytes of a book executable: where the sections are.
struct ArchiveTrailer {
    int32_t Reserved = 0;               // not used by the viewer
    int32_t SettingsOffset = 0;         // file offset of the BookSettings section
    int32_t ReservedSectionOffset = 0;  // file offset of a section the viewer does not read
    int32_t PageTableOffset = 0;        // file offset of the page table
    int32_t DataBaseOffset = 0;         // file offset every PageEntry Offset is added to
    int32_t ConstantsOffset = 0;        // file offset of the constants list
    int32_t SplashOffset = 0;           // file offset of the splash image (0 = none)
    int32_t SplashSize = 0;             // stored size of the splash image (0 = none)
    std::string InstanceName;           // name of this book instance (single-instance lock)

    // True when the book carries a splash image (offset and size both non-zero).
    bool HasSplash() const { return SplashOffset != 0 && SplashSize != 0; }
};

// One named constant stored in the book.
struct BookConstant {
    std::string Name;        // constant name, as used in variable references
    std::string SecondText;  // stored beside the name; not interpreted
    std::string Value;       // value (after loading, kinds 1 and 3 are converted to markup)
    int32_t Unused = 0;      // stored before Kind; not interpreted
    int32_t Kind = 0;        // 1 and 3: Value is text converted to markup on load
};

// The one process-wide holder of the loaded book.
struct ProjectContext {
    BookSettings Settings;                         // the book settings
    std::vector<PageEntry> Pages;                  // the page table in file order
    ArchiveTrailer Trailer;                        // the trailer the book was loaded from
    int32_t ConstantsFlag = 0;                     // stored flag, exposed as a yes/no variable
    std::vector<BookConstant> Constants;           // the constants list in file order
    std::map<std::string, std::string> Variables;  // user variables (name to value)
    std::string HomePagePath;                      // full path of the chosen home page
    std::string HomePageName;                      // file name of the chosen home page
    bool Loaded = false;                           // set once a book has been loaded

    // Index of the page whose FileName equals name exactly, or -1.
    int FindPage(const std::string& name) const;
    // The constant with this exact name, or nullptr.
    const BookConstant* FindConstant(const std::string& name) const;
};

// The process-wide ProjectContext, created on first use, living until exit.
ProjectContext& TheProjectContext();

}  // namespace bv
