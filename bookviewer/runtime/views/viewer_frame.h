#pragma once
// The viewer's wx views: the main frame with its menu, toolbar, status bar
// and the web view, the splash window and the search dialog. They mirror the
// window models (MainFrameModel, BrowserViewModel, SplashModel) and forward
// every user and browser event to them; no behaviour lives only here.

#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "bookviewer/runtime/frame_model.h"
#include "bookviewer/runtime/reading.h"
#include "bookviewer/runtime/viewer_browser_model.h"
#include "bookviewer/runtime/viewer_services.h"

class wxWebView;
class wxWebViewEvent;
class wxGauge;
class wxToolBar;
typedef struct _GtkWidget GtkWidget;

namespace bv::viewer::views {

// What the frame reports to the program for its test option and its log.
struct FrameHooks {
    // Runs after each completed page with its address and title.
    std::function<void(const std::string& url, const std::string& title)> pageLoaded;
    // Runs once the frame and its view are gone (the program may then end).
    std::function<void()> closed;
    // Polled four times a second; true asks the frame to come to the front.
    std::function<bool()> activationRequested;
    // Runs with every message a page sends over the view's channel.
    std::function<void(const std::string& message)> pageMessage;
    // Runs when the frame starts closing, while the window and the page still exist.
    std::function<void()> closing;
};

// The splash window: the extracted bitmap, centred on its owner, closed by
// its timer or by a click or key press anywhere in the program.
class SplashWindow : public wxFrame {
  public:
    // Shows the splash of model above owner; the model deletes the file when it closes.
    SplashWindow(wxWindow* owner, SplashModel& model);
    // Closes the splash (timer, click or key).
    void CloseSplash();

  private:
    void OnPaint(wxPaintEvent& e);
    void OnTimer(wxTimerEvent& e);
    SplashModel& model_;
    wxBitmap bitmap_;
    wxTimer timer_;
};

// The main frame hosting the browser view.
class ViewerFrame : public wxFrame,
                    public BrowserControl,
                    public PopupMenuService,
                    public SearchDialogService,
                    public ViewerWindow {
  public:
    // Creates the frame from the frame model (styles, menu, toolbar, status bar)
    // and the web view; the browser model is made by makeModel with this frame
    // as its browser, popup and dialog services.
    ViewerFrame(MainFrameModel& frame,
                const std::function<std::unique_ptr<BrowserViewModel>(ViewerFrame&)>& makeModel,
                FrameHooks hooks);
    ~ViewerFrame() override;

    // The view's first update (frame options, zoom, home page).
    void InitialUpdate();
    // Places and shows the frame as the book asks, or where memory says it was.
    void SizeAndShow(const BookMemory* memory = nullptr);
    // Shows the splash window for model when it is pending.
    void ShowSplash(SplashModel& model);
    // Closes the splash if one is shown; true when it was.
    bool CloseSplashIfShown();
    // The browser view model.
    BrowserViewModel& Model() { return *model_; }
    // The frame model.
    MainFrameModel& Frame() { return frame_; }
    // Mirrors the frame model into the widgets.
    void MirrorFrame();

    // BrowserControl over the web view.
    void LoadAddress(const std::string& address) override;
    void GoBack() override;
    void GoForward() override;
    void Reload() override;
    void StopLoading() override;
    void Print() override;
    void Copy() override;
    void SelectAll() override;
    void Find() override;
    void SetZoomLevel(int level) override;
    bool IsEnabled(BrowserCommand command) const override;
    std::string CurrentAddress() const override;
    void RunPageScript(const std::string& script) override;
    void SetPageScript(const std::string& script) override;
    // PopupMenuService: a wxMenu at the mouse cursor.
    int ShowPopup(const std::vector<PopupItem>& items) override;
    // SearchDialogService: the search dialog.
    std::optional<SearchRequest> AskSearch(bool bestMatches) override;

    // ViewerWindow: the window operations of the command language.
    void RequestClose() override;
    void ShowMaximised() override;
    void ShowMinimised() override;
    void ShowNormal() override;
    void PlaceAt(int x, int y, int width, int height) override;
    WindowRect FrameRect() const override;
    WindowRect BrowserRect() const override;
    WindowRect ScreenSize() const override;
    void* NativeHandle() const override;
    void SoundBeep() override;
    void ShowPrintSetup() override;
    std::optional<std::string> AskSavePath(const std::string& title, const std::string& folder,
                                           const std::string& fileName, const std::string& filter,
                                           const std::string& defaultExt) override;

    // A script run starts and ends (runs nest). While one runs the frame is
    // not torn down: a close asked for meanwhile (the close box, a menu, a
    // link clicked while events are pumped) waits until the outermost run
    // has ended; the run itself ends at its next pump (see Closing).
    void ScriptStarted() { ++scriptDepth_; }
    void ScriptEnded();
    // The frame is closing or a close waits for the running script.
    bool Closing() const { return closing_ || closeDeferred_; }

  protected:
    // The status bar, named after its texts in the accessibility tree.
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                   const wxString& name) override;

  private:
    void BuildMenu();
    void BuildToolBar();
    void OnCommand(wxCommandEvent& e);
    void OnUpdateUi(wxUpdateUIEvent& e);
    void OnNavigating(wxWebViewEvent& e);
    void OnNavigated(wxWebViewEvent& e);
    void OnLoaded(wxWebViewEvent& e);
    void OnNewWindow(wxWebViewEvent& e);
    void OnTitle(wxWebViewEvent& e);
    void OnScriptMessage(wxWebViewEvent& e);
    void OnClose(wxCloseEvent& e);
    void OnPollTimer(wxTimerEvent& e);
    void OnMenuHighlight(wxMenuEvent& e);
    void PlaceGauge();
    void FitToolBar();
    GtkWidget* NativeToolbar() const;
    bool IsLoading() const;
    void LoadingChanged();
    void SyncHistoryState();
    bool PageKey(unsigned keyval, unsigned state);
    void ShowToolIcon(int id, bool enabled);
    void UpdateCommandStates();

    MainFrameModel& frame_;
    std::unique_ptr<BrowserViewModel> model_;
    FrameHooks hooks_;
    wxWebView* web_ = nullptr;
    wxToolBar* toolbar_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxMenuBar* menuBar_ = nullptr;
    SplashWindow* splash_ = nullptr;
    wxTimer poll_;
    std::string title_;
    std::string findText_;
    bool closing_ = false;
    int scriptDepth_ = 0;         // script runs in progress
    bool closeDeferred_ = false;  // a close waits for the script runs to end
    int textLength_ = 0;  // toolbar length the buttons need with their labels
    std::map<int, std::pair<wxBitmap, wxBitmap>> toolIcons_;  // command -> lit and grey icon
    std::map<int, bool> toolLit_;                            // command -> lit icon shown
};

}  // namespace bv::viewer::views
