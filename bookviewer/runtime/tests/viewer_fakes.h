#pragma once
// Scripted fakes of the viewer's toolkit interfaces for headless tests.

#include <deque>
#include <string>
#include <vector>

#include "bookviewer/runtime/startup.h"
#include "bookviewer/runtime/viewer_services.h"

namespace bv::viewer::testing {

// Records what the view asked of the browser; reports commands as enabled per flags.
class FakeBrowser : public BrowserControl {
  public:
    void LoadAddress(const std::string& a) override {
        loaded.push_back(a);
        current = a;
    }
    void GoBack() override { calls.push_back("back"); }
    void GoForward() override { calls.push_back("forward"); }
    void Reload() override { calls.push_back("reload"); }
    void StopLoading() override { calls.push_back("stop"); }
    void Print() override { calls.push_back("print"); }
    void Copy() override { calls.push_back("copy"); }
    void SelectAll() override { calls.push_back("selectall"); }
    void Find() override { calls.push_back("find"); }
    void SetZoomLevel(int level) override { zoom = level; }
    bool IsEnabled(BrowserCommand c) const override { return enabled[static_cast<int>(c)]; }
    std::string CurrentAddress() const override { return current; }
    void RunPageScript(const std::string& s) override { scripts.push_back(s); }
    void SetPageScript(const std::string& s) override { pageScript = s; }

    std::vector<std::string> loaded;                   // every address loaded, in order
    std::vector<std::string> calls;                    // every other browser call, in order
    int zoom = -1;                                     // last zoom level set
    std::string current;                               // the current address
    bool enabled[5] = {true, true, true, true, true};  // IsEnabled per BrowserCommand
    std::vector<std::string> scripts;                  // scripts run in the page, in order
    std::string pageScript;                            // the injected script last set
};

// Answers popups from a queue (0 when empty) and records the menus shown.
class FakePopups : public PopupMenuService {
  public:
    int ShowPopup(const std::vector<PopupItem>& items) override {
        shown.push_back(items);
        if (answers.empty()) return 0;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<std::vector<PopupItem>> shown;  // every menu shown
    std::deque<int> answers;                    // ids to choose
};

// Answers the search dialog with a queued request (cancel when empty).
class FakeSearchDialog : public SearchDialogService {
  public:
    std::optional<SearchRequest> AskSearch(bool bestMatches) override {
        ++asked;
        bestShown = bestMatches;
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    int asked = 0;                      // how often the dialog was shown
    bool bestShown = false;             // the "Best matches" box as last shown
    std::deque<SearchRequest> answers;  // what the "user" types
};

// Records progress calls.
class FakeProgress : public ProgressIndicator {
  public:
    void Begin(const std::string& text) override { log.push_back("begin " + text); }
    void Step(int p) override { steps.push_back(p); }
    void End() override { log.push_back("end"); }
    std::vector<std::string> log;  // begin and end calls
    std::vector<int> steps;        // step percentages
};

// Records the start-up's toolkit steps in order.
class FakeStartupUi : public StartupUi {
  public:
    void SetSplash(const std::string& path) override {
        splash = path;
        steps.push_back("splash");
    }
    void SetAppName(const std::string& title) override {
        appName = title;
        steps.push_back("name");
    }
    void LoadPlugins() override { steps.push_back("plugins"); }
    bool CreateFrameAndView() override {
        steps.push_back("frame");
        return frameOk;
    }
    void SizeAndShow() override { steps.push_back("show"); }

    std::vector<std::string> steps;  // the calls in order
    std::string splash;              // the splash path handed over
    std::string appName;             // the application name set
    bool frameOk = true;             // what CreateFrameAndView answers
};

}  // namespace bv::viewer::testing
