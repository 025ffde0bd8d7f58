/*
 * Turns the browser control's events into the view's state and runs every menu, toolbar,
 * context-menu and topics command through one enabled rule. Most commands end in Navigate, either
 * straight to an address or after writing a generated page (contents, about, index, results, HTML
 * text) into the extraction folder with WriteGeneratedPage. The public fields mirror what the
 * browser reports: back and forward from OnCommandStateChange, hits reset by OnNavigated and set
 * by OnPageMessage. The best-matches index lives in a shared_future that is filled either by a
 * worker started in PrepareBestMatches or on the spot at the first best-matches search. OnDestroy
 * sets the shared stop flag that worker reads.
 */
#include "bookviewer/runtime/viewer_browser_model.h"

#include <cstdio>

#include "bookviewer/runtime/contents_page.h"
#include "bookviewer/runtime/extraction.h"
#include "bookviewer/runtime/generated_pages.h"
#include "common/fileio.h"
#include "common/text.h"
#include "platform/message_service.h"
#include "platform/shell_open_service.h"

namespace bv::viewer {

using vm::platform::Icon;
using vm::platform::Message;
using vm::platform::MessageService;

// Appends a second '&' after each one, so "Q&A" becomes "Q&&A"; ShowTopics passes page titles
// through it before they become popup labels.
std::string DoubleAmpersands(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// Titles are decoded in place before anything here matches or shows them.
BrowserViewModel::BrowserViewModel(BrowserViewDeps deps) : d_(std::move(deps)) {
    // Titles are shown and matched as a reader sees them, also those of
    // books that stored them with character references.
    DecodeStoredTitles(d_.book.Pages);
    // contentsName_ is set only when the constants name a contents page and a page entry has
    // exactly that FileName; the empty check keeps a page with an empty FileName from matching.
    // Otherwise it stays "" and HasContents is false.
    const std::string contents = booktext::ContentsPageName(d_.book.Constants);
    for (const PageEntry& p : d_.book.Pages)
        if (!contents.empty() && p.FileName == contents) contentsName_ = contents;
}

bool BrowserViewModel::HasContents() const {
    return !contentsName_.empty();
}

// contentsRead_ is set before the read, so a failed or empty read is not retried and the tree
// stays empty. The returned reference is to the member, which lives as long as the model.
const std::vector<booktext::ContentsEntry>& BrowserViewModel::ContentsTree() {
    if (!contentsRead_ && HasContents()) {
        contentsRead_ = true;
        WaitForPageFile(d_.folder + contentsName_);
        if (const auto html = vm::fileio::ReadFile(d_.folder + contentsName_))
            contentsTree_ = booktext::ParseContents(*html);
    }
    return contentsTree_;
}

// A set of every page FileName, with duplicates collapsed; the contents page and topics use it to
// tell stored pages apart.
StoredPages BrowserViewModel::StoredNames() const {
    StoredPages names;
    for (const PageEntry& p : d_.book.Pages)
        names.insert(p.FileName);
    return names;
}

// The page is rewritten on every call. The path is returned even when writing failed, in which
// case WriteGeneratedPage has already shown its message.
std::string BrowserViewModel::ContentsPagePath() {
    const std::string path = d_.folder + kContentsPageName;
    const StoredPages stored = StoredNames();
    WriteGeneratedPage(path, ContentsPage(d_.book.Settings, ContentsTree(), d_.folder,
                                          contentsName_, &stored));
    return path;
}

void BrowserViewModel::ShowContents() {
    if (!HasContents()) return;
    Navigate(ContentsPagePath());
}

// Falls back to "BookViewer" when the book's Title is empty.
std::string BrowserViewModel::Caption() const {
    return d_.book.Settings.Title.empty() ? std::string("BookViewer") : d_.book.Settings.Title;
}

void BrowserViewModel::Info(const std::string& text) {
    Message m;
    m.caption = Caption();
    m.text = text;
    m.icon = Icon::Information;
    d_.services.Get<MessageService>().Show(m);
}

// The medium text size goes through OnCommand, which applies text sizes without the enabled check.
// It comes before the home navigation, so the first page loads at that size.
void BrowserViewModel::OnInitialUpdate() {
    ScriptRunning = false;
    OnCommand(kCmdTextMedium);
    GoHome();
}

// Any kind other than 1 or 2 is ignored.
void BrowserViewModel::OnCommandStateChange(int kind, bool enabled) {
    if (kind == 2) BackEnabled = enabled ? 1 : 0;
    if (kind == 1) ForwardEnabled = enabled ? 1 : 0;
}

// While a script runs, this returns false for every address, so nothing is intercepted. An outside
// address under ExternalLinksInBrowser is always cancelled, even without a ShellOpenService, and
// then nothing opens. Otherwise the decoded address goes first to the sequence runner, then to the
// script-file runner, and the first that claims it cancels the navigation.
bool BrowserViewModel::OnBeforeNavigate(const std::string& address) {
    if (ScriptRunning) return false;
    if (d_.book.Settings.ExternalLinksInBrowser != 0 && IsOutsideAddress(address)) {
        if (d_.services.Has<vm::platform::ShellOpenService>())
            d_.services.Get<vm::platform::ShellOpenService>().Open(address);  // failure: no message
        return true;
    }
    const std::string text = DecodeAddress(address);
    if (d_.actions.runSequence && d_.actions.runSequence(text)) return true;
    if (d_.actions.runScriptFile && d_.actions.runScriptFile(text)) return true;
    return false;
}

// Only a click with no modifier may open the window. Shift refuses it with a message, while Ctrl
// or Alt alone refuse it silently.
bool BrowserViewModel::OnNewWindow(const Modifiers& held) {
    if (!held.shift && !held.ctrl && !held.alt) return true;
    if (held.shift) Info(kNewWindowRefused);
    return false;
}

// StartupDone limits the start message and start action to the first completed document. A message
// that is only whitespace is trimmed to "" and skipped, but the start action is passed on whatever
// its text.
void BrowserViewModel::OnDocumentComplete() {
    if (StartupDone) return;
    StartupDone = true;
    const std::string message = vm::text::TrimWhite(d_.book.Settings.StartMessage);
    if (!message.empty()) Info(message);
    if (d_.actions.runAction) d_.actions.runAction(d_.book.Settings.StartAction);
}

// destroyed_ makes a second call a no-op. The stop flag is set first, so a worker still building
// the index stops reading pages before the exit action and then the clean-up run.
void BrowserViewModel::OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    stopIndex_->store(true);  // an index being built stops reading pages
    if (d_.actions.runAction) d_.actions.runAction(d_.book.Settings.ExitAction);
    if (d_.cleanUp) d_.cleanUp();
}

// Each choice goes back through OnCommand, so the enabled rule is checked again. Id 0, which the
// empty items carry, falls to the default case and does nothing.
void BrowserViewModel::OnContextMenu() {
    if (d_.book.Settings.ContextMenuEnabled == 0) {
        Info(kContextMenuOff);
        return;
    }
    const std::vector<PopupItem> items = {
        {kCtxBack, "Back", BackEnabled != 0, false},
        {kCtxForward, "Forward", ForwardEnabled != 0, false},
        {0, "", true, false},
        {kCtxCopy, "Copy", d_.browser.IsEnabled(BrowserCommand::Copy), false},
        {kCtxSelectAll, "Select all", d_.browser.IsEnabled(BrowserCommand::SelectAll), false},
        {0, "", true, false},
        {kCtxPrint, "Print", true, false},
    };
    switch (d_.popups.ShowPopup(items)) {
        case kCtxBack:
            OnCommand(kCmdBack);
            break;
        case kCtxForward:
            OnCommand(kCmdForward);
            break;
        case kCtxCopy:
            OnCommand(kCmdCopy);
            break;
        case kCtxSelectAll:
            OnCommand(kCmdSelectAll);
            break;
        case kCtxPrint:
            OnCommand(kCmdPrint);
            break;
        default:
            break;
    }
}

// HitCount -1 makes HitStatusText empty until the new page reports its hits.
void BrowserViewModel::OnNavigated(const std::string&) {
    HitIndex = 0;
    HitCount = -1;
}

// The trailing %c makes sscanf return 3 when anything follows the second number, so only an exact
// message counts. "hits:2:5" sets 2 of 5, "hits:2:5x" is ignored, and "hits:6:5" is rejected
// because index exceeds count.
void BrowserViewModel::OnPageMessage(const std::string& message) {
    if (message == "contextmenu") {
        OnContextMenu();
        return;
    }
    int index = 0, count = 0;
    char tail = 0;
    if (std::sscanf(message.c_str(), "hits:%d:%d%c", &index, &count, &tail) == 2 && count >= 0 &&
        index >= 0 && index <= count) {
        HitIndex = index;
        HitCount = count;
    }
}

// A count of 5 with index 2 gives "Hit 2 of 5"; a count of -1 gives "".
std::string BrowserViewModel::HitStatusText() const {
    if (HitCount < 0) return {};
    if (HitCount == 0) return "No hits on this page";
    return "Hit " + std::to_string(HitIndex) + " of " + std::to_string(HitCount);
}

// The page script is set for pages loaded later and also run at once on the page already shown.
void BrowserViewModel::SetDarkPages(bool on) {
    DarkPages = on;
    d_.browser.SetPageScript(PageScript(on));
    d_.browser.RunPageScript(DarkModeScript(on));
}

namespace {
// A fragment that names a place in a page and nothing else (no command can hide in it).
bool PlainFragment(std::string_view f) {
    // Accepts 1 to 200 characters drawn only from letters, digits and "-_.:"; for example
    // "sec-2.1" passes and "a b" fails.
    if (f.empty() || f.size() > 200) return false;
    for (const char c : f)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.' || c == ':'))
            return false;
    return true;
}
}  // namespace

// A best-matches request turns BestMatches on for the search dialog too, and nothing here turns it
// off.
bool BrowserViewModel::OpenRequested(const OpenRequest& request) {
    if (request.kind == OpenRequest::Kind::Search) {
        if (!AnySearchable(d_.book.Pages)) {
            Info(kNothingToSearch);
            return false;
        }
        if (request.best) BestMatches = true;
        Navigate(ShowSearchResults(request.text, false, request.best));
        return true;
    }
    // The text is looked up as a FileName first and only then as a reader title.
    int page = FindPageByName(d_.book.Pages, request.text);
    if (page < 0) page = FindPageByReaderTitle(d_.book.Pages, request.text);
    if (page < 0) {
        Info(std::string(kNoSuchPage) + "\n" + request.text);
        return false;
    }
    std::string address =
        FileUrl(d_.folder + d_.book.Pages[static_cast<std::size_t>(page)].FileName);
    const std::size_t hash = request.text.find('#');
    // Whatever follows the first '#' is appended only when PlainFragment accepts it; otherwise the
    // page opens at its top. A found page with text "Intro#part-1" gets "#part-1" added to its
    // file address.
    if (hash != std::string::npos && PlainFragment(std::string_view(request.text).substr(hash + 1)))
        address += request.text.substr(hash);
    Navigate(address);
    return true;
}

std::string BrowserViewModel::CurrentBookPage() const {
    return RememberedPage(CurrentUrl(), d_.folder, d_.book.Pages);
}

// An n past the last result gives "" rather than failing.
std::string BrowserViewModel::ResultAddress(std::size_t n) const {
    return n < lastResults_.size() ? lastResults_[n] : std::string();
}

// Text-size commands are always enabled and unknown ids never are. Mode 1 turns off the about or
// index page. Topics stays enabled with a contents page even when the index is off.
bool BrowserViewModel::IsCommandEnabled(int id) const {
    const BookSettings& s = d_.book.Settings;
    if (IsTextSizeCommand(id)) return true;
    switch (id) {
        case kCmdNextHit:
        case kCmdPrevHit:
            return HitCount > 0;
        case kCmdDarkPages:
            return true;
        case kCmdBack:
            return BackEnabled != 0;
        case kCmdForward:
            return ForwardEnabled != 0;
        case kCmdHome:
        case kCmdPrint:
        case kCmdTextSizeMenu:
        case kCmdExit:
            return true;
        case kCmdRefresh:
            return d_.browser.IsEnabled(BrowserCommand::Refresh);
        case kCmdStop:
            return d_.browser.IsEnabled(BrowserCommand::Stop);
        case kCmdCopy:
            return d_.browser.IsEnabled(BrowserCommand::Copy);
        case kCmdSelectAll:
            return d_.browser.IsEnabled(BrowserCommand::SelectAll);
        case kCmdFind:
            return d_.browser.IsEnabled(BrowserCommand::Find);
        case kCmdSearch:
            return AnySearchable(d_.book.Pages);
        case kCmdIndex:
            return s.IndexPageMode != 1 && AnyListed(d_.book.Pages);
        case kCmdTopics:
            return (s.IndexPageMode != 1 && AnyListed(d_.book.Pages)) || HasContents();
        case kCmdContents:
            return HasContents();
        case kCmdAbout:
            return s.AboutPageMode != 1;
        default:
            return false;
    }
}

bool BrowserViewModel::IsCommandChecked(int id) const {
    if (id == kCmdDarkPages) return DarkPages;
    return IsTextSizeCommand(id) && id == CurrentZoomCommand;
}

// Text sizes skip the enabled check and record CurrentZoomCommand after the zoom is applied. Every
// other command is dropped silently while disabled, so callers such as the context menu need no
// check of their own.
void BrowserViewModel::OnCommand(int id) {
    if (IsTextSizeCommand(id)) {
        d_.browser.SetZoomLevel(ZoomForCommand(id));
        CurrentZoomCommand = id;
        return;
    }
    if (!IsCommandEnabled(id)) return;
    switch (id) {
        case kCmdBack:
            d_.browser.GoBack();
            break;
        case kCmdForward:
            d_.browser.GoForward();
            break;
        case kCmdHome:
            GoHome();
            break;
        case kCmdRefresh:
            d_.browser.Reload();
            break;
        case kCmdStop:
            d_.browser.StopLoading();
            break;
        case kCmdPrint:
            d_.browser.Print();
            break;
        case kCmdCopy:
            d_.browser.Copy();
            break;
        case kCmdSelectAll:
            d_.browser.SelectAll();
            break;
        case kCmdFind:
            d_.browser.Find();
            break;
        case kCmdTextSizeMenu:
            ShowTextSizePopup();
            break;
        case kCmdSearch:
            ShowSearchDialog();
            break;
        case kCmdIndex:
            ShowIndex();
            break;
        case kCmdTopics:
            ShowTopics();
            break;
        case kCmdContents:
            ShowContents();
            break;
        case kCmdAbout:
            ShowAbout();
            break;
        case kCmdNextHit:
            d_.browser.RunPageScript(MoveHitScript(1));
            break;
        case kCmdPrevHit:
            d_.browser.RunPageScript(MoveHitScript(-1));
            break;
        case kCmdDarkPages:
            SetDarkPages(!DarkPages);
            break;
        default:
            break;
    }
}

// A target starting with '/' is taken as an absolute file path and turned into a file address;
// anything else, "" included, goes to the browser unchanged.
void BrowserViewModel::Navigate(const std::string& target) {
    if (!target.empty() && target[0] == '/')
        d_.browser.LoadAddress(FileUrl(target));
    else
        d_.browser.LoadAddress(target);
}

void BrowserViewModel::GoHome() {
    Navigate(d_.book.HomePagePath);
}

// An empty error text means success. The registry is passed so the written file is recorded.
bool BrowserViewModel::WriteGeneratedPage(const std::string& path, const std::string& bytes) {
    const std::string err = WriteGeneratedFile(path, bytes, d_.registry);
    if (err.empty()) return true;
    Message m;
    m.caption = Caption();
    m.text = std::string(kPageNotWritten) + "\n" + err;
    m.icon = Icon::Exclamation;
    d_.services.Get<MessageService>().Show(m);
    return false;
}

namespace {
// A book-named file inside the folder (a name that would leave it is kept
// as given below the folder, so the browser shows its own error page).
std::string BookFile(const std::string& folder, const std::string& name) {
    const std::string safe = SafeRelativeName(name);
    return folder + (safe.empty() ? name : safe);
}
}  // namespace

// Mode 2 returns the book's own file without writing anything. Every other mode rewrites the
// generated page, because the mode-1 check is only in ShowAbout.
std::string BrowserViewModel::AboutPagePath() {
    const BookSettings& s = d_.book.Settings;
    if (s.AboutPageMode == 2) return BookFile(d_.folder, s.AboutPageFile);
    const std::string path = d_.folder + kAboutPageName;
    WriteGeneratedPage(path, AboutPage(s, d_.resourceBase));
    return path;
}

// The progress Begin and End bracket the page collection; the items are sorted before the page is
// written. This passes 0 where TopicItems passes 20.
std::string BrowserViewModel::IndexPagePath() {
    const BookSettings& s = d_.book.Settings;
    if (s.IndexPageMode == 2) return BookFile(d_.folder, s.IndexPageFile);
    d_.progress.Begin(kListProgressText);
    std::vector<ListItem> items =
        ListedPages(d_.book.Pages, d_.folder, 0, [this](int p) { d_.progress.Step(p); });
    SortIndexItems(items);
    d_.progress.End();
    const std::string path = d_.folder + kIndexPageName;
    WriteGeneratedPage(path, IndexPage(s, items));
    return path;
}

void BrowserViewModel::ShowAbout() {
    if (d_.book.Settings.AboutPageMode == 1) return;
    Navigate(AboutPagePath());
}

void BrowserViewModel::ShowIndex() {
    if (d_.book.Settings.IndexPageMode == 1) return;
    Navigate(IndexPagePath());
}

// The contents' topics are preferred; the listed pages are used when the book has no contents page
// or its contents yield no items.
std::vector<ListItem> BrowserViewModel::TopicItems() {
    if (HasContents()) {
        const StoredPages stored = StoredNames();
        std::vector<ListItem> items =
            ContentsTopics(ContentsTree(), d_.folder, contentsName_, &stored);
        if (!items.empty()) return items;
    }
    d_.progress.Begin(kListProgressText);
    std::vector<ListItem> items =
        ListedPages(d_.book.Pages, d_.folder, 20, [this](int p) { d_.progress.Step(p); });
    SortIndexItems(items);
    d_.progress.End();
    return items;
}

// With TopicsPopup 0, the contents page is shown if there is one, else the index; ShowIndex does
// nothing when the index is off.
void BrowserViewModel::ShowTopics() {
    if (d_.book.Settings.TopicsPopup == 0) {
        if (HasContents())
            ShowContents();
        else
            ShowIndex();
        return;
    }
    const std::vector<ListItem> items = TopicItems();
    std::vector<PopupItem> menu;
    // Item i gets id kTopicsFirstItem + i, which the range check below maps back to items[i]; any
    // other returned id opens nothing.
    for (std::size_t i = 0; i < items.size(); ++i)
        menu.push_back({kTopicsFirstItem + static_cast<int>(i),
                        DoubleAmpersands(items[i].PageTitle), true, false});
    if (!items.empty()) menu.push_back({0, "", true, false});
    if (HasContents()) menu.push_back({kTopicsContentsItem, kTopicsContentsLabel, true, false});
    const bool index = IsCommandEnabled(kCmdIndex);
    // The Index entry is added, disabled, even when the index is off if there is no contents page,
    // so the popup is never left without both entries.
    if (index || !HasContents())
        menu.push_back({kTopicsIndexItem, kTopicsIndexLabel, index, false});
    const int chosen = d_.popups.ShowPopup(menu);
    if (chosen == kTopicsContentsItem) {
        ShowContents();
    } else if (chosen == kTopicsIndexItem) {
        ShowIndex();
    } else if (chosen >= kTopicsFirstItem &&
               chosen < kTopicsFirstItem + static_cast<int>(items.size())) {
        Navigate(items[static_cast<std::size_t>(chosen - kTopicsFirstItem)].Path);
    }
}

// Ids 5 down to 1 list the sizes largest first, with label labels[id-1]. The current size is
// ZoomForCommand + 1, so level 2 checks id 3, "Medium", and a chosen id maps back to level id-1.
void BrowserViewModel::ShowTextSizePopup() {
    static const char* labels[5] = {"Smallest", "Smaller", "Medium", "Larger", "Largest"};
    const int current = ZoomForCommand(CurrentZoomCommand) + 1;
    std::vector<PopupItem> menu;
    for (int id = 5; id >= 1; --id)
        menu.push_back({id, labels[id - 1], true, id == current});
    const int chosen = d_.popups.ShowPopup(menu);
    if (chosen >= 1 && chosen <= 5) SetZoom(chosen - 1);
}

// The index build starts before the dialog opens. The dialog's choice then replaces BestMatches,
// and a cancelled dialog leaves it as it was.
void BrowserViewModel::ShowSearchDialog() {
    if (BestMatches) PrepareBestMatches();  // read while the reader types
    const auto request = d_.searchDialog.AskSearch(BestMatches);
    if (!request) return;
    BestMatches = request->bestMatches;
    Navigate(ShowSearchResults(request->query, request->matchCase, request->bestMatches));
}

void BrowserViewModel::PrepareBestMatches() {
    // A valid future means a build has already started or finished, so this runs at most once; a
    // book with nothing searchable starts nothing.
    if (bestIndex_.valid() || !AnySearchable(d_.book.Pages)) return;
    // The pages, folder and stop flag are captured by value, so the worker reads none of the
    // model's members. share() lets ShowSearchResults wait on the same result.
    bestIndex_ = std::async(std::launch::async,
                            [pages = d_.book.Pages, folder = d_.folder, stop = stopIndex_] {
                                WaitForAllPages();  // the index reads every page from disk
                                return BestMatchIndex::Build(pages, folder, nullptr, stop.get());
                            })
                     .share();
}

// With best set, this builds the index on the spot when none exists and stores it as an
// already-ready shared future, so later searches reuse it. get() blocks until a worker build has
// finished. The Begin in either branch is closed by the single End after them.
std::string BrowserViewModel::ShowSearchResults(const std::string& query, bool matchCase,
                                                bool best) {
    WaitForAllPages();  // the search reads every page from disk
    std::vector<ListItem> items;
    std::vector<std::string> words;
    if (best) {
        if (!bestIndex_.valid()) {
            // Built here, with the progress of reading the pages.
            d_.progress.Begin(kSearchProgressText);
            std::promise<std::shared_ptr<const BestMatchIndex>> built;
            built.set_value(BestMatchIndex::Build(d_.book.Pages, d_.folder,
                                                  [this](int p) { d_.progress.Step(p); }));
            bestIndex_ = built.get_future().share();
            d_.progress.End();
        }
        d_.progress.Begin(kSearchProgressText);
        items = bestIndex_.get()->Search(query, matchCase);
        words = BestQueryWords(query);
    } else {
        d_.progress.Begin(kSearchProgressText);
        items = SearchPages(d_.book.Pages, d_.folder, query, matchCase,
                            [this](int p) { d_.progress.Step(p); });
        words = SplitQuery(query);
        AddHitContexts(items, words, matchCase);
    }
    d_.progress.End();
    // Each result's address is kept in result order, for ResultAddress.
    lastResults_.clear();
    for (const ListItem& it : items)
        lastResults_.push_back(HitAddress(it.Path, words, matchCase));
    const std::string path = d_.folder + kResultsPageName;
    WriteGeneratedPage(path, ResultsPage(d_.book.Settings, query, items, matchCase));
    return path;
}

// The text is written byte for byte, without any wrapping.
std::string BrowserViewModel::ShowHtmlText(const std::string& text) {
    const std::string path = d_.folder + kHtmlTextPageName;
    WriteGeneratedPage(path, text);
    return path;
}

std::string BrowserViewModel::CurrentUrl() const {
    return d_.browser.CurrentAddress();
}

// Goes through OnCommand so that CurrentZoomCommand follows the level.
void BrowserViewModel::SetZoom(int level) {
    OnCommand(CommandForZoom(level));
}

}  // namespace bv::viewer
