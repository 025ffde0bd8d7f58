#pragma once
// The browser view (BrowserView) as a window model: the state the browser
// reports, the before-navigate hook that hands special addresses to the
// command language, the first-page start message and start action, the exit
// action, every command of the menu and toolbar with its enabled rule, the
// text sizes, the context menu, the topics popup and the generated pages.
// The wx view forwards the browser's events here and mirrors the state.

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/runtime/best_matches.h"
#include "bookviewer/runtime/booktext/contents.h"
#include "bookviewer/runtime/reading.h"
#include "bookviewer/runtime/search.h"
#include "bookviewer/runtime/temp_registry.h"
#include "bookviewer/runtime/viewer_layout.h"
#include "bookviewer/runtime/viewer_services.h"
#include "platform/services.h"

namespace bv::viewer {

// The command language as the view calls it. Each function may be empty; an
// empty runner declines every text (the navigation then goes ahead).
struct ActionRunner {
    // Runs the command sequence in a text; false when it holds none.
    std::function<bool(const std::string&)> runSequence;
    // Runs the script file a text names; false when it names none.
    std::function<bool(const std::string&)> runScriptFile;
    // Runs an action text (start and exit actions).
    std::function<void(const std::string&)> runAction;
};

// Keys held down when the browser asks for a new window.
struct Modifiers {
    bool shift = false;  // either Shift key
    bool ctrl = false;   // either Ctrl key
    bool alt = false;    // either Alt key
};

// Messages of the browser view.
inline constexpr const char* kNewWindowRefused =
    "Links cannot be opened in a new window in this book.";
inline constexpr const char* kContextMenuOff = "The context menu is not available in this book.";
inline constexpr const char* kPageNotWritten = "The viewer could not write one of its pages:";
inline constexpr const char* kSearchProgressText = "Searching the book...";
inline constexpr const char* kListProgressText = "Collecting the pages...";
inline constexpr const char* kTopicsIndexLabel = "Index...";
inline constexpr const char* kTopicsContentsLabel = "Contents...";
inline constexpr const char* kNoSuchPage = "This book has no page called:";
inline constexpr const char* kNothingToSearch = "This book has no pages to search.";

// Everything the browser view model works with.
struct BrowserViewDeps {
    ProjectContext& book;               // the loaded book
    TempRegistry& registry;             // records the generated pages
    std::string folder;                 // extraction folder with a trailing '/'
    std::string resourceBase;           // resource base of the generated pages
    BrowserControl& browser;            // the browser control
    PopupMenuService& popups;           // popup menus at the cursor
    SearchDialogService& searchDialog;  // the search dialog
    ProgressIndicator& progress;        // status-bar progress
    vm::platform::Services& services;   // MessageService, ShellOpenService
    ActionRunner actions;               // the command language
    std::function<void()> cleanUp;      // the exit clean-up after the exit action
};

// The browser view's state and handlers.
class BrowserViewModel {
  public:
    // A model over deps; nothing is shown until OnInitialUpdate.
    explicit BrowserViewModel(BrowserViewDeps deps);

    int BackEnabled = 0;                      // set from the browser's back state
    int ForwardEnabled = 0;                   // set from the browser's forward state
    int CurrentZoomCommand = kCmdTextMedium;  // text size in use (32787..32791)
    bool ScriptRunning = false;  // a script command runs: navigations are not intercepted
    bool StartupDone = false;    // the first document has arrived
    int HitIndex = 0;            // the highlighted hit in front (1-based; 0: none)
    int HitCount = -1;           // hits highlighted on the page shown (-1: not a hit page)
    bool DarkPages = false;      // the dark reading mode is on
    bool BestMatches = false;    // the search dialog offers the best-matches order (remembered)

    // First update: clears ScriptRunning, sets zoom 2 and navigates home.
    void OnInitialUpdate();
    // The browser's command-state notification: kind 2 sets back, kind 1 forward.
    void OnCommandStateChange(int kind, bool enabled);
    // Before each navigation: returns true to cancel it.
    bool OnBeforeNavigate(const std::string& address);
    // A request for a new window: true to allow it (no Shift, Ctrl or Alt held).
    bool OnNewWindow(const Modifiers& held);
    // A document has completed; the first one shows the start message and runs the start action.
    void OnDocumentComplete();
    // The view is being destroyed: runs the exit action, then the clean-up (once).
    void OnDestroy();
    // The browser asks for a context menu.
    void OnContextMenu();
    // The browser has committed a navigation of the view to address (hits of the old page go).
    void OnNavigated(const std::string& address);
    // A message a page sent over the view's channel ("contextmenu", "hits:I:N", ...).
    void OnPageMessage(const std::string& message);
    // The status-bar text of the hits ("Hit 2 of 5", "No hits on this page", or "").
    std::string HitStatusText() const;
    // Switches the dark reading mode for the page shown and every page after it.
    void SetDarkPages(bool on);
    // Opens the page or the search another start of the book (or the command
    // line) asks for; an unknown page or a book without searchable pages shows
    // a message. True when something was opened.
    bool OpenRequested(const OpenRequest& request);
    // The book page shown, for the memory of the book ("" for generated pages).
    std::string CurrentBookPage() const;
    // The address of the n-th result (0-based) of the last search ("" when none).
    std::string ResultAddress(std::size_t n) const;

    // Runs a menu or toolbar command (including the five text sizes).
    void OnCommand(int id);
    // The command's enabled rule.
    bool IsCommandEnabled(int id) const;
    // Whether the command shows a check mark (the current text size).
    bool IsCommandChecked(int id) const;

    // Navigates to a path (made a file:// address) or an address.
    void Navigate(const std::string& target);
    // Navigates to the home page.
    void GoHome();
    // Shows the about page (mode 2: the book's file).
    void ShowAbout();
    // Shows the index page (mode 2: the book's file).
    void ShowIndex();
    // Shows the topics popup, or the index page when the book turns it off.
    // A book with a contents page offers the first level of its contents
    // (and the contents page), else its first listed pages.
    void ShowTopics();
    // Shows the generated contents page (books that name a contents page).
    void ShowContents();
    // The path of the generated contents page (written first).
    std::string ContentsPagePath();
    // True when the book names a contents page that it holds.
    bool HasContents() const;
    // Shows the text size popup.
    void ShowTextSizePopup();
    // Asks for a query and shows its results page.
    void ShowSearchDialog();
    // Writes the results page for a query and returns its path; best: in the
    // best-matches order (the index is built first when not ready).
    std::string ShowSearchResults(const std::string& query, bool matchCase, bool best = false);
    // Starts building the best-matches index on a worker thread (once), so
    // that the first such search need not wait for it.
    void PrepareBestMatches();
    // Writes text as the HTML text page and returns its path.
    std::string ShowHtmlText(const std::string& text);
    // The browser's current address.
    std::string CurrentUrl() const;
    // Sets the text size 0..4 and remembers the matching command.
    void SetZoom(int level);

    // Writes a generated page; on failure shows the message and returns false.
    bool WriteGeneratedPage(const std::string& path, const std::string& bytes);
    // The topics popup's items: the first level of the contents; else the
    // first 20 listed pages in table order, sorted.
    std::vector<ListItem> TopicItems();
    // The path of the about page (written first unless mode 2).
    std::string AboutPagePath();
    // The path of the index page (written first unless mode 2).
    std::string IndexPagePath();
    // The caption of the view's message boxes (the book's Title).
    std::string Caption() const;

  private:
    void Info(const std::string& text);

    BrowserViewDeps d_;
    bool destroyed_ = false;
    std::vector<std::string> lastResults_;  // addresses of the last search's results
    // The best-matches index, built on a worker or at the first such search.
    std::shared_future<std::shared_ptr<const BestMatchIndex>> bestIndex_;
    // Tells the worker to stop reading pages (the view goes).
    std::shared_ptr<std::atomic<bool>> stopIndex_ = std::make_shared<std::atomic<bool>>(false);
    // The contents tree, read from the book's contents page once.
    const std::vector<booktext::ContentsEntry>& ContentsTree();
    // The FileNames the book holds.
    std::unordered_set<std::string> StoredNames() const;
    std::string contentsName_;  // FileName of the book's contents page ("" none)
    bool contentsRead_ = false;
    std::vector<booktext::ContentsEntry> contentsTree_;
};

// Doubles every ampersand (menu texts).
std::string DoubleAmpersands(const std::string& text);

}  // namespace bv::viewer
