// The desktop program: creates the platform services, the window models and
// their views, and starts with the splash window.

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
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
#include "shell/views/main_view.h"
#include "shell/views/splash_view.h"
#include "shell/views/text_sync.h"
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

class VerbamillApp : public wxApp {
  public:
    bool OnInit() override;
    int OnExit() override;

  private:
    void SyncAll();
    void Report(const char* step);
    void Quit();
    void Walk();
    void Screenshot(const std::string& suffix);

    vm::shell::CommandLine options_;
    std::unique_ptr<vm::platform::wx::WxServices> wx_;
    std::unique_ptr<vm::synonyms::CurlPageFetchService> pages_;
    std::unique_ptr<frmMain> main_;
    std::unique_ptr<vm::synonyms::frmSuggestions> suggestions_;
    std::unique_ptr<frmSplash> splash_;
    std::unique_ptr<vm::engine::VariantBatch> batch_;  // the exports' batch watch
    vm::shell::views::MainView* mainView_ = nullptr;
    vm::shell::views::SplashView* splashView_ = nullptr;
#ifdef VM_HAVE_SYNONYM_VIEWS
    std::unique_ptr<vm::synonyms::views::SynonymViews> synonymViews_;
#endif
    bool quitting_ = false;
    bool reportedMain_ = false;
};

bool VerbamillApp::OnInit() {
    wxInitAllImageHandlers();
    std::vector<std::string> args;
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
    if (options_.quitAfter.empty())
        if (const char* q = std::getenv("VERBAMILL_QUIT_AFTER"); q && *q) options_.quitAfter = q;

    const std::string appDir = vm::appdir::Resolve(options_.appDir, &error);
    if (appDir.empty()) {
        std::fprintf(stderr, "verbamill: %s\n", error.c_str());
        return false;
    }
    vm::shell::ArticleText article;
    if (!options_.article.empty()) {
        try {
            if (!std::filesystem::is_regular_file(options_.article))
                throw vm::engine::FileError("no such file");
            article = vm::shell::ParseArticleFile(vm::engine::ReadTextFile(options_.article));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "verbamill: cannot read the article '%s': %s\n",
                         options_.article.c_str(), e.what());
            return false;
        }
    }

    wx_ = std::make_unique<vm::platform::wx::WxServices>();
    pages_ = std::make_unique<vm::synonyms::CurlPageFetchService>();
    wx_->services.Provide<vm::platform::PageFetchService>(*pages_);

    main_ = std::make_unique<frmMain>(appDir, wx_->services);
    suggestions_ = std::make_unique<vm::synonyms::frmSuggestions>(
        main_->engine, wx_->services, *main_, vm::synonyms::ReadThesaurusSettings(appDir));
    main_->AttachSuggestions(suggestions_.get());

    mainView_ = new vm::shell::views::MainView(*main_, [this] { SyncAll(); });
    SetTopWindow(mainView_);
#ifdef VM_HAVE_SYNONYM_VIEWS
    synonymViews_ = vm::synonyms::views::CreateSynonymViews(*suggestions_, mainView_);
#endif

    // The capture window, modal over the main window.
    main_->outputs.openCapture = [this] {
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
    auto link = [this] {
        return vm::exporter::MainWindowLink{main_->txtTitle, main_->txtArticle, main_->lstArticles,
                                            vm::exporter::BatchGenerator(*batch_)};
    };
    auto hooks = [this] {
        vm::exporter::BatchHooks h;
        h.begin = [this](bool skip) {
            vm::engine::Engine& e = main_->engine;
            vm::engine::BigCount possible = UINT64_MAX;
            try {
                possible = vm::engine::ArticleCombinations(e);
            } catch (const std::exception&) {
                // Unknown: retries stay bounded by the try count alone.
            }
            batch_->Begin(skip, main_->txtTitle.text, main_->txtArticle.text,
                          vm::engine::RecordText(vm::engine::ArticleTitleText(e),
                                                 vm::engine::ArticleContentsText(e)),
                          possible);
        };
        h.report = [this] { return batch_->Finish().Text(); };
        return h;
    };
    main_->outputs.openSqlExport = [this, link, hooks] {
        auto l = link();
        vm::exporter::frmSql window(wx_->services, l);
        window.batch = hooks();
        vm::exporter::views::ShowSqlWindow(mainView_, window);
        SyncAll();
    };
    main_->outputs.openRssExport = [this, link, hooks] {
        auto l = link();
        vm::exporter::frmSaveXml window(wx_->services, l);
        window.batch = hooks();
        vm::exporter::views::ShowSaveXmlWindow(mainView_, window);
        SyncAll();
    };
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
        SyncAll();
    };
#endif

    wx_->program.AddHook([this] { SyncAll(); });

    splash_ = std::make_unique<frmSplash>(*main_, wx_->services);
    splashView_ = new vm::shell::views::SplashView(*splash_);
    splash_->Form_Load();
    if (!options_.article.empty()) {
        main_->txtTitle.text = article.title;
        main_->txtArticle.text = article.contents;
    }
    SyncAll();
    if (options_.quitAfter == "splash") {
        Report("splash");
        CallAfter([this] { Quit(); });
    }
    return true;
}

void VerbamillApp::SyncAll() {
    if (quitting_) return;
    if (splashView_) {
        splashView_->Sync();
        if (splash_->closed) splashView_ = nullptr;  // the view destroys itself
    }
    if (mainView_) mainView_->Sync();
#ifdef VM_HAVE_SYNONYM_VIEWS
    if (synonymViews_) synonymViews_->Sync();
#endif
    if (main_ && main_->visible && !reportedMain_ &&
        (options_.quitAfter == "main" || options_.quitAfter == "verify")) {
        reportedMain_ = true;
        // Give the shown window a moment to map and paint, then go on.
        CallAfter([this] {
            wxTheApp->Yield(true);
            Report("main");
            if (options_.quitAfter == "verify") Walk();
            Quit();
        });
    }
}

// VERBAMILL_SCREENSHOT=FILE.png saves the main window as it is at the
// reported step; the walk adds FILE-verify.png and FILE-config.png.
void VerbamillApp::Screenshot(const std::string& suffix) {
    const char* shot = std::getenv("VERBAMILL_SCREENSHOT");
    if (!shot || !*shot || !mainView_ || !mainView_->IsShown()) return;
    std::string path = shot;
    if (!suffix.empty()) {
        const auto dot = path.rfind('.');
        path = dot == std::string::npos ? path + suffix
                                        : path.substr(0, dot) + suffix + path.substr(dot);
    }
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    mainView_->Update();
    wxClientDC dc(mainView_);
    const wxSize size = mainView_->GetClientSize();
    wxBitmap bmp(size);
    wxMemoryDC mem(bmp);
    mem.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    mem.SelectObject(wxNullBitmap);
    bmp.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
}

void VerbamillApp::Report(const char* step) {
    Screenshot("");
    std::printf("verbamill: step %s\n", step);
    std::printf("main window: loaded=%d visible=%d caption=\"%s\" next=\"%s\" iPage=%d\n",
                main_->loaded ? 1 : 0, main_->visible ? 1 : 0, main_->caption.c_str(),
                main_->cmdNext.caption.c_str(), main_->iPage);
    std::printf("splash: visible=%d closed=%d support=\"%s\"\n", splash_->visible ? 1 : 0,
                splash_->closed ? 1 : 0, splash_->lblSupport.caption.c_str());
    std::printf("banner: %s\n", main_->WebBrowser1.locationURL.c_str());
    std::printf("article title: \"%s\"\n", main_->txtTitle.text.c_str());
    std::printf("level: %s, minimum: %s\n", main_->config.cmbCustomizationLevel.Text().c_str(),
                main_->config.cmbIgnoreWords.Text().c_str());
    std::fflush(stdout);
}

// The self-test walk of --quit-after verify: Next, Ok, ReGenerate and Go
// Back, pressed through the main window's buttons, reporting what the
// widgets show after each step.
void VerbamillApp::Walk() {
    auto& view = *mainView_;
    auto state = [&](const char* step) {
        std::printf(
            "%s: main visible=%d verify shown=%d next=\"%s\" outputs=%d "
            "suggestions visible=%d rows=%d/%d\n",
            step, mainView_->IsShown() ? 1 : 0, view.VerifyPageShown() ? 1 : 0,
            main_->cmdNext.caption.c_str(), main_->cmdSave.enabled ? 1 : 0,
            suggestions_->visible ? 1 : 0, suggestions_->lstSuggestions[0].Count(),
            suggestions_->lstSuggestions[1].Count());
    };
    // No confirm windows during the walk: thesaurus results are taken as they are.
    suggestions_->chkDontPrompt.value = true;
    std::printf("press Next: %d\n", view.PressButton("cmdNext") ? 1 : 0);
    state("after Next");
    suggestions_->cmdOk_Click();
    SyncAll();
    state("after Ok");
    const std::string first = view.WidgetText("txtVerifyContents");
    std::printf("press ReGenerate: %d\n", view.PressButton("cmdVerifyTryAgain") ? 1 : 0);
    state("after ReGenerate");
    std::printf("verify title widget=\"%s\" model=\"%s\"\n",
                view.WidgetText("txtVerifyTitle").c_str(), main_->txtVerifyTitle.text.c_str());
    std::printf("verify contents shown as the model holds them: %d\n",
                view.WidgetText("txtVerifyContents") ==
                        vm::shell::views::ToLf(main_->txtVerifyContents.text)
                    ? 1
                    : 0);
    std::printf("first variant contents: \"%s\"\n", first.c_str());
    Screenshot("-verify");
    std::printf("press Go Back: %d\n", view.PressButton("cmdNext") ? 1 : 0);
    state("after Go Back");
    std::printf("press Configuration: %d\n", view.PressButton("cmdConfig") ? 1 : 0);
    Screenshot("-config");
    std::printf("press Enter Article: %d\n", view.PressButton("cmdArticle") ? 1 : 0);
    std::fflush(stdout);
}

void VerbamillApp::Quit() {
    quitting_ = true;
    if (splashView_) {
        splashView_->Destroy();
        splashView_ = nullptr;
    }
    if (mainView_) {
        mainView_->Destroy();  // its children (the suggestions frame, wait window) go with it
        mainView_ = nullptr;
    }
    ExitMainLoop();
}

int VerbamillApp::OnExit() {
#ifdef VM_HAVE_SYNONYM_VIEWS
    synonymViews_.reset();
#endif
    return wxApp::OnExit();
}

}  // namespace

wxIMPLEMENT_APP(VerbamillApp);
