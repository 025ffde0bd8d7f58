// The desktop program: creates the platform services, the window models and
// their views, and starts with the splash window.

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/appdir.h"
#include "engine/text_file.h"
#include "platform/page_fetch_service.h"
#include "platform/wx/wx_services.h"
#include "shell/command_line.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/settings_file.h"
#include "shell/views/main_view.h"
#include "shell/views/splash_view.h"
#include "sources/frm_open_url.h"
#ifdef VM_HAVE_EXPORT_VIEWS
#include "engine/spintax_article.h"
#include "engine/uniqueness.h"
#include "export/batch_variants.h"
#include "export/engine_variants.h"
#include "export/frm_save_xml.h"
#include "export/frm_spintax.h"
#include "export/frm_sql.h"
#include "export/views/export_views.h"
#include "export/views/spintax_view.h"
#include "site/frm_save_pages.h"
#include "site/views/site_views.h"
#endif
#include "sources/views/open_url_view.h"
#include "synonyms/curl_page_fetch.h"
#include "synonyms/frm_suggestions.h"
#include "synonyms/thesaurus.h"
#ifdef VM_HAVE_SYNONYM_VIEWS
#include "synonyms/views/synonym_views.h"
#endif

namespace {

using vm::shell::frmMain;
using vm::shell::frmSplash;

// The wx application object. OnInit checks the command line, then builds the services, models and
// views in the order their constructors need them. SyncAll copies model state into every view that
// is still alive.
class VerbamillApp : public wxApp {
  public:
    bool OnInit() override;
    int OnExit() override;

  private:
    void SyncAll();

    // Filled only by a successful ParseCommandLine in OnInit.
    vm::shell::CommandLine options_;
    // The service objects are declared before the models that are given them, so as members they
    // are destroyed after those models.
    std::unique_ptr<vm::platform::wx::WxServices> wx_;
    std::unique_ptr<vm::synonyms::CurlPageFetchService> pages_;
    std::unique_ptr<frmMain> main_;
    std::unique_ptr<vm::synonyms::frmSuggestions> suggestions_;
    std::unique_ptr<frmSplash> splash_;
    std::unique_ptr<vm::engine::VariantBatch> batch_;  // the exports' batch watch
    // Plain pointers because the windows are wx windows, which are destroyed through wx and not
    // through these members; splashView_ is cleared once the splash model reports it closed.
    vm::shell::views::MainView* mainView_ = nullptr;
    vm::shell::views::SplashView* splashView_ = nullptr;
#ifdef VM_HAVE_SYNONYM_VIEWS
    std::unique_ptr<vm::synonyms::views::SynonymViews> synonymViews_;
#endif
    // While true, SyncAll returns at once without touching any view.
    bool quitting_ = false;
};

// When OnInit returns false, wx exits without entering the main loop; each early return writes its
// reason to stderr, or the usage text to stdout, first.
bool VerbamillApp::OnInit() {
    wxInitAllImageHandlers();
    std::vector<std::string> args;
    // Starts at 1 to skip the program name; utf8_str turns each wxString into UTF-8 bytes for the
    // parser.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i].utf8_str());
    std::string error;
    if (!vm::shell::ParseCommandLine(args, &options_, &error)) {
        std::fprintf(stderr, "verbamill: %s\n", error.c_str());
        return false;
    }
    if (options_.help) {
        std::fputs(vm::shell::Usage().c_str(), stdout);
        return false;
    }
    // Resolve signals failure with an empty folder and sets error.
    const std::string appDir = vm::appdir::Resolve(options_.appDir, &error);
    if (appDir.empty()) {
        std::fprintf(stderr, "verbamill: %s\n", error.c_str());
        return false;
    }
    vm::shell::ArticleText article;
    // The article is read before any window exists, so a missing or unreadable file ends the
    // program with a message instead of opening an empty main window.
    if (!options_.article.empty()) {
        try {
            // Turns a missing path or a directory into a FileError, so the single handler below
            // reports every failure the same way.
            if (!std::filesystem::is_regular_file(options_.article))
                throw vm::engine::FileError("no such file");
            article = vm::shell::ParseArticleFile(vm::engine::ReadTextFile(options_.article));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "verbamill: cannot read the article '%s': %s\n",
                         options_.article.c_str(), e.what());
            return false;
        }
    }

    // The curl page fetcher is added to the registry before any model is built, so models that
    // look it up at construction already find it.
    wx_ = std::make_unique<vm::platform::wx::WxServices>();
    pages_ = std::make_unique<vm::synonyms::CurlPageFetchService>();
    wx_->services.Provide<vm::platform::PageFetchService>(*pages_);

    // The main model comes first: the suggestions model takes its engine and the model itself, and
    // is then attached back to it.
    main_ = std::make_unique<frmMain>(appDir, wx_->services);
    suggestions_ = std::make_unique<vm::synonyms::frmSuggestions>(
        main_->engine, wx_->services, *main_, vm::synonyms::ReadThesaurusSettings(appDir));
    main_->AttachSuggestions(suggestions_.get());

    // Every view gets SyncAll as its callback, so a change made through one view reaches all of
    // them.
    mainView_ = new vm::shell::views::MainView(*main_, [this] { SyncAll(); });
    SetTopWindow(mainView_);
#ifdef VM_HAVE_SYNONYM_VIEWS
    synonymViews_ =
        vm::synonyms::views::CreateSynonymViews(*suggestions_, mainView_, [this] { SyncAll(); });
#endif

    // The capture window, modal over the main window.
    main_->outputs.openCapture = [this] {
        // The capture model lives only for this call; the dialog edits the main window's title and
        // article boxes through it, and is destroyed explicitly after its modal run.
        vm::sources::frmOpenURL capture(wx_->services, main_->txtTitle, main_->txtArticle);
        auto* dialog = new vm::sources::views::OpenUrlView(mainView_, capture);
        dialog->Run();
        dialog->Destroy();
    };
    // The three export commands open their windows modally over the main
    // window; each works on the current variant, the article list and the engine.
#ifdef VM_HAVE_EXPORT_VIEWS
    // Every export's variants pass through one batch, which gives the closing
    // uniqueness line and, when the window asks, regenerates repeats.
    batch_ = std::make_unique<vm::engine::VariantBatch>(
        [this] { return main_->engine.GenerateTitle(); },
        [this] { return main_->engine.GenerateContents(); });
    // Builds a fresh link on each command, so every export sees the current title, article and
    // list and shares the single batch.
    auto link = [this] {
        return vm::exporter::MainWindowLink{main_->txtTitle, main_->txtArticle, main_->lstArticles,
                                            vm::exporter::BatchGenerator(*batch_)};
    };
    auto hooks = [this] {
        vm::exporter::BatchHooks h;
        // The flag is passed unchanged to VariantBatch::Begin.
        h.begin = [this](bool skip) {
            vm::engine::Engine& e = main_->engine;
            // Used as the combination count when ArticleCombinations throws.
            vm::engine::BigCount possible = UINT64_MAX;
            try {
                possible = vm::engine::ArticleCombinations(e);
            } catch (const std::exception&) {
                // Unknown: retries stay bounded by the try count alone.
            }
            // Begin receives the current title and article text, the article's record text and the
            // combination count.
            batch_->Begin(skip, main_->txtTitle.text, main_->txtArticle.text,
                          vm::engine::RecordText(vm::engine::ArticleTitleText(e),
                                                 vm::engine::ArticleContentsText(e)),
                          possible);
        };
        // Finish ends the batch; its text is the closing uniqueness line.
        h.report = [this] { return batch_->Finish().Text(); };
        return h;
    };
    // Each export command follows the same pattern: the window model is on the stack, the batch
    // hooks are attached, the window runs modally, and SyncAll then shows whatever it changed in
    // the main window.
    main_->outputs.openSqlExport = [this, link, hooks] {
        auto l = link();
        vm::exporter::frmSql window(wx_->services, l);
        window.batch = hooks();
        vm::exporter::views::ShowSqlWindow(mainView_, window);
        SyncAll();
    };
    main_->outputs.openRssExport = [this, link, hooks, appDir] {
        auto l = link();
        vm::exporter::frmSaveXml window(wx_->services, l);
        window.batch = hooks();
        // Only the XML export is given the settings file path.
        window.settingsFile = vm::shell::SettingsFilePath(appDir);
        vm::exporter::views::ShowSaveXmlWindow(mainView_, window);
        SyncAll();
    };
    // The spintax export does not use the batch; it is given a function that builds the spintax
    // from the engine when asked.
    main_->outputs.openSpintaxExport = [this] {
        vm::exporter::frmSpintax window(
            wx_->services, [this] { return vm::engine::ArticleSpintax(main_->engine); });
        vm::exporter::views::ShowSpintaxWindow(mainView_, window);
        SyncAll();
    };
    main_->outputs.openSiteWindow = [this, link, hooks, appDir] {
        auto l = link();
        vm::site::frmSavePages window(appDir, wx_->services, l);
        window.batch = hooks();
        vm::site::views::ShowSavePagesWindow(mainView_, window);
        // The window closes as the build ends, so the verify page keeps the
        // build's uniqueness line where the user can still read it.
        if (!window.lblUniqueness.caption.empty())
            main_->lblUniqueness.caption = window.lblUniqueness.caption;
        SyncAll();
    };
#endif

    // Every ProcessPendingEvents call now runs SyncAll first, so long loops such as Command1_Click
    // refresh the views as they go.
    wx_->program.AddHook([this] { SyncAll(); });

    // Form_Load runs once the splash view exists, so that view can mirror its first state; the
    // command-line article goes into the main model's boxes afterwards, and the SyncAll below
    // pushes everything to the views.
    splash_ = std::make_unique<frmSplash>(*main_, wx_->services);
    splashView_ = new vm::shell::views::SplashView(*splash_);
    splash_->Form_Load();
    if (!options_.article.empty()) {
        main_->txtTitle.text = article.title;
        main_->txtArticle.text = article.contents;
    }
    SyncAll();
    return true;
}

// Refreshes the splash, main and synonym views in that order, skipping any that are gone.
void VerbamillApp::SyncAll() {
    if (quitting_) return;
    if (splashView_) {
        splashView_->Sync();
        // Dropped here because the view destroys itself once the model reports it closed; later
        // calls must not reach it.
        if (splash_->closed) splashView_ = nullptr;  // the view destroys itself
    }
    if (mainView_) mainView_->Sync();
#ifdef VM_HAVE_SYNONYM_VIEWS
    if (synonymViews_) synonymViews_->Sync();
#endif
}

// The synonym views are released here, when the main loop has ended, before the base class's exit
// work.
int VerbamillApp::OnExit() {
#ifdef VM_HAVE_SYNONYM_VIEWS
    synonymViews_.reset();
#endif
    return wxApp::OnExit();
}

}  // namespace

// Defines the program's entry point, which creates a VerbamillApp and runs it.
wxIMPLEMENT_APP(VerbamillApp);
