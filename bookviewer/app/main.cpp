// The bookviewer program: the application object that runs the start-up
// sequence, owns the book, the frame and the single-instance lock, and ends
// with nothing of its own left on disk.
//
// Command line: --page NAME opens the book at a page, --search "QUERY" at the
// results of a search (--best: in the best-matches order); when the book is
// already open, the running viewer is brought forward and goes there instead.
//
// Test option: with the environment variable BOOKVIEWER_AUTOQUIT=1 message
// boxes are written to standard error and answered with their default
// button, every loaded page and every message a page sends are logged to
// standard error, the steps listed in BOOKVIEWER_TEST_STEPS (";"-separated:
// "search:WORDS", "best:WORDS" (a search in the best-matches order),
// "index", "about", "home", "back", "go:ADDRESS", "follow:N"
// (the N-th result of the last search), "nexthit", "prevhit", "dark",
// "filter:TEXT" (typed into the index filter), "pause" (600 ms), "wait"
// (until another page loads)) run one per loaded page (the ones that load no page go on when the
// page answers), and the window closes after the last one (at the latest
// after 30 seconds). With BOOKVIEWER_TEST_SHOTS=FOLDER a PNG of the window is
// saved after each page.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "bookviewer/runtime/archive/archive.h"
#include "bookviewer/runtime/exit_signals.h"
#include "bookviewer/runtime/frame_model.h"
#include "bookviewer/runtime/generated_pages.h"
#include "bookviewer/runtime/reading.h"
#include "bookviewer/runtime/startup.h"
#include "bookviewer/runtime/temp_registry.h"
#include "bookviewer/runtime/viewer_browser_model.h"
#include "bookviewer/runtime/viewer_script_host.h"
#include "bookviewer/runtime/views/viewer_frame.h"
#include "bookviewer/runtime/views/web_session.h"
#include "bookviewer/script/expander.h"
#include "bookviewer/script/interpreter.h"
#include "bookviewer/script/language.h"
#include "bookviewer/script/plugin_host.h"
#include "platform/message_service.h"
#include "platform/program_service.h"
#include "platform/wx/wx_services.h"

namespace {

using namespace bv::viewer;

// The process exit status chosen by the application object (it is gone when wxEntry returns).
int g_exitCode = 0;

bool AutoQuit() {
    const char* v = std::getenv("BOOKVIEWER_AUTOQUIT");
    return v != nullptr && std::string(v) == "1";
}

// Message boxes on standard error, answered with their default button (the test option).
class StderrMessageService : public vm::platform::MessageService {
  public:
    vm::platform::Answer Show(const vm::platform::Message& m) override {
        std::fprintf(stderr, "bookviewer: message: %s\n", m.text.c_str());
        return vm::platform::DefaultAnswer(m);
    }
};

// Ends the process at once after removing what the viewer wrote so far.
class ViewerProgramService : public vm::platform::ProgramService {
  public:
    [[noreturn]] void EndProgram(int code) override {
        TheTempRegistry().CleanUp();
        if (beforeExit) beforeExit();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    void ProcessPendingEvents() override {
        if (wxTheApp != nullptr) wxTheApp->Yield(true);
    }
    std::function<void()> beforeExit;  // releases the instance lock
};

std::vector<std::string> SplitSteps(const char* text) {
    std::vector<std::string> steps;
    if (text == nullptr) return steps;
    std::string s = text, part;
    for (char c : s + ";") {
        if (c == ';') {
            if (!part.empty()) steps.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return steps;
}

class ViewerApp : public wxApp, public StartupUi {
  public:
    bool OnInit() override;
    int OnExit() override;
    int FilterEvent(wxEvent& e) override;

    // StartupUi
    void SetSplash(const std::string& path) override {
        splash_ = std::make_unique<SplashModel>(path);
    }
    void SetAppName(const std::string& title) override {
        SetAppDisplayName(wxString::FromUTF8(title.empty() ? "BookViewer" : title.c_str()));
    }
    void LoadPlugins() override { plugins_->LoadPlugins(startup_->Folder().Path()); }
    bool CreateFrameAndView() override;
    void SizeAndShow() override;

  private:
    void PageLoaded(const std::string& url, const std::string& title);
    void PageMessage(const std::string& message);
    void Screenshot();
    void NextStep();
    void SaveMemory();
    void EndOnSignal();

    vm::platform::wx::WxServices wx_;
    StderrMessageService stderrMessages_;
    ViewerProgramService program_;
    std::unique_ptr<ViewerStartup> startup_;
    std::unique_ptr<ViewerScriptHost> host_;
    std::unique_ptr<bv::script::PluginHost> plugins_;
    std::unique_ptr<bv::script::Interpreter> interpreter_;
    std::unique_ptr<SplashModel> splash_;
    std::unique_ptr<MainFrameModel> frameModel_;
    views::ViewerFrame* frame_ = nullptr;
    std::vector<std::string> steps_;
    std::size_t nextStep_ = 0;
    int shot_ = 0;
    wxTimer watchdog_;
    wxTimer shotTimer_;
    wxTimer pauseTimer_;
    wxTimer signalTimer_;  // looks for SIGTERM and SIGINT
    bool shotArmed_ = false;
    bool awaitMessage_ = false;        // a test step waits for the page to answer
    std::optional<OpenRequest> open_;  // --page or --search of this start
    BookMemory memory_;                // what the viewer remembered of the book
    bool memoryAllowed_ = true;        // the book lets the viewer remember it
    int& exitCode_ = g_exitCode;
};

bool ViewerApp::OnInit() {
    wxInitAllImageHandlers();
    SetAppName("bookviewer");
    SetAppDisplayName("BookViewer");
    for (int i = 1; i < argc; ++i) {
        const wxString a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf(
                "Usage: bookviewer [--page NAME | --search QUERY [--best]]\n\n"
                "Shows the book appended to this executable (see bookpack).\n"
                "  --page NAME     open the book at the page NAME (its file name or title)\n"
                "  --search QUERY  open the book at the results of a search for QUERY\n"
                "  --best          with --search: the results in the best-matches order\n"
                "When the book is open already, its window comes forward and goes there.\n"
                "Environment: BOOKVIEWER_AUTOQUIT=1 (test mode), BOOKVIEWER_TEST_STEPS, "
                "BOOKVIEWER_TEST_SHOTS.\n");
            exitCode_ = 0;
            return false;
        }
    }
    // SIGTERM and SIGINT end the viewer after its clean-up (see EndOnSignal).
    InstallExitSignals();
    if (AutoQuit()) wx_.services.Provide<vm::platform::MessageService>(stderrMessages_);
    wx_.services.Provide<vm::platform::ProgramService>(program_);
    program_.beforeExit = [this] { startup_.reset(); };

    // The command language: host, plug-ins and interpreter exist before the
    // window (pages are expanded and plug-ins loaded first).
    std::string commandLine;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(std::string(argv[i].utf8_str()));
        commandLine += (i > 1 ? " " : "") + args.back();
    }
    open_ = OpenRequestFromArguments(args);
    host_ = std::make_unique<ViewerScriptHost>(
        wx_.services, [this] { return startup_ ? startup_->Folder().Path() : std::string(); },
        [this] { return startup_ ? startup_->ResourceBase() : std::string(); }, commandLine);
    plugins_ = std::make_unique<bv::script::PluginHost>(*host_);
    interpreter_ =
        std::make_unique<bv::script::Interpreter>(bv::TheProjectContext(), *host_, plugins_.get());
    bv::SetMarkupConversion(bv::script::ToMarkup);
    TheTempRegistry().SetBeforeDelete([this] { plugins_->UnloadPlugins(); });
    StartupOptions options;
    if (open_) options.activationMessage = FormatOpenRequest(*open_);
    // The first page is shown while the rest of the book is written.
    options.writeInBackground = true;
    options.expandFile = [this](const std::string& path) {
        return interpreter_->Expander().ExpandFile(path);
    };
    startup_ = std::make_unique<ViewerStartup>(bv::SelfArchive(), bv::TheProjectContext(),
                                               TheTempRegistry(), wx_.services, options);
    switch (startup_->InitInstance(*this)) {
        case StartupResult::Running:
            break;
        case StartupResult::NoBook:
            std::fprintf(stderr, "bookviewer: %s\n", "this executable holds no book");
            TheTempRegistry().CleanUp();
            exitCode_ = 2;
            return false;
        case StartupResult::SecondInstance:
            TheTempRegistry().CleanUp();
            exitCode_ = 0;
            return false;
        case StartupResult::Failed:
            TheTempRegistry().CleanUp();
            exitCode_ = 1;
            return false;
    }
    shotTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (frame_ != nullptr && !shotArmed_) {
            // Repaint first, then take the picture a moment later.
            shotArmed_ = true;
            frame_->Refresh();
            frame_->SendSizeEvent();
            shotTimer_.StartOnce(700);
            return;
        }
        shotArmed_ = false;
        Screenshot();
        NextStep();
    });
    pauseTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { NextStep(); });
    signalTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndOnSignal(); });
    signalTimer_.Start(100);
    EndOnSignal();  // a signal that came during the start
    if (AutoQuit()) {
        steps_ = SplitSteps(std::getenv("BOOKVIEWER_TEST_STEPS"));
        watchdog_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            std::fprintf(stderr, "bookviewer: test time is up\n");
            exitCode_ = 3;
            if (frame_ != nullptr) frame_->Close(true);
        });
        watchdog_.StartOnce(30000);
    }
    return true;
}

bool ViewerApp::CreateFrameAndView() {
    bv::ProjectContext& book = bv::TheProjectContext();
    frameModel_ = std::make_unique<MainFrameModel>(
        book.Settings, !bv::booktext::ContentsPageName(book.Constants).empty());
    auto& services = wx_.services;
    ViewerStartup& start = *startup_;
    bv::script::Interpreter& interp = *interpreter_;
    auto make = [&book, &services, &start, &interp](views::ViewerFrame& f) {
        // Every run is known to the frame, so that nothing pumped between
        // the script's commands tears the window down under it.
        struct Running {
            explicit Running(views::ViewerFrame& frame) : f(frame) { f.ScriptStarted(); }
            ~Running() { f.ScriptEnded(); }
            views::ViewerFrame& f;
        };
        // Pages still being written in the background: every address the
        // browser is about to open waits for its page (and what that page
        // loads), and a script waits for all of them, since it may use any.
        auto isScript = [](const std::string& t) {
            return t.find(bv::script::lang::kCommandMarker) != std::string::npos ||
                   t.find(bv::script::lang::kScriptMarkerOne) != std::string::npos ||
                   t.find(bv::script::lang::kScriptMarkerTwo) != std::string::npos;
        };
        ActionRunner runner;
        runner.runSequence = [&interp, &f, isScript](const std::string& t) {
            if (!isScript(t)) {
                WaitForPageFile(t);
                return false;
            }
            WaitForAllPages();
            Running r(f);
            return interp.RunSequence(t);
        };
        runner.runScriptFile = [&interp, &f, isScript](const std::string& t) {
            if (!isScript(t)) return false;
            WaitForAllPages();
            Running r(f);
            return interp.RunScriptFile(t);
        };
        runner.runAction = [&interp, &f](const std::string& t) {
            if (t.find_first_not_of(" \t\r\n") != std::string::npos) WaitForAllPages();
            Running r(f);
            interp.RunAction(t);
        };
        return std::make_unique<BrowserViewModel>(BrowserViewDeps{
            book, TheTempRegistry(), start.Folder().Path(), start.ResourceBase(), f, f, f,
            f.Frame(), services, runner, [] { TheTempRegistry().CleanUp(); }});
    };
    views::FrameHooks hooks;
    hooks.pageLoaded = [this](const std::string& url, const std::string& title) {
        PageLoaded(url, title);
    };
    hooks.activationRequested = [this, &start] {
        std::vector<std::string> messages;
        const bool asked = start.Lock().PollActivation(&messages) > 0;
        for (const std::string& m : messages)
            if (const auto request = ParseOpenRequest(m); request && frame_ != nullptr)
                frame_->Model().OpenRequested(*request);
        return asked;
    };
    hooks.pageMessage = [this](const std::string& m) { PageMessage(m); };
    hooks.closing = [this] { SaveMemory(); };
    hooks.closed = [this] {
        host_->Attach(nullptr, nullptr);
        frame_ = nullptr;
    };
    // The web engine writes nothing to disk: every file the viewer makes goes at exit.
    views::KeepWebDataInMemory();
    frame_ = new views::ViewerFrame(*frameModel_, make, std::move(hooks));
    host_->Attach(&frame_->Model(), frame_);
    // A long script keeps the window responsive and can be stopped by the reader.
    interpreter_->SetRunGuard(ViewerRunGuard(
        wx_.services, [] { return bv::TheProjectContext().Settings.Title; },
        [this] {
            if (frame_ == nullptr || frame_->Closing()) return false;
            Yield(true);
            return frame_ != nullptr && !frame_->Closing();
        }));
    SetTopWindow(frame_);

    // What the viewer remembers of the book: the dark mode always, the page,
    // text size and window place unless the book switches that off.
    memoryAllowed_ = BookAllowsMemory(book);
    memory_ = LoadBookMemory(startup_->SettingsPath(), book.Settings.BookName);
    BrowserViewModel& view = frame_->Model();
    if (memory_.darkPages) view.SetDarkPages(true);
    view.BestMatches = memory_.bestMatches;
    // The best-matches index is read on a worker when that order will be asked for.
    if (memory_.bestMatches || (open_ && open_->best)) view.PrepareBestMatches();
    frame_->InitialUpdate();
    if (memoryAllowed_ && memory_.zoom >= 0) view.SetZoom(memory_.zoom);
    if (open_)
        view.OpenRequested(*open_);
    else if (memoryAllowed_ && FindPageByName(book.Pages, memory_.lastPage) >= 0)
        view.OpenRequested({OpenRequest::Kind::Page, memory_.lastPage});
    return true;
}

void ViewerApp::SaveMemory() {
    if (frame_ == nullptr || !startup_) return;
    const bv::ProjectContext& book = bv::TheProjectContext();
    BrowserViewModel& view = frame_->Model();
    BookMemory m = memory_;
    m.darkPages = view.DarkPages;
    m.bestMatches = view.BestMatches;
    m.lastPage = view.CurrentBookPage();
    m.zoom = ZoomForCommand(view.CurrentZoomCommand);
    if (!frame_->IsIconized()) {
        m.maximised = frame_->IsMaximized();
        if (!m.maximised) {
            const wxPoint at = frame_->GetPosition();
            const wxSize size = frame_->GetSize();
            m.hasPlace = size.x > 0 && size.y > 0;
            m.x = at.x;
            m.y = at.y;
            m.width = size.x;
            m.height = size.y;
        }
    }
    SaveBookMemory(startup_->SettingsPath(), book.Settings.BookName, m, memoryAllowed_);
}

void ViewerApp::SizeAndShow() {
    frame_->SizeAndShow(memoryAllowed_ ? &memory_ : nullptr);
    if (splash_) frame_->ShowSplash(*splash_);
}

void ViewerApp::PageLoaded(const std::string& url, const std::string& title) {
    if (!AutoQuit() || frame_ == nullptr) return;
    std::fprintf(stderr, "bookviewer: loaded %s [%s]\n", url.c_str(), title.c_str());
    if (std::getenv("BOOKVIEWER_TEST_SHOTS") != nullptr) {
        // Give the browser a moment to paint before the picture is taken.
        shotTimer_.StartOnce(1200);
        return;
    }
    NextStep();
}

void ViewerApp::PageMessage(const std::string& message) {
    if (!AutoQuit() || frame_ == nullptr) return;
    std::fprintf(stderr, "bookviewer: page says %s\n", message.c_str());
    if (awaitMessage_) {
        awaitMessage_ = false;
        CallAfter([this] { NextStep(); });
    }
}

void ViewerApp::NextStep() {
    if (frame_ == nullptr) return;
    if (nextStep_ >= steps_.size()) {
        frame_->Close(true);
        return;
    }
    const std::string step = steps_[nextStep_++];
    BrowserViewModel& m = frame_->Model();
    if (step.rfind("search:", 0) == 0)
        m.Navigate(m.ShowSearchResults(step.substr(7), false));
    else if (step.rfind("best:", 0) == 0)
        m.Navigate(m.ShowSearchResults(step.substr(5), false, true));
    else if (step == "index")
        m.OnCommand(kCmdIndex);
    else if (step == "about")
        m.OnCommand(kCmdAbout);
    else if (step == "home")
        m.OnCommand(kCmdHome);
    else if (step == "back")
        m.OnCommand(kCmdBack);
    else if (step.rfind("go:", 0) == 0)
        m.Navigate(step.substr(3));
    else if (step.rfind("follow:", 0) == 0)
        m.Navigate(m.ResultAddress(static_cast<std::size_t>(std::atoi(step.c_str() + 7) - 1)));
    else if (step == "nexthit" || step == "prevhit") {
        awaitMessage_ = true;
        m.OnCommand(step == "nexthit" ? kCmdNextHit : kCmdPrevHit);
    } else if (step.rfind("filter:", 0) == 0) {
        awaitMessage_ = true;
        std::string text;
        for (const char c : step.substr(7))
            if (c != '\'' && c != '\\') text += c;
        frame_->RunPageScript("(function(){var b=document.getElementById('bv-filter');b.value='" +
                              text + "';b.dispatchEvent(new Event('input'));})();");
    } else if (step == "dark") {
        m.OnCommand(kCmdDarkPages);
        CallAfter([this] { NextStep(); });
    } else if (step == "pause") {
        // Gives the page a moment (its own scripts may navigate).
        pauseTimer_.StartOnce(600);
    } else if (step == "wait") {
        // Goes on when another page loads (a second start hands one over).
    } else
        std::fprintf(stderr, "bookviewer: unknown test step %s\n", step.c_str());
}

void ViewerApp::Screenshot() {
    const char* dir = std::getenv("BOOKVIEWER_TEST_SHOTS");
    if (dir == nullptr || frame_ == nullptr) return;
    frame_->Update();
    wxYield();
    const wxRect r = frame_->GetScreenRect();
    wxScreenDC screen;
    wxBitmap bmp(r.width, r.height);
    wxMemoryDC mem(bmp);
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    mem.SelectObject(wxNullBitmap);
    const std::string path = std::string(dir) + "/page" + std::to_string(++shot_) + ".png";
    bmp.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
}

int ViewerApp::FilterEvent(wxEvent& e) {
    const wxEventType t = e.GetEventType();
    if (frame_ != nullptr && splash_ && splash_->IsShown() &&
        (t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN ||
         t == wxEVT_KEY_DOWN)) {
        frame_->CloseSplashIfShown();
        return Event_Processed;
    }
    return Event_Skip;
}

// A SIGTERM or SIGINT arrived: remove everything the viewer wrote, let go of
// the locks and end by the same signal.
void ViewerApp::EndOnSignal() {
    const int sig = TakeExitSignal();
    if (sig == 0) return;
    TheTempRegistry().CleanUp();
    startup_.reset();  // the instance lock and the extraction folder's lock
    std::fflush(nullptr);
    EndBySignal(sig);
}

int ViewerApp::OnExit() {
    TheTempRegistry().CleanUp();  // nothing is left even when the view did not get to it
    splash_.reset();
    interpreter_.reset();
    plugins_.reset();
    startup_.reset();  // releases the instance lock
    return wxApp::OnExit();
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ViewerApp);

int main(int argc, char** argv) {
    wxDISABLE_DEBUG_SUPPORT();
    const int rc = wxEntry(argc, argv);
    if (g_exitCode != 0) return g_exitCode;
    return rc == -1 ? 0 : rc;
}
