// The viewer as the command language's host: the interpreter runs over the
// real browser view model and a fake window, as the program wires them; the
// host's answers before a window exists; shell open and program start codes;
// and the splash window's model.

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "bookviewer/runtime/frame_model.h"
#include "bookviewer/runtime/generated_pages.h"
#include "bookviewer/runtime/tests/viewer_fakes.h"
#include "bookviewer/runtime/tests/viewer_test_util.h"
#include "bookviewer/runtime/viewer_browser_model.h"
#include "bookviewer/runtime/viewer_script_host.h"
#include "bookviewer/script/interpreter.h"
#include "platform/fake/fake_services.h"
#include "platform/fake/fake_shell_open.h"

namespace bv::viewer {
namespace {

using testing::Exists;
using vm::platform::Answer;
using testing::Slurp;
using testing::Spit;

// Records the window operations the scripts ask for.
class FakeWindow : public ViewerWindow {
  public:
    void RequestClose() override { calls.push_back("close"); }
    void ShowMaximised() override { calls.push_back("max"); }
    void ShowMinimised() override { calls.push_back("min"); }
    void ShowNormal() override { calls.push_back("normal"); }
    void PlaceAt(int x, int y, int w, int h) override {
        calls.push_back("place " + std::to_string(x) + "," + std::to_string(y) + "," +
                        std::to_string(w) + "," + std::to_string(h));
    }
    WindowRect FrameRect() const override { return {10, 20, 640, 480}; }
    WindowRect BrowserRect() const override { return {12, 80, 600, 400}; }
    WindowRect ScreenSize() const override { return {0, 0, 1280, 1024}; }
    void* NativeHandle() const override { return const_cast<FakeWindow*>(this); }
    void SoundBeep() override { calls.push_back("beep"); }
    void ShowPrintSetup() override { calls.push_back("printsetup"); }
    std::optional<std::string> AskSavePath(const std::string& title, const std::string&,
                                           const std::string& name, const std::string& filter,
                                           const std::string& ext) override {
        calls.push_back("save " + title + "|" + name + "|" + filter + "|" + ext);
        return savePath;
    }
    std::vector<std::string> calls;       // every call, in order
    std::optional<std::string> savePath;  // what the save dialog answers
};

class ScriptHost : public ::testing::Test {
  protected:
    ScriptHost() {
        fakes.services.Provide<vm::platform::ShellOpenService>(shell);
        book.Settings.Title = "Host Book";
        book.Settings.BookName = "hostbook";
        book.HomePagePath = dir / kStartPageName;
        host = std::make_unique<ViewerScriptHost>(
            fakes.services, [this] { return dir.Path() + "/"; }, [] { return "bvres"; },
            "--page intro.html");
        interp = std::make_unique<bv::script::Interpreter>(book, *host, nullptr);
        // The runner exactly as the program makes it.
        ActionRunner runner;
        runner.runSequence = [this](const std::string& t) { return interp->RunSequence(t); };
        runner.runScriptFile = [this](const std::string& t) { return interp->RunScriptFile(t); };
        runner.runAction = [this](const std::string& t) { interp->RunAction(t); };
        view = std::make_unique<BrowserViewModel>(
            BrowserViewDeps{book, registry, dir.Path() + "/", "bvres", browser, popups, search,
                            progress, fakes.services, runner, [this] { cleanedUp = true; }});
    }
    void Attach() { host->Attach(view.get(), &window); }
    std::string Var(const std::string& name) { return interp->Expander().Expand("[" + name + "]"); }

    testing::TempDir dir;
    ProjectContext book;
    TempRegistry registry;
    testing::FakeBrowser browser;
    testing::FakePopups popups;
    testing::FakeSearchDialog search;
    testing::FakeProgress progress;
    FakeWindow window;
    vm::platform::fake::FakeServices fakes;
    vm::platform::fake::FakeShellOpenService shell;
    std::unique_ptr<ViewerScriptHost> host;
    std::unique_ptr<bv::script::Interpreter> interp;
    std::unique_ptr<BrowserViewModel> view;
    bool cleanedUp = false;
};

// Before the window exists (page expansion, plug-in start-up) every window
// value is zero, the address is empty and window commands do nothing.
TEST_F(ScriptHost, BeforeTheWindowExistsValuesAreEmpty) {
    EXPECT_EQ(host->WindowRect().width, 0);
    EXPECT_EQ(host->ViewRect().height, 0);
    EXPECT_EQ(host->ScreenRect().width, 0);
    EXPECT_EQ(host->WindowHandle(), nullptr);
    EXPECT_EQ(host->CurrentUrl(), "");
    EXPECT_EQ(host->WriteHtmlPage("<p>x</p>"), "");
    EXPECT_FALSE(host->SaveDialog({}).has_value());
    host->Navigate("x.html");
    host->Maximise();
    EXPECT_TRUE(browser.loaded.empty());
    EXPECT_EQ(host->ExtractionFolder(), dir.Path() + "/");
    EXPECT_EQ(host->ResourceBase(), "bvres");
    EXPECT_EQ(host->ResourceName(), std::string(kViewerName));
    EXPECT_EQ(host->CommandLine(), "--page intro.html");
    EXPECT_EQ(Var("ViewWidth") + Var("WindowLeft"), "00") << "window variables without a window";
}

// A script that loops forever keeps the window alive: events are pumped
// between commands, and after each budget the reader is asked with a Yes/No
// question whether to stop it; No goes on, Yes stops it, the viewer goes on.
// A link clicked while events are pumped is not run as a script inside the
// running one, and a window that starts closing ends the run.
TEST_F(ScriptHost, ALoopingScriptPumpsEventsAndAsksTheReaderToStop) {
    Attach();
    Spit(dir / "next.html", "<p>next</p>");
    Spit(dir / "forever.scr", "While(1)\nEndWhile()\n");
    long pumps = 0;
    bool closing = false;
    std::vector<bool> nestedLinks;
    interp->SetRunGuard(ViewerRunGuard(
        fakes.services, [this] { return book.Settings.Title; },
        [&] {
            if (++pumps == 3) {
                // The reader clicks a link that would close the window.
                nestedLinks.push_back(view->OnBeforeNavigate("file:///b/!!Close()"));
            }
            return !closing;
        },
        2000, 100));
    fakes.messages.Queue(Answer::No);
    fakes.messages.Queue(Answer::Yes);
    EXPECT_TRUE(view->OnBeforeNavigate("file:///b/!:forever.scr"));
    ASSERT_EQ(fakes.messages.shown.size(), 2u) << ::testing::PrintToString(fakes.messages.Texts());
    const vm::platform::Message& asked = fakes.messages.shown[0];
    EXPECT_EQ(asked.caption, "Host Book");
    EXPECT_EQ(asked.buttons, vm::platform::Buttons::YesNo);
    EXPECT_EQ(asked.icon, vm::platform::Icon::Question);
    EXPECT_NE(asked.text.find("(2000 commands so far)"), std::string::npos) << asked.text;
    EXPECT_NE(fakes.messages.shown[1].text.find("(4000 commands so far)"), std::string::npos);
    EXPECT_EQ(pumps, 40);
    EXPECT_EQ(nestedLinks, std::vector<bool>{false});  // not run inside the loop
    EXPECT_TRUE(window.calls.empty()) << window.calls.front();
    EXPECT_FALSE(view->ScriptRunning);

    // The window closes while the loop runs: the run ends at the next pump, without a question.
    fakes.messages.shown.clear();
    pumps = 0;
    closing = true;
    EXPECT_TRUE(view->OnBeforeNavigate("file:///b/!:forever.scr"));
    EXPECT_EQ(pumps, 1);
    EXPECT_TRUE(fakes.messages.shown.empty());

    // The viewer goes on: the next link runs as before.
    closing = false;
    EXPECT_TRUE(view->OnBeforeNavigate("file:///b/!!Go('next.html')"));
    EXPECT_EQ(browser.loaded.back(), "file://" + dir.Path() + "/next.html");
}

// A link that holds a command sequence runs through the navigation hook into
// the interpreter, whose commands reach the view and the window; navigations
// the script makes itself are not intercepted, and the flag is cleared after.
TEST_F(ScriptHost, LinksDriveTheViewAndTheWindow) {
    Attach();
    Spit(dir / "next.html", "<p>next</p>");
    const struct {
        const char* link;
        const char* windowCall;  // expected last window call ("" none)
        const char* loaded;      // expected last address loaded ("" none)
    } cases[] = {
        {"file:///b/!!Go('next.html')", "", "next.html"},
        {"file:///b/!!Maximise()", "max", ""},
        {"file:///b/!!PlaceWindow(1,2,300,200)", "place 1,2,300,200", ""},
        {"file:///b/!!Beep()", "beep", ""},
        {"file:///b/!!Close()", "close", ""},
        {"file:///b/!!About()", "", "_bookviewer_about.html"},
        {"file:///b/!!ShowHtml('<p>hi</p>')", "", "_bookviewer_text.html"},
        {"file:///b/!!Search('fox')", "", "_bookviewer_results.html"},
    };
    for (const auto& c : cases) {
        window.calls.clear();
        browser.loaded.clear();
        EXPECT_TRUE(view->OnBeforeNavigate(c.link)) << c.link << " must be cancelled";
        EXPECT_FALSE(view->ScriptRunning) << c.link;
        EXPECT_EQ(window.calls.empty() ? "" : window.calls.back(), c.windowCall) << c.link;
        const std::string last = browser.loaded.empty() ? "" : browser.loaded.back();
        EXPECT_NE(last.find(c.loaded), std::string::npos) << c.link << " loaded " << last;
        if (*c.loaded == '\0') {
            EXPECT_EQ(last, "") << c.link;
        }
    }
    EXPECT_EQ(Slurp(dir / kHtmlTextPageName), "<p>hi</p>");
    // An ordinary page is left to the browser.
    EXPECT_FALSE(view->OnBeforeNavigate("file:///b/next.html"));
    // Window values reach the variables.
    EXPECT_EQ(Var("WindowWidth") + "x" + Var("ViewHeight"), "640x400");
    browser.current = "file:///b/next.html";
    EXPECT_EQ(Var("Url"), "file:///b/next.html");
}

// The start action runs after the first page with the view attached; the
// exit action runs before the clean-up.
TEST_F(ScriptHost, StartAndExitActionsRunThroughTheInterpreter) {
    Attach();
    book.Settings.StartAction = "!!Set('started','yes')!!Message('start [started]')";
    book.Settings.ExitAction = "!!Message('bye from [Title]')";
    view->OnDocumentComplete();
    view->OnDocumentComplete();
    view->OnDestroy();
    EXPECT_TRUE(cleanedUp);
    EXPECT_EQ(fakes.messages.Texts(),
              (std::vector<std::string>{"start yes", "bye from Host Book"}));
}

// Shell open answers 33 when handed over, 2 when refused and 0 without a
// desktop; a missing program gives 2, a started one 33.
TEST_F(ScriptHost, ShellOpenAndProgramStartCodes) {
    EXPECT_EQ(host->ShellOpen("doc.pdf"), 33);
    shell.result = false;
    EXPECT_EQ(host->ShellOpen("doc.pdf"), 2);
    EXPECT_EQ(shell.opened, (std::vector<std::string>{"doc.pdf", "doc.pdf"}));
    vm::platform::fake::FakeServices bare;
    ViewerScriptHost noDesktop(bare.services, nullptr, nullptr, "");
    EXPECT_EQ(noDesktop.ShellOpen("doc.pdf"), 0);
    EXPECT_EQ(noDesktop.ExtractionFolder(), "");

    EXPECT_EQ(host->StartProgram("true", bv::script::ShowMode::Normal), 33);
    EXPECT_EQ(host->StartProgram("no-such-program-bv-test", bv::script::ShowMode::Normal), 2);
    EXPECT_EQ(host->StartProgram(dir / "no-such-folder/prog", bv::script::ShowMode::Normal), 3);
}

// A command line starts one program with its words as arguments: a shell's
// command separator and substitution stay plain argument text.
TEST_F(ScriptHost, ProgramsStartWithoutAShell) {
    const std::string line =
        "touch " + dir / "a$((1+1))" + " " + dir / "c;touch" + " " + dir / "d";
    ASSERT_EQ(host->StartProgram(line, bv::script::ShowMode::Normal), 33);
    for (int i = 0; i < 300 && !Exists(dir / "d"); ++i)
        ::usleep(10000);  // the program runs on its own
    ASSERT_TRUE(Exists(dir / "d"));
    EXPECT_TRUE(Exists(dir / "a$((1+1))"));
    EXPECT_TRUE(Exists(dir / "c;touch"));
    EXPECT_FALSE(Exists(dir / "a2")) << "a shell substituted";
    EXPECT_FALSE(Exists(dir / "c")) << "a shell split the commands";
}

// The About command shows the generated page even when the book keeps the
// about page off its menu, and the book's own file in mode 2.
TEST_F(ScriptHost, AboutCommandFollowsTheAboutPageMode) {
    Attach();
    Spit(dir / "mine.html", "<p>mine</p>");
    book.Settings.AboutPageFile = "mine.html";
    const struct {
        int mode;
        const char* loaded;
    } cases[] = {{1, "_bookviewer_about.html"}, {0, "_bookviewer_about.html"}, {2, "mine.html"}};
    for (const auto& c : cases) {
        book.Settings.AboutPageMode = c.mode;
        browser.loaded.clear();
        EXPECT_TRUE(view->OnBeforeNavigate("file:///b/!!About()"));
        ASSERT_FALSE(browser.loaded.empty()) << "mode " << c.mode;
        EXPECT_NE(browser.loaded.back().find(c.loaded), std::string::npos)
            << "mode " << c.mode << " loaded " << browser.loaded.back();
    }
}

// The save dialog reaches the window with the filter of the file type.
TEST_F(ScriptHost, SaveDialogGoesToTheWindow) {
    Attach();
    window.savePath = dir / "out.txt";
    EXPECT_TRUE(view->OnBeforeNavigate(
        "file:///b/!!SaveDialog('ok','p','Save it','/tmp','notes.txt')!!Message('[ok] [p]')"));
    ASSERT_FALSE(window.calls.empty());
    EXPECT_EQ(window.calls.back(),
              "save Save it|notes.txt|Text files (*.txt)|*.txt|All files (*.*)|*|txt");
    EXPECT_EQ(fakes.messages.Texts().back(), "1 " + dir / "out.txt");
}

TEST(Splash, ClosesOnceAndDeletesItsImage) {
    testing::TempDir dir;
    const std::string image = dir / "bvk123.bmp";
    Spit(image, "BM");
    {
        SplashModel splash(image);
        EXPECT_TRUE(splash.Pending());
        EXPECT_FALSE(splash.IsShown()) << "not on screen before the frame shows it";
        splash.Shown();
        EXPECT_TRUE(splash.IsShown());
        EXPECT_TRUE(splash.Close());
        EXPECT_FALSE(Exists(image));
        EXPECT_FALSE(splash.Pending());
        EXPECT_FALSE(splash.IsShown());
        EXPECT_FALSE(splash.Close()) << "a second close (timer after a click) does nothing";
    }
    // Never shown (no window could be made): the image still goes.
    Spit(image, "BM");
    { SplashModel unused(image); }
    EXPECT_FALSE(Exists(image));
    // A book without a splash image.
    SplashModel none("");
    EXPECT_FALSE(none.Pending());
    EXPECT_FALSE(none.Close());
}

}  // namespace
}  // namespace bv::viewer
