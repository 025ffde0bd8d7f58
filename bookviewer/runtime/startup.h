#pragma once
// The viewer's start-up (InitInstance) and the preparation of the pages:
// trailer and splash image, the single-instance lock, loading the book,
// writing every page into the extraction folder with the home-page choice,
// the application name, plug-ins, frame and view, the shortcut offer, and
// size and show. The toolkit parts are reached through StartupUi, so the
// whole sequence runs headless in tests.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/extraction.h"
#include "bookviewer/runtime/instance_lock.h"
#include "bookviewer/runtime/archive/project_context.h"
#include "bookviewer/runtime/shortcut.h"
#include "bookviewer/runtime/temp_registry.h"
#include "platform/services.h"

namespace bv::viewer {

// The page that becomes the home page whatever else the book holds (lower-cased name).
inline constexpr const char* kPreferredHomeName = "index.html";
// The page that becomes the home page when the preferred one is missing.
inline constexpr const char* kFallbackHomeName = "index.htm";

// Shown when the executable carries no readable book (followed by the reason).
inline constexpr const char* kNoBookMessage =
    "This copy of BookViewer holds no book.\n\n"
    "A book is made by appending one to the viewer with bookpack.";
// Shown when the single-instance lock cannot be taken (followed by the reason):
// the viewer does not run without it.
inline constexpr const char* kNoLockMessage =
    "BookViewer cannot make sure that this book is open only once, so it does not start.\n\n"
    "Set XDG_RUNTIME_DIR to a private folder of yours, or remove the folder named below.";
// Shown when the extraction folder cannot be made (followed by the reason).
inline constexpr const char* kNoFolderMessage =
    "BookViewer cannot make its private folder for the pages.";

// The index of the home page among pages: the last page named like the
// preferred name, else the first named like the fallback name, else -1.
int ChooseHomePage(const std::vector<PageEntry>& pages);

// What PreparePages did.
struct PreparedPages {
    int written = 0;                  // pages written
    std::vector<std::string> failed;  // file names of the pages that could not be written
};

// Writes the pages of the book into the folder (recording files and
// folders), expands the pages marked for it with expandFile, chooses the home
// page, and writes the viewer's decoration files and the generated start page,
// whose path becomes the book's HomePagePath. Without background every page
// is written here, in table order. With it only what the first page needs is
// written here (the home page and the files it loads, the pages marked for
// expansion, the plug-ins, the book's decoration images); a PageWriter left
// in *background writes the rest on its worker thread, and the result counts
// only the pages written here.
PreparedPages PreparePages(BookArchive& archive, ProjectContext& book, ExtractionFolder& folder,
                           TempRegistry& registry, const std::string& resourceBase,
                           const std::function<bool(const std::string&)>& expandFile,
                           std::unique_ptr<PageWriter>* background = nullptr);

// What the program does for steps that need the toolkit or the script library.
class StartupUi {
  public:
    virtual ~StartupUi() = default;
    // The splash image was extracted (path "" when the book has none).
    virtual void SetSplash(const std::string& path) = 0;
    // Uses the book's Title as the application name.
    virtual void SetAppName(const std::string& title) = 0;
    // Loads the plug-ins found among the written pages.
    virtual void LoadPlugins() = 0;
    // Creates the main frame and the browser view (its first update goes home).
    virtual bool CreateFrameAndView() = 0;
    // Sizes the frame by the book's settings, shows and updates it.
    virtual void SizeAndShow() = 0;
};

// Options of a start (tests point them at their own files and folders).
struct StartupOptions {
    std::string bookPath;       // open this file instead of the running executable ("" = self)
    std::string programPath;    // the executable a shortcut starts ("" = /proc/self/exe)
    std::string temporaryArea;  // "" = TemporaryArea()
    std::string runtimeFolder;  // lock folder, "" = RuntimeFolder()
    std::string settingsPath;   // "" = ViewerSettingsPath()
    // Carried to the running viewer when this start finds the book open
    // (a formatted OpenRequest; "" only brings it forward).
    std::string activationMessage;
    // Expands a written page's variables (the script library); may be empty.
    std::function<bool(const std::string&)> expandFile;
    // Shows the first page before the rest is written: the pages it does not
    // need are written on a worker thread (see PreparePages); the writer is
    // ThePageWriter() while this start-up lives.
    bool writeInBackground = false;
};

// How InitInstance ended.
enum class StartupResult {
    Running,         // the window is up
    NoBook,          // trailer or splash failed: message shown, process ends
    SecondInstance,  // the first viewer was activated; this one ends quietly
    Failed,          // another failure: message shown, process ends
};

// The viewer's start-up sequence and the objects it creates.
class ViewerStartup {
  public:
    // A start-up over the given book, registry and services (MessageService, ProgramService).
    ViewerStartup(BookArchive& archive, ProjectContext& book, TempRegistry& registry,
                  vm::platform::Services& services, StartupOptions options);
    // Stops the background page writer.
    ~ViewerStartup();
    ViewerStartup(const ViewerStartup&) = delete;
    ViewerStartup& operator=(const ViewerStartup&) = delete;

    // Runs the start-up in order. A book that cannot be loaded ends the
    // process through ProgramService::EndProgram(0) after its message.
    StartupResult InitInstance(StartupUi& ui);

    // The extraction folder (valid after InitInstance).
    ExtractionFolder& Folder() { return *folder_; }
    // The single-instance lock (held while the viewer runs).
    InstanceLock& Lock() { return lock_; }
    // The resource base of the generated pages.
    const std::string& ResourceBase() const { return resourceBase_; }
    // The pages written at start (with writeInBackground: before the window).
    const PreparedPages& Prepared() const { return prepared_; }
    // The background page writer (nullptr without writeInBackground).
    PageWriter* Pages() { return pages_.get(); }
    // The shortcut offer (step 9), also used on its own by tests.
    void OfferShortcut();
    // The settings file in use.
    const std::string& SettingsPath() const { return options_.settingsPath; }

  private:
    void Info(const std::string& text, bool critical);

    BookArchive& archive_;
    ProjectContext& book_;
    TempRegistry& registry_;
    vm::platform::Services& services_;
    StartupOptions options_;
    std::unique_ptr<ExtractionFolder> folder_;
    InstanceLock lock_;
    std::string resourceBase_;
    PreparedPages prepared_;
    std::unique_ptr<PageWriter> pages_;  // declared last: stops before the folder's lock goes
};

}  // namespace bv::viewer
