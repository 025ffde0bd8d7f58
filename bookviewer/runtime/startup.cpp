/*
 * Runs the viewer's startup in a fixed order. InitInstance opens the book archive and extracts the
 * splash, then takes the per-instance lock. It loads the book, sets up the extraction folder and
 * prepares the pages, then calls the UI steps and ends with the shortcut offer. PreparePages
 * writes pages through a PageWriter, either all at once or only what the first view needs. In the
 * second case a background worker writes the rest; ViewerStartup keeps it in pages_ and registers
 * it globally and with the TempRegistry, and the destructor undoes that. Messages go through
 * MessageService with the book's title as caption.
 */
#include "bookviewer/runtime/startup.h"

#include <unistd.h>

#include <filesystem>

#include "bookviewer/runtime/generated_pages.h"
#include "bookviewer/script/language.h"
#include "platform/message_service.h"
#include "platform/program_service.h"

namespace bv::viewer {

using vm::platform::Answer;
using vm::platform::Buttons;
using vm::platform::Icon;
using vm::platform::Message;
using vm::platform::MessageService;

namespace {

// Lower-cases ASCII letters only; other bytes are unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Reads the /proc/self/exe link and returns "" on failure, which leaves programPath empty.
std::string SelfPath() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

}  // namespace

// Compares each lower-cased FileName with kPreferredHomeName and kFallbackHomeName. Every
// preferred match overwrites the choice, so the last one wins, while only the first fallback match
// is taken before any preferred one. Example: [fallback, other, preferred] gives 2, and [fallback,
// fallback] gives 0. The result is -1 when neither name occurs.
int ChooseHomePage(const std::vector<PageEntry>& pages) {
    int home = -1;
    bool preferred = false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string name = Lower(pages[i].FileName);
        if (name == kPreferredHomeName) {
            home = static_cast<int>(i);
            preferred = true;
        } else if (name == kFallbackHomeName && home < 0 && !preferred) {
            home = static_cast<int>(i);
        }
    }
    return home;
}

PreparedPages PreparePages(BookArchive& archive, ProjectContext& book, ExtractionFolder& folder,
                           TempRegistry& registry, const std::string& resourceBase,
                           const std::function<bool(const std::string&)>& expandFile,
                           std::unique_ptr<PageWriter>* background) {
    PreparedPages result;
    const std::string base = folder.Path();
    // Cleared first, so an early return leaves no home from an earlier preparation.
    book.HomePagePath.clear();
    book.HomePageName.clear();
    // Without an extraction folder nothing is written: every page is reported as failed and no
    // start page is made.
    if (base.empty()) {
        for (const PageEntry& p : book.Pages)
            result.failed.push_back(p.FileName);
        return result;
    }
    auto writer = std::make_unique<PageWriter>(archive, book, base, registry);
    PageWriter& w = *writer;
    // Pages marked for expansion are expanded here, on this thread, as soon
    // as they are written.
    auto write = [&](std::size_t i) {
        // Writing is idempotent, and expandFile runs only after a successful first write of a page
        // marked ExpandVariables, and only when a callback is given.
        if (w.IsWritten(i)) return true;
        const bool ok = w.WriteNow(i);
        if (ok && book.Pages[i].ExpandVariables != 0 && expandFile)
            expandFile(base + SafeRelativeName(book.Pages[i].FileName));
        return ok;
    };
    if (background == nullptr) {
        for (std::size_t i = 0; i < book.Pages.size(); ++i)
            write(i);
    } else {
        // What the first page needs before it is shown: the pages marked for
        // expansion (the script library runs on this thread), the plug-ins
        // (loaded next) and the book's own decoration images; the home page
        // and the files it loads follow below. The rest is written by the
        // worker while the window comes up.
        const std::string deco = std::string(kDefaultResourceFolder) + kDecorationFile;
        const std::string badge = std::string(kDefaultResourceFolder) + kBadgeFile;
        for (std::size_t i = 0; i < book.Pages.size(); ++i) {
            const std::string name = SafeRelativeName(book.Pages[i].FileName);
            // A plug-in is a top-level name (no '/') that is longer than kPluginSuffix and ends
            // with it.
            const bool plugin = name.find('/') == std::string::npos &&
                                name.size() > bv::script::lang::kPluginSuffix.size() &&
                                name.compare(name.size() - bv::script::lang::kPluginSuffix.size(),
                                             std::string::npos,
                                             bv::script::lang::kPluginSuffix) == 0;
            const bool decoration =
                resourceBase == kDefaultResourceFolder && (name == deco || name == badge);
            if (book.Pages[i].ExpandVariables != 0 || plugin || decoration) write(i);
        }
    }
    // The home page is chosen among the pages that could be written.
    std::vector<bool> failed(book.Pages.size(), false);
    int home = -1;
    // Each pass rebuilds the candidates without the pages that failed. In background mode an
    // unwritten page is still a candidate; otherwise only written pages are. When the chosen page
    // cannot be written it is marked failed and the next choice is tried, so a broken preferred
    // page falls back to the fallback page. The loop ends because each pass either breaks or marks
    // one more page.
    for (;;) {
        std::vector<PageEntry> present;
        std::vector<std::size_t> map;
        for (std::size_t i = 0; i < book.Pages.size(); ++i)
            if (!failed[i] && (background != nullptr || w.IsWritten(i))) {
                present.push_back(book.Pages[i]);
                map.push_back(i);
            }
        const int choice = ChooseHomePage(present);
        if (choice < 0) break;
        const std::size_t index = map[static_cast<std::size_t>(choice)];
        if (write(index)) {
            home = static_cast<int>(index);
            break;
        }
        failed[index] = true;
    }
    std::string homeName;
    if (home >= 0) {
        homeName = SafeRelativeName(book.Pages[static_cast<std::size_t>(home)].FileName);
        w.WaitForFile(base + homeName);  // and what it loads (written here, before the worker)
    }

    // The viewer's own decoration images, then the start page around the home file.
    if (resourceBase == kDefaultResourceFolder) {
        // A book may bring its own images under the same names; those stay.
        const std::string deco =
            folder.PathForFile(std::string(kDefaultResourceFolder) + kDecorationFile);
        const std::string badge =
            folder.PathForFile(std::string(kDefaultResourceFolder) + kBadgeFile);
        // Each image is written only when no file exists at its path, and skipped when PathForFile
        // returns "".
        if (!deco.empty() && ::access(deco.c_str(), F_OK) != 0)
            WriteGeneratedFile(deco, DecorationSvg(book.Settings), registry);
        if (!badge.empty() && ::access(badge.c_str(), F_OK) != 0)
            WriteGeneratedFile(badge, BadgeSvg(book.Settings), registry);
    }
    const std::string start = base + kStartPageName;
    // The start page is written even without a home page, with an empty homeName. HomePagePath
    // names this start page, not the home file.
    WriteGeneratedFile(start, StartPage(book.Settings, homeName, resourceBase), registry);
    book.HomePagePath = start;
    book.HomePageName = homeName;
    // The lists are taken before the worker starts, so in background mode they hold only the pages
    // written so far.
    result.written = w.Written();
    result.failed = w.Failed();
    // The worker starts only after all writes on this thread are done, and ownership then passes
    // to the caller.
    if (background != nullptr) {
        w.Start();
        *background = std::move(writer);
    }
    return result;
}

ViewerStartup::ViewerStartup(BookArchive& archive, ProjectContext& book, TempRegistry& registry,
                             vm::platform::Services& services, StartupOptions options)
    : archive_(archive),
      book_(book),
      registry_(registry),
      services_(services),
      options_(std::move(options)) {
    // Empty options are filled with defaults: the XDG settings file and the path of the running
    // executable.
    if (options_.settingsPath.empty()) options_.settingsPath = ViewerSettingsPath();
    if (options_.programPath.empty()) options_.programPath = SelfPath();
    // The folder gets an empty name here; InitInstance sets the book and instance names once they
    // are known.
    folder_ = std::make_unique<ExtractionFolder>(std::string(), registry_, options_.temporaryArea);
    folder_->SetFallbackAllowed(true);
}

ViewerStartup::~ViewerStartup() {
    // The worker is stopped before its registrations are removed. The global writer is cleared
    // only when it still points to this one.
    if (pages_) {
        pages_->Stop();
        if (ThePageWriter() == pages_.get()) SetThePageWriter(nullptr);
        registry_.SetStopWriters(nullptr);
    }
}

void ViewerStartup::Info(const std::string& text, bool critical) {
    Message m;
    // The caption is the book's title, or "BookViewer" when the title is empty.
    m.caption = book_.Settings.Title.empty() ? std::string("BookViewer") : book_.Settings.Title;
    m.text = text;
    m.icon = critical ? Icon::Critical : Icon::Information;
    services_.Get<MessageService>().Show(m);
}

StartupResult ViewerStartup::InitInstance(StartupUi& ui) {
    // 1. Trailer and splash image.
    const bool opened =
        options_.bookPath.empty() ? archive_.OpenSelf() : archive_.Open(options_.bookPath);
    ArchiveTrailer trailer;
    std::string splash;
    const std::string area = folder_->UserArea();
    // The temporary folder is set on the archive before the trailer and the splash are read.
    if (!area.empty()) archive_.SetTempFolder(area);
    if (!opened || !archive_.ReadTrailer(trailer)) {
        Info(std::string(kNoBookMessage) + "\n\n(" + archive_.LastError() + ")", false);
        return StartupResult::NoBook;
    }
    if (!archive_.ExtractSplash(trailer, splash)) {
        Info(std::string(kNoBookMessage) + "\n\n(" + archive_.LastError() + ")", false);
        return StartupResult::NoBook;
    }

    // 2. One viewer per book instance.
    const InstanceLock::Result locked =
        lock_.Acquire(trailer.InstanceName, options_.runtimeFolder, options_.activationMessage);
    if (locked == InstanceLock::Result::AlreadyRunning) {
        // The extracted splash is deleted whenever startup ends before the splash is handed to the
        // UI.
        if (!splash.empty()) ::unlink(splash.c_str());
        return StartupResult::SecondInstance;
    }
    if (locked == InstanceLock::Result::Failed) {
        // Never without the lock: a second copy would share and delete this one's pages.
        if (!splash.empty()) ::unlink(splash.c_str());
        Info(std::string(kNoLockMessage) + "\n\n(" + lock_.Error() + ")", true);
        return StartupResult::Failed;
    }

    // 3. The splash is shown with the frame.
    ui.SetSplash(splash);

    // 5. Load the book; a book that cannot be loaded ends the program at once.
    if (!archive_.LoadBook(book_)) {
        Info(std::string(LoadFailureMessage(archive_.LastLoadFailure())) + "\n\n(" +
                 archive_.LastError() + ")",
             true);
        // A load failure is reported as critical, and then the program is ended with exit code 0.
        services_.Get<vm::platform::ProgramService>().EndProgram(0);
    }
    folder_->SetBookName(book_.Settings.BookName);
    folder_->SetInstanceName(trailer.InstanceName);
    folder_->SetInstanceLockPath(lock_.LockPath());
    // Path() is checked only after the names and the lock path are set.
    if (folder_->Path().empty()) {
        Info(std::string(kNoFolderMessage) + "\n\n(" + folder_->Error() + ")", true);
        return StartupResult::Failed;
    }
    if (!folder_->Notice().empty()) Info(folder_->Notice(), false);
    // The resource folder comes from the user's choice in the settings file combined with the
    // book's ResourceSuffix.
    resourceBase_ = bv::viewer::ResourceBase(ResourceChoice(options_.settingsPath),
                                             book_.Settings.ResourceSuffix);
    prepared_ = PreparePages(archive_, book_, *folder_, registry_, resourceBase_,
                             options_.expandFile,
                             options_.writeInBackground ? &pages_ : nullptr);
    if (pages_) {
        SetThePageWriter(pages_.get());
        PageWriter* pages = pages_.get();
        // The stop callback captures the raw pointer; the destructor removes it before pages_ is
        // destroyed.
        registry_.SetStopWriters([pages] { pages->Stop(); });
    }

    // 6. The application name; 7. plug-ins; 8. frame and view.
    ui.SetAppName(book_.Settings.Title);
    ui.LoadPlugins();
    // A frame that cannot be made ends startup as Failed, before the shortcut offer and before the
    // window is shown.
    if (!ui.CreateFrameAndView()) return StartupResult::Failed;

    // 9. Shortcut offer; 10. size and show.
    OfferShortcut();
    ui.SizeAndShow();
    return StartupResult::Running;
}

// Offers the shortcut only for ShortcutOffer -2 or -1, and only once per BookName. A No answer and
// a successful save are both remembered, and the result of RememberShortcutAsked is not checked.
void ViewerStartup::OfferShortcut() {
    const ShortcutPlace place = PlaceForOffer(book_.Settings.ShortcutOffer);
    if (place == ShortcutPlace::None) return;
    const std::string& bookName = book_.Settings.BookName;
    if (ShortcutAlreadyAsked(options_.settingsPath, bookName)) return;
    Message m;
    m.caption = book_.Settings.Title.empty() ? std::string("BookViewer") : book_.Settings.Title;
    m.text = ShortcutQuestion(book_.Settings.Title, place);
    m.buttons = Buttons::YesNo;
    m.icon = Icon::Question;
    const Answer a = services_.Get<MessageService>().Show(m);
    if (a == Answer::Yes) {
        const std::string err = SaveShortcut(place, book_.Settings.Title, options_.programPath);
        if (!err.empty()) return;  // asked again at the next start
    }
    RememberShortcutAsked(options_.settingsPath, bookName);
}

}  // namespace bv::viewer
