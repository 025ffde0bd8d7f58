/*
 * Main window of the viewer on wxWidgets over GTK: it builds a menu bar, a toolbar and a four-pane
 * spoken status bar from the MainFrameModel, embeds a wxWebView, and carries out the browser
 * control, popup menu, search dialog and window requests with wx and GTK calls. Web view events,
 * GTK signals and menu commands are passed to the BrowserViewModel that makeModel creates once the
 * widgets exist. After each command or event the frame copies the MainFrameModel's state back into
 * the widgets through MirrorFrame, which frame_.changed also calls. A close that arrives while a
 * script run is active is deferred until ScriptEnded sees the last run finish. A splash window
 * closes on a click, a key or its timer.
 */
#include "bookviewer/runtime/views/viewer_frame.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/printdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <gtk/gtk.h>

namespace bv::viewer::views {

namespace {

// Converts a UTF-8 std::string into a wxString; U below does the reverse, so every text crossing
// to wx stays UTF-8 on the model side.
wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}
std::string U(const wxString& s) {
    return std::string(s.utf8_str());
}

// Picks stock toolbar art for a command id; an id with no case gets the missing-image art, so its
// button is still added and keeps its label.
wxArtID ArtFor(int id) {
    switch (id) {
        case kCmdBack:
            return wxART_GO_BACK;
        case kCmdForward:
            return wxART_GO_FORWARD;
        case kCmdStop:
            return wxART_STOP;
        case kCmdRefresh:
            return wxART_REFRESH;
        case kCmdHome:
            return wxART_GO_HOME;
        case kCmdPrint:
            return wxART_PRINT;
        case kCmdCopy:
            return wxART_COPY;
        case kCmdFind:
            return wxART_FIND;
        case kCmdTextSizeMenu:
            return wxART_PLUS;
        case kCmdSearch:
            return wxART_FIND_AND_REPLACE;
        case kCmdIndex:
            return wxART_LIST_VIEW;
        case kCmdTopics:
            return wxART_HELP_BOOK;
        case kCmdContents:
            return wxART_HELP_SIDE_PANEL;
        case kCmdAbout:
            return wxART_INFORMATION;
        case kCmdNextHit:
            return wxART_GO_DOWN;
        case kCmdPrevHit:
            return wxART_GO_UP;
        default:
            return wxART_MISSING_IMAGE;
    }
}

// Builds a menu recursively: an entry with children becomes a submenu under its label (its id
// unused), id 0 becomes a separator, and every other entry carries CommandStatusText as its help
// string, which is what the fly-by status shows.
void AppendEntries(wxMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        if (!e.items.empty()) {
            auto* sub = new wxMenu;
            AppendEntries(sub, e.items);
            menu->AppendSubMenu(sub, W(e.label));
        } else if (e.id == 0) {
            menu->AppendSeparator();
        } else if (e.checkable) {
            menu->AppendCheckItem(e.id, W(e.label), W(CommandStatusText(e.id)));
        } else {
            menu->Append(e.id, W(e.label), W(CommandStatusText(e.id)));
        }
    }
}

// The search dialog: a field of at most 255 characters, match case, best
// matches, OK and Cancel.
class SearchDialog : public wxDialog {
  public:
    SearchDialog(wxWindow* parent, bool bestMatches)
        : wxDialog(parent, wxID_ANY, "Search the book") {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, "Words to look for:"), 0, wxALL, 8);
        field_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(320, -1));
        // The 255-character limit matches the query range that SearchRequest promises.
        field_->SetMaxLength(255);
        sizer->Add(field_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
        matchCase_ = new wxCheckBox(this, wxID_ANY, "Match case");
        sizer->Add(matchCase_, 0, wxLEFT | wxRIGHT | wxTOP, 8);
        bestMatches_ = new wxCheckBox(this, wxID_ANY, "Best matches");
        bestMatches_->SetValue(bestMatches);
        bestMatches_->SetToolTip(
            "Rank pages by how well they match: title and heading words count more, "
            "\"quoted words\" must stand together, word* matches word beginnings");
        sizer->Add(bestMatches_, 0, wxALL, 8);
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
        SetSizerAndFit(sizer);
        // Greys OK while the field is empty; AskSearch still rejects an empty query on its own.
        Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!field_->GetValue().empty()); },
            wxID_OK);
        field_->SetFocus();
    }
    std::string Query() const { return U(field_->GetValue()); }
    bool MatchCase() const { return matchCase_->GetValue(); }
    bool BestMatches() const { return bestMatches_->GetValue(); }

  private:
    wxTextCtrl* field_;
    wxCheckBox* matchCase_;
    wxCheckBox* bestMatches_;
};

// The status bar, readable by screen readers: its accessible role is status
// bar and its name is the text of its panes ("Ready; Text: Medium; Hit 2 of 5").
class SpokenStatusBar : public wxStatusBar {
  public:
    // The ATK role is set only when the native widget already exists; without it the bar still
    // works, just without the status-bar role.
    SpokenStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name) {
        if (GtkWidget* w = GetHandle(); w != nullptr)
            atk_object_set_role(gtk_widget_get_accessible(w), ATK_ROLE_STATUSBAR);
    }

  protected:
    // Recomputes the accessible name after each pane update: non-empty panes are joined with "; ",
    // so panes "Ready", "", "Hit 2 of 5" give "Ready; Hit 2 of 5".
    void DoUpdateStatusText(int number) override {
        wxStatusBar::DoUpdateStatusText(number);
        wxString spoken;
        for (int i = 0; i < GetFieldsCount(); ++i) {
            const wxString t = GetStatusText(i);
            if (t.empty()) continue;
            if (!spoken.empty()) spoken += "; ";
            spoken += t;
        }
        // An unchanged text is not set again, so screen readers are not told the same status twice
        // when MirrorFrame rewrites every pane.
        if (spoken == spoken_) return;
        spoken_ = spoken;
        if (GtkWidget* w = GetHandle(); w != nullptr)
            atk_object_set_name(gtk_widget_get_accessible(w), spoken.utf8_str());
    }

  private:
    wxString spoken_;
};

}  // namespace

SplashWindow::SplashWindow(wxWindow* owner, SplashModel& model)
    : wxFrame(owner, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE | wxSTAY_ON_TOP),
      model_(model),
      timer_(this) {
    wxImage image;
    {
        // wxLogNull silences wx's error report while the image loads; a missing or unreadable file
        // simply leaves image invalid.
        wxLogNull quiet;
        image.LoadFile(W(model.ImagePath()), wxBITMAP_TYPE_ANY);
    }
    if (image.IsOk()) bitmap_ = wxBitmap(image);
    // Without a bitmap the window is 1x1 and never shown, but the timer below still runs, so
    // CloseSplash still calls the model's Close.
    SetClientSize(bitmap_.IsOk() ? bitmap_.GetSize() : wxSize(1, 1));
    SetCursor(wxCursor(wxCURSOR_ARROW));
    CentreOnParent();
    Bind(wxEVT_PAINT, &SplashWindow::OnPaint, this);
    Bind(wxEVT_TIMER, &SplashWindow::OnTimer, this);
    // Any mouse button or key closes the splash before its timer does.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { CloseSplash(); });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { CloseSplash(); });
    Bind(wxEVT_MIDDLE_DOWN, [this](wxMouseEvent&) { CloseSplash(); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent&) { CloseSplash(); });
    timer_.StartOnce(SplashModel::kIntervalMs);
    if (bitmap_.IsOk()) Show();
}

void SplashWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (bitmap_.IsOk()) dc.DrawBitmap(bitmap_, 0, 0, false);
}

void SplashWindow::OnTimer(wxTimerEvent&) {
    CloseSplash();
}

void SplashWindow::CloseSplash() {
    // Pending turns a second call into a no-op, so the timer firing after a click (or the reverse)
    // does nothing more.
    if (!model_.Pending()) return;
    timer_.Stop();
    model_.Close();  // deletes the image file
    // Repaints the parent so the area the splash covered is drawn again.
    if (GetParent() != nullptr) GetParent()->Refresh();
    // Destroy sends wxEVT_DESTROY, on which ShowSplash's handler clears the frame's splash_
    // pointer.
    Destroy();
}

ViewerFrame::ViewerFrame(
    MainFrameModel& frame,
    const std::function<std::unique_ptr<BrowserViewModel>(ViewerFrame&)>& makeModel,
    FrameHooks hooks)
    : frame_(frame), hooks_(std::move(hooks)), poll_(this) {
    // Each flag the frame model turns off removes the matching decoration; a fixed size also drops
    // the maximise box.
    long style = wxDEFAULT_FRAME_STYLE;
    if (!frame.resizable) style &= ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX);
    if (!frame.minimizeBox) style &= ~wxMINIMIZE_BOX;
    if (!frame.maximizeBox) style &= ~wxMAXIMIZE_BOX;
    Create(nullptr, wxID_ANY, W(frame.title.empty() ? std::string("BookViewer") : frame.title),
           wxDefaultPosition, wxSize(900, 680), style);

    // Four panes: pane 0 (width -1) takes the remaining room for the status text and the progress
    // gauge, pane 1 the text size, pane 2 the search hit text; OnCreateStatusBar makes this a
    // SpokenStatusBar.
    CreateStatusBar(4);
    const int widths[4] = {-1, 110, 130, 40};
    GetStatusBar()->SetStatusWidths(4, widths);
    BuildMenu();
    BuildToolBar();

    web_ = wxWebView::New(this, wxID_ANY, wxString());
    web_->EnableContextMenu(false);
    // Page messages on kHostChannel arrive as wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED and go to
    // OnScriptMessage.
    web_->AddScriptMessageHandler(kHostChannel);
    web_->AddUserScript(W(PageScript()), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    web_->Bind(wxEVT_WEBVIEW_NAVIGATING, &ViewerFrame::OnNavigating, this);
    web_->Bind(wxEVT_WEBVIEW_NAVIGATED, &ViewerFrame::OnNavigated, this);
    web_->Bind(wxEVT_WEBVIEW_LOADED, &ViewerFrame::OnLoaded, this);
    web_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &ViewerFrame::OnNewWindow, this);
    web_->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &ViewerFrame::OnTitle, this);
    web_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &ViewerFrame::OnScriptMessage, this);

    Bind(wxEVT_MENU, &ViewerFrame::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &ViewerFrame::OnUpdateUi, this);
    Bind(wxEVT_CLOSE_WINDOW, &ViewerFrame::OnClose, this);
    Bind(wxEVT_TIMER, &ViewerFrame::OnPollTimer, this);
    Bind(wxEVT_MENU_HIGHLIGHT, &ViewerFrame::OnMenuHighlight, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        FitToolBar();
        PlaceGauge();
    });

    // Stop follows the web view's own loading state: wxWebView's busy flag is
    // set by every navigation request, also by those of frames inside the
    // page and by vetoed ones, and some of them never clear it again.
    if (auto* view = static_cast<GObject*>(web_->GetNativeBackend()); view != nullptr) {
        // The unary plus turns the capture-free lambda into a plain function pointer for
        // G_CALLBACK; the swapped form passes this as the first argument. The destructor
        // disconnects this handler by its data pointer.
        g_signal_connect_swapped(view, "notify::is-loading",
                                 G_CALLBACK(+[](ViewerFrame* self) { self->LoadingChanged(); }),
                                 this);
    }

    // The page gets keys before the window's shortcuts, and WebKit keeps the
    // arrow keys with Alt for itself: Back and Forward take them first.
    if (auto* view = static_cast<GObject*>(web_->GetNativeBackend()); view != nullptr) {
        // Returning TRUE stops GTK from handing the key on to the page; keys PageKey does not take
        // go on as usual.
        g_signal_connect(view, "key-press-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, ViewerFrame* self) -> gboolean {
                             return self->PageKey(key->keyval, key->state) ? TRUE : FALSE;
                         }),
                         this);
    }

    // The model is made only now, with the web view and bars in place, because makeModel receives
    // the finished frame.
    model_ = makeModel(*this);
    // The destructor clears this callback again, so the model never calls into a destroyed frame.
    frame_.changed = [this] { MirrorFrame(); };
    // Every 250 ms OnPollTimer syncs Back/Forward with the web view's history and checks for
    // activation requests.
    poll_.Start(250);
    MirrorFrame();
}

// CreateStatusBar calls this override, which makes the frame's status bar a SpokenStatusBar.
wxStatusBar* ViewerFrame::OnCreateStatusBar(int number, long style, wxWindowID id,
                                             const wxString& name) {
    auto* bar = new SpokenStatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
}

ViewerFrame::~ViewerFrame() {
    frame_.changed = nullptr;
    if (web_ != nullptr) {
        // Disconnects both GObject handlers connected with this as their data, so a late signal
        // cannot reach the destroyed frame.
        if (auto* view = static_cast<GObject*>(web_->GetNativeBackend()); view != nullptr)
            g_signal_handlers_disconnect_by_data(view, this);
    }
    // While MirrorFrame has detached the menu bar the frame no longer owns it, so it is deleted
    // here; an attached bar is deleted by wx.
    if (menuBar_ != nullptr && GetMenuBar() != menuBar_) delete menuBar_;
}

void ViewerFrame::BuildMenu() {
    // menuBar_ is kept after SetMenuBar so that MirrorFrame can detach and attach the same bar
    // again.
    menuBar_ = new wxMenuBar;
    for (const MenuEntry& top : MenuBar()) {
        auto* menu = new wxMenu;
        AppendEntries(menu, top.items);
        menuBar_->Append(menu, W(top.label));
    }
    SetMenuBar(menuBar_);
}

void ViewerFrame::BuildToolBar() {
    long style = wxTB_FLAT;
    switch (frame_.toolbarPlacement.side) {
        case DockSide::Left:
            style |= wxTB_LEFT;
            break;
        case DockSide::Right:
            style |= wxTB_RIGHT;
            break;
        case DockSide::Bottom:
            style |= wxTB_BOTTOM;
            break;
        case DockSide::Top:
            style |= wxTB_TOP;
            break;
    }
    if (frame_.toolbarText) style |= wxTB_TEXT;
    toolbar_ = CreateToolBar(style);
    // Buttons appear in the order of frame_.toolbarButtons; the GTK loop below relies on that same
    // order to pair items with labels.
    for (const int id : frame_.toolbarButtons) {
        const wxBitmap bmp = wxArtProvider::GetBitmap(ArtFor(id), wxART_TOOLBAR);
        // Every button carries its label, shown or not: it is the button's
        // name for screen readers.
        toolbar_->AddTool(id, W(CommandLabel(id)), bmp, W(CommandLabel(id)), wxITEM_NORMAL);
        // A greyed button shows a grey icon: GTK only fades a greyed icon, and
        // the theme's red Stop sign faded still reads as lit.
        if (bmp.IsOk()) toolIcons_[id] = {bmp, wxBitmap(bmp.ConvertToImage().ConvertToGreyscale())};
        toolbar_->SetToolLongHelp(id, W(CommandStatusText(id)));  // fly-by status text
    }
    toolbar_->Realize();

    // Each button as wide as its own label (not all as wide as the widest),
    // and named in the accessibility tree also when only its icon shows.
    GtkWidget* bar = NativeToolbar();
    // Without a native GtkToolbar the per-button sizing, names and label measuring below are
    // skipped.
    if (bar == nullptr) return;
    // Narrow side padding, so that the labelled buttons fit in less room.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "button { padding-left: 2px; padding-right: 2px; }", -1,
                                    nullptr);
    const int n = gtk_toolbar_get_n_items(GTK_TOOLBAR(bar));
    // Bounded by both counts, so a toolbar with fewer or more GTK items than configured buttons
    // never indexes past either.
    for (int i = 0; i < n && i < static_cast<int>(frame_.toolbarButtons.size()); ++i) {
        GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(bar), i);
        // Non-homogeneous items take their own width instead of the widest item's.
        gtk_tool_item_set_homogeneous(item, FALSE);
        const std::string label = CommandLabel(frame_.toolbarButtons[static_cast<std::size_t>(i)]);
        GtkWidget* button = gtk_bin_get_child(GTK_BIN(item));
        if (button == nullptr) continue;
        atk_object_set_name(gtk_widget_get_accessible(button), label.c_str());
        gtk_style_context_add_provider(gtk_widget_get_style_context(button),
                                       GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // Each style context took its own reference when the provider was added, so the creator's
    // reference is released here.
    g_object_unref(css);
    if (frame_.toolbarText) {
        // The room the buttons need with their labels below the icons.
        gtk_toolbar_set_style(GTK_TOOLBAR(bar), GTK_TOOLBAR_BOTH);
        int minimum = 0, natural = 0;
        if (frame_.toolbarPlacement.vertical)
            gtk_widget_get_preferred_height(bar, &minimum, &natural);
        else
            gtk_widget_get_preferred_width(bar, &minimum, &natural);
        // The natural length along the toolbar's axis with labels shown becomes the threshold
        // FitToolBar compares the client size against.
        textLength_ = natural;
    }
}

GtkWidget* ViewerFrame::NativeToolbar() const {
    // wxGTK puts its GtkToolbar inside an event box.
    GtkWidget* w = toolbar_ != nullptr ? toolbar_->GetHandle() : nullptr;
    // The unwrapping only happens when the handle is a GtkBin and not a toolbar itself; anything
    // else gives null.
    if (w != nullptr && !GTK_IS_TOOLBAR(w) && GTK_IS_BIN(w)) w = gtk_bin_get_child(GTK_BIN(w));
    return w != nullptr && GTK_IS_TOOLBAR(w) ? w : nullptr;
}

void ViewerFrame::FitToolBar() {
    // Labels show below the icons only when every button then fits; otherwise
    // the toolbar shows icons only, so no command hides behind the overflow
    // arrow (the menu holds every command with its label anyway).
    if (toolbar_ == nullptr || !frame_.toolbarText || textLength_ <= 0) return;
    const wxSize room = GetClientSize();
    // Example: textLength_ 840 and a horizontal toolbar in a client 800 pixels wide gives withText
    // false, so the labels are dropped.
    const int length = frame_.toolbarPlacement.vertical ? room.y : room.x;
    const bool withText = length >= textLength_;
    const long style = toolbar_->GetWindowStyleFlag();
    // Nothing changes while the style already matches, which also stops the size event sent below
    // from toggling the style again.
    if (((style & wxTB_TEXT) != 0) == withText) return;
    toolbar_->SetWindowStyleFlag(withText ? (style | wxTB_TEXT) : (style & ~wxTB_TEXT));
    // The layout is redone after this size handler returns rather than from inside it.
    CallAfter([this] { SendSizeEvent(); });
}

void ViewerFrame::InitialUpdate() {
    // View options are applied to the frame model before the view model's initial update runs.
    frame_.ApplyViewOptions();
    model_->OnInitialUpdate();
}

void ViewerFrame::MirrorFrame() {
    // Showing and hiding the menu attaches or detaches the kept menuBar_ rather than rebuilding
    // it.
    if (frame_.menuVisible && GetMenuBar() == nullptr) SetMenuBar(menuBar_);
    if (!frame_.menuVisible && GetMenuBar() != nullptr) SetMenuBar(nullptr);
    if (toolbar_ != nullptr && toolbar_->IsShown() != frame_.toolbarVisible)
        toolbar_->Show(frame_.toolbarVisible);
    wxStatusBar* bar = GetStatusBar();
    if (bar != nullptr && bar->IsShown() != frame_.statusBarVisible)
        bar->Show(frame_.statusBarVisible);
    // Only sets stay-on-top; clearing alwaysOnTop later does not remove the style.
    if (frame_.alwaysOnTop && (GetWindowStyleFlag() & wxSTAY_ON_TOP) == 0)
        SetWindowStyleFlag(GetWindowStyleFlag() | wxSTAY_ON_TOP);
    // The static flag is shared by every frame in the process and keeps wxBeginBusyCursor and
    // wxEndBusyCursor calls paired, since those nest.
    static bool busy = false;
    if (frame_.progress.busy != busy) {
        busy = frame_.progress.busy;
        if (busy)
            wxBeginBusyCursor();
        else
            wxEndBusyCursor();
    }
    if (bar != nullptr) {
        bar->SetStatusText(W(frame_.statusText), 0);
        // model_ is null until makeModel returns, so the text-size and hit panes are filled only
        // after that.
        if (model_) {
            const int zoom = ZoomForCommand(model_->CurrentZoomCommand);
            // The zoom index from ZoomForCommand picks the name; index 2, for example, shows
            // "Text: Medium".
            static const char* names[5] = {"Smallest", "Smaller", "Medium", "Larger", "Largest"};
            bar->SetStatusText(wxString("Text: ") + names[zoom], 1);
            bar->SetStatusText(W(model_->HitStatusText()), 2);
        }
        // The gauge is a child of the status bar, created when the progress bar should show and
        // destroyed when it should not.
        if (frame_.progress.barShown && gauge_ == nullptr) {
            gauge_ = new wxGauge(bar, wxID_ANY, 100);
            PlaceGauge();
        }
        if (!frame_.progress.barShown && gauge_ != nullptr) {
            gauge_->Destroy();
            gauge_ = nullptr;
        }
        if (gauge_ != nullptr) {
            gauge_->SetValue(frame_.progress.percent);
            // Repaints the bar at once instead of at the next idle time, so each step shows as it
            // is set.
            bar->Update();
        }
    }
    // Lays the frame out again, since bars may have been shown or hidden above.
    SendSizeEvent();
}

void ViewerFrame::PlaceGauge() {
    if (gauge_ == nullptr || GetStatusBar() == nullptr) return;
    wxRect pane;
    GetStatusBar()->GetFieldRect(0, pane);
    const int textWidth = GetStatusBar()->GetTextExtent(W(frame_.statusText)).GetWidth();
    // ProgressBarSpan places the gauge in pane 0 after the status text; when it gives no span the
    // gauge is hidden instead.
    const auto span =
        ProgressBarSpan(pane.x, pane.width, textWidth, GetStatusBar()->GetCharWidth());
    gauge_->Show(span.has_value());
    if (span) gauge_->SetSize(span->x, pane.y, span->width, pane.height);
}

void ViewerFrame::SizeAndShow(const BookMemory* memory) {
    const int sw = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int sh = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    WindowPlacement p = frame_.Placement(sw, sh);
    // A remembered placement from memory overrides the frame model's placement, given the same
    // screen size.
    if (memory != nullptr) p = RestorePlacement(p, *memory, sw, sh);
    // An explicit size is used only when the placement is not the default and both sides are
    // positive; a default normal window is centred, and a default maximised or minimised one keeps
    // the 900x680 creation size.
    if (!p.defaultSize && p.width > 0 && p.height > 0)
        SetSize(p.x, p.y, p.width, p.height);
    else if (p.defaultSize && p.mode == ShowMode::Normal)
        Centre();
    // Fixing the client size before the first show keeps wxGTK from laying out
    // the bars in a window of a few pixels while it waits for the window
    // manager's frame size (GTK then complains about the toolbar on stderr).
    SetClientSize(GetClientSize());
    Show();
    // Minimising and maximising come after Show, as they act on a window that is shown.
    if (p.mode == ShowMode::Minimised) Iconize(true);
    if (p.mode == ShowMode::Maximised) Maximize(true);
    Update();
}

void ViewerFrame::ShowSplash(SplashModel& model) {
    // At most one splash at a time, and only while the model still has one pending.
    if (!model.Pending() || splash_ != nullptr) return;
    splash_ = new SplashWindow(this, model);
    model.Shown();
    // The pointer is cleared when the splash is destroyed, however it closed; Skip lets the
    // splash's own destroy handling go on.
    splash_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
        e.Skip();
        splash_ = nullptr;
    });
}

// Returns whether a splash was open; closing it also closes the splash model.
bool ViewerFrame::CloseSplashIfShown() {
    if (splash_ == nullptr) return false;
    splash_->CloseSplash();
    return true;
}

void ViewerFrame::LoadAddress(const std::string& address) {
    web_->LoadURL(W(address));
}
void ViewerFrame::GoBack() {
    web_->GoBack();
}
void ViewerFrame::GoForward() {
    web_->GoForward();
}
void ViewerFrame::Reload() {
    web_->Reload();
}
void ViewerFrame::StopLoading() {
    web_->Stop();
}
void ViewerFrame::Print() {
    web_->Print();
}
void ViewerFrame::Copy() {
    web_->Copy();
}
void ViewerFrame::SelectAll() {
    web_->SelectAll();
}

void ViewerFrame::Find() {
    // The dialog starts with the last search text, kept in findText_.
    wxTextEntryDialog ask(this, "Find in this page:", "Find", W(findText_));
    if (ask.ShowModal() != wxID_OK) return;
    findText_ = U(ask.GetValue());
    // The answer goes through the frame's status text: a text set on the bar
    // alone was overwritten at once when the frame mirrored its model. The web
    // view answers with the number of matches (0 when there is none).
    const long matches = web_->Find(ask.GetValue());
    frame_.statusText = matches > 0 ? "Found: " + findText_ + " (" + std::to_string(matches) + ")"
                                    : "Not found: " + findText_;
    MirrorFrame();
}

void ViewerFrame::SetZoomLevel(int level) {
    // Out-of-range levels are clamped: 7 gives 4, the largest, and -1 gives 0.
    web_->SetZoom(static_cast<wxWebViewZoom>(std::clamp(level, 0, 4)));
    // MirrorFrame refreshes the text-size pane; before the model exists it is skipped.
    if (model_) MirrorFrame();
}

bool ViewerFrame::IsEnabled(BrowserCommand command) const {
    switch (command) {
        case BrowserCommand::Refresh:
            return !web_->GetCurrentURL().empty();
        case BrowserCommand::Stop:
            return IsLoading();
        // Asking the web view whether it can copy runs a nested event loop, which
        // must not happen inside UI updates: copying is offered whenever a page is shown.
        case BrowserCommand::Copy:
            return !web_->GetCurrentURL().empty();
        case BrowserCommand::SelectAll:
            // Select All is offered whether or not a page is shown.
            return true;
        case BrowserCommand::Find:
            return !web_->GetCurrentURL().empty();
    }
    // Reached only for a value outside the listed commands.
    return false;
}

// Reads WebKit's own is-loading property; wxWebView's busy flag is used only when there is no
// native view.
bool ViewerFrame::IsLoading() const {
    auto* view = static_cast<GObject*>(web_->GetNativeBackend());
    if (view == nullptr) return web_->IsBusy();
    gboolean loading = FALSE;
    g_object_get(view, "is-loading", &loading, nullptr);
    return loading != FALSE;
}

void ViewerFrame::LoadingChanged() {
    // Runs from the GLib signal; closing_ is checked here and again in the deferred call, since
    // the frame may start closing in between.
    if (closing_) return;
    // The toolbar's Stop button is enabled or greyed at once, not at the next idle time.
    CallAfter([this] {
        if (closing_) return;
        SyncHistoryState();
        UpdateCommandStates();
    });
}

std::string ViewerFrame::CurrentAddress() const {
    return U(web_->GetCurrentURL());
}

void ViewerFrame::RunPageScript(const std::string& script) {
    // Fire and forget: the script's result is never read.
    web_->RunScriptAsync(W(script));
}

void ViewerFrame::SetPageScript(const std::string& script) {
    // Removing the user scripts also removes the one wxWebView added for the
    // message channel (window.bvhost); the page script sets the channel up
    // again itself (see PageScript).
    web_->RemoveAllUserScripts();
    web_->AddUserScript(W(script), wxWEBVIEW_INJECT_AT_DOCUMENT_START);
}

// A separator takes id 0, so no choosable item may use 0, which is also the value returned for no
// choice.
int ViewerFrame::ShowPopup(const std::vector<PopupItem>& items) {
    wxMenu menu;
    for (const PopupItem& it : items) {
        if (it.id == 0) {
            menu.AppendSeparator();
            continue;
        }
        // Only checked items become check items, so an unchecked item shows as a plain entry.
        wxMenuItem* mi =
            it.checked ? menu.AppendCheckItem(it.id, W(it.label)) : menu.Append(it.id, W(it.label));
        if (it.checked) mi->Check(true);
        mi->Enable(it.enabled);
    }
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    // Dismissing the menu gives wxID_NONE, which is reported as 0.
    return chosen == wxID_NONE ? 0 : chosen;
}

std::optional<SearchRequest> ViewerFrame::AskSearch(bool bestMatches) {
    SearchDialog dlg(this, bestMatches);
    // A cancel and an empty query both give nothing.
    if (dlg.ShowModal() != wxID_OK || dlg.Query().empty()) return std::nullopt;
    return SearchRequest{dlg.Query(), dlg.MatchCase(), dlg.BestMatches()};
}

void ViewerFrame::RequestClose() {
    // Deferred to the next turn of the event loop, so the close does not run inside the handler
    // that asked for it; OnClose may still defer it while a script runs.
    CallAfter([this] { Close(); });
}
void ViewerFrame::ShowMaximised() {
    Maximize(true);
}
void ViewerFrame::ShowMinimised() {
    Iconize(true);
}
void ViewerFrame::ShowNormal() {
    // Leaves the minimised and maximised states before showing the window normally.
    Iconize(false);
    Maximize(false);
    Show();
}
void ViewerFrame::PlaceAt(int x, int y, int width, int height) {
    // Leaves the minimised and maximised states first, so the size applies to a normal window.
    Iconize(false);
    Maximize(false);
    SetSize(x, y, width, height);
}
WindowRect ViewerFrame::FrameRect() const {
    // In screen coordinates, frame decorations included where wx reports them.
    const wxRect r = GetScreenRect();
    return {r.x, r.y, r.width, r.height};
}
WindowRect ViewerFrame::BrowserRect() const {
    const wxRect r = web_->GetScreenRect();
    return {r.x, r.y, r.width, r.height};
}
WindowRect ViewerFrame::ScreenSize() const {
    return {0, 0, wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
            wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)};
}
void* ViewerFrame::NativeHandle() const {
    return reinterpret_cast<void*>(GetHandle());
}
void ViewerFrame::SoundBeep() {
    wxBell();
}
void ViewerFrame::ShowPrintSetup() {
    wxPageSetupDialog dlg(this);
    dlg.ShowModal();
}
std::optional<std::string> ViewerFrame::AskSavePath(const std::string& title,
                                                    const std::string& folder,
                                                    const std::string& fileName,
                                                    const std::string& filter,
                                                    const std::string& defaultExt) {
    // An empty filter becomes "All files|*"; the dialog asks before overwriting an existing file.
    wxFileDialog dlg(this, W(title), W(folder), W(fileName),
                     W(filter.empty() ? "All files|*" : filter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    std::string path = U(dlg.GetPath());
    // The default extension is added only when the last path part has no dot: "notes" with "txt"
    // gives "notes.txt", "notes.md" stays, and "/a.b/notes" checks only "notes".
    const auto slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!defaultExt.empty() && last.find('.') == std::string::npos) path += "." + defaultExt;
    return path;
}

void ViewerFrame::OnCommand(wxCommandEvent& e) {
    // Exit and the two bar toggles are the frame's own; every other command id goes to the view
    // model.
    const int id = e.GetId();
    if (id == kCmdExit)
        Close();
    else if (id == kCmdToggleToolbar)
        frame_.ToggleToolbar();
    else if (id == kCmdToggleStatusBar)
        frame_.ToggleStatusBar();
    else
        model_->OnCommand(id);
    // Mirroring and updating the command states right away makes menus and toolbar show the
    // command's effect without waiting for idle time.
    MirrorFrame();
    UpdateCommandStates();
}

void ViewerFrame::OnUpdateUi(wxUpdateUIEvent& e) {
    const int id = e.GetId();
    // The bar toggles take their state from the frame model; the range kCmdBack..kCmdLast from the
    // view model once it exists.
    if (id == kCmdToggleToolbar) {
        e.Enable(frame_.toolbarToggleEnabled);
        e.Check(frame_.toolbarVisible);
    } else if (id == kCmdToggleStatusBar) {
        e.Enable(frame_.statusBarToggleEnabled);
        e.Check(frame_.statusBarVisible);
    } else if (id >= kCmdBack && id <= kCmdLast && model_) {
        const bool enabled = model_->IsCommandEnabled(id);
        e.Enable(enabled);
        // Swaps in the lit or grey icon along with the enabled state.
        ShowToolIcon(id, enabled);
        if (IsTextSizeCommand(id) || id == kCmdDarkPages) e.Check(model_->IsCommandChecked(id));
    } else {
        // Ids outside both ranges keep wx's default handling.
        e.Skip();
    }
}

void ViewerFrame::OnNavigating(wxWebViewEvent& e) {
    // A true answer from the model cancels the navigation before the web view starts it.
    if (model_->OnBeforeNavigate(U(e.GetURL()))) e.Veto();
}

void ViewerFrame::OnNavigated(wxWebViewEvent& e) {
    // Back is passed as 2 with CanGoBack and Forward as 1 with CanGoForward, the same pairing
    // SyncHistoryState uses.
    model_->OnCommandStateChange(2, web_->CanGoBack());
    model_->OnCommandStateChange(1, web_->CanGoForward());
    model_->OnNavigated(U(e.GetURL()));
    if (GetStatusBar() != nullptr) GetStatusBar()->SetStatusText(W(model_->HitStatusText()), 2);
    UpdateCommandStates();
}

void ViewerFrame::OnLoaded(wxWebViewEvent& e) {
    model_->OnCommandStateChange(2, web_->CanGoBack());
    model_->OnCommandStateChange(1, web_->CanGoForward());
    const std::string url = U(e.GetURL());
    // about:blank loads still update Back and Forward but are not reported as complete documents
    // and do not reach the pageLoaded hook.
    if (url == "about:blank") return;
    UpdateCommandStates();
    model_->OnDocumentComplete();
    if (hooks_.pageLoaded) {
        // The hook, address and title are copied into the deferred call, which runs after this
        // handler has returned.
        auto hook = hooks_.pageLoaded;
        const std::string title = U(web_->GetCurrentTitle());
        CallAfter([hook, url, title] { hook(url, title); });
    }
}

void ViewerFrame::OnNewWindow(wxWebViewEvent& e) {
    // The modifier keys are read at the time of the event and given to the model, which decides
    // whether the new window's address loads in this view.
    Modifiers held;
    held.shift = wxGetKeyState(WXK_SHIFT);
    held.ctrl = wxGetKeyState(WXK_CONTROL);
    held.alt = wxGetKeyState(WXK_ALT);
    // An allowed new window opens in this view (the viewer has one window).
    if (model_->OnNewWindow(held)) LoadAddress(U(e.GetURL()));
}

void ViewerFrame::OnTitle(wxWebViewEvent& e) {
    // Kept for later use; nothing else happens on a title change.
    title_ = U(e.GetString());
}

void ViewerFrame::OnScriptMessage(wxWebViewEvent& e) {
    // The model sees the message first, so the hit pane, command states and the pageMessage hook
    // all reflect its result.
    const std::string message = U(e.GetString());
    model_->OnPageMessage(message);
    if (GetStatusBar() != nullptr) GetStatusBar()->SetStatusText(W(model_->HitStatusText()), 2);
    UpdateCommandStates();
    if (hooks_.pageMessage) hooks_.pageMessage(message);
}

void ViewerFrame::OnMenuHighlight(wxMenuEvent& e) {
    // Ids of zero or below, such as the value sent when the highlight leaves the menu, are
    // reported as 0.
    frame_.ShowFlyBy(e.GetMenuId() > 0 ? e.GetMenuId() : 0);
}

bool ViewerFrame::PageKey(unsigned keyval, unsigned state) {
    // Masked to Shift, Ctrl and Alt so that lock keys do not matter; only Alt alone qualifies.
    const unsigned mods = state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
    if (closing_ || mods != GDK_MOD1_MASK) return false;
    int id = 0;
    if (keyval == GDK_KEY_Left || keyval == GDK_KEY_KP_Left) id = kCmdBack;
    if (keyval == GDK_KEY_Right || keyval == GDK_KEY_KP_Right) id = kCmdForward;
    if (id == 0) return false;
    // Alt+Left becomes a kCmdBack menu event, handled by OnCommand as if chosen from the menu;
    // returning true keeps WebKit from seeing the key.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
    return true;
}

void ViewerFrame::ShowToolIcon(int id, bool enabled) {
    const auto icons = toolIcons_.find(id);
    if (toolbar_ == nullptr || icons == toolIcons_.end()) return;
    const auto shown = toolLit_.find(id);
    // toolLit_ remembers the icon shown per button, so the bitmap is set only when the enabled
    // state really changes; UI updates run often.
    if (shown != toolLit_.end() && shown->second == enabled) return;
    toolLit_[id] = enabled;
    toolbar_->SetToolNormalBitmap(id, enabled ? icons->second.first : icons->second.second);
}

void ViewerFrame::SyncHistoryState() {
    // Links inside a frame of a page (the start page shows the home page in
    // one) add to the history without a navigation event of the web view, so
    // Back and Forward follow the web view's history itself.
    if (closing_ || !model_) return;
    // The old states are saved so command states are updated only when the web view's history
    // really changed them.
    const int back = model_->BackEnabled;
    const int forward = model_->ForwardEnabled;
    model_->OnCommandStateChange(2, web_->CanGoBack());
    model_->OnCommandStateChange(1, web_->CanGoForward());
    if (back != model_->BackEnabled || forward != model_->ForwardEnabled) UpdateCommandStates();
}

void ViewerFrame::UpdateCommandStates() {
    // wxGTK updates menu items only when their menu opens, and GTK ignores
    // the shortcut of a greyed item: the menus follow every change at once,
    // so that Alt+Left works as soon as Back is possible.
    if (closing_) return;
    // DoMenuUpdates sends UI update events for the menu items now, which reach OnUpdateUi.
    if (GetMenuBar() != nullptr) DoMenuUpdates();
    if (toolbar_ != nullptr) toolbar_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

void ViewerFrame::OnPollTimer(wxTimerEvent&) {
    SyncHistoryState();
    // An activation request brings the window back from minimised and raises it.
    if (hooks_.activationRequested && hooks_.activationRequested()) {
        if (IsIconized()) Iconize(false);
        Show();
        Raise();
    }
}

void ViewerFrame::ScriptEnded() {
    // Never drops below zero, so an extra ScriptEnded is harmless.
    if (scriptDepth_ > 0) --scriptDepth_;
    if (scriptDepth_ == 0 && closeDeferred_ && !closing_) {
        // Not from inside the handler whose run just ended: at the next turn of the loop.
        CallAfter([this] {
            // Checked again in the deferred call: another script run may have started, or the
            // frame may have begun closing, since it was queued.
            if (closing_ || scriptDepth_ > 0) return;
            closeDeferred_ = false;
            // Close(true) forces the close, so it cannot be vetoed; OnClose then runs with no
            // script active.
            Close(true);
        });
    }
}

void ViewerFrame::OnClose(wxCloseEvent& e) {
    // A second close event during the close is ignored.
    if (closing_) return;
    if (scriptDepth_ > 0) {
        // A script runs below this event (events are pumped between its
        // commands): the frame and its view stay until the run has ended.
        closeDeferred_ = true;
        // If the event cannot be vetoed the handler still returns without destroying; the close
        // happens once ScriptEnded runs.
        if (e.CanVeto()) e.Veto();
        return;
    }
    // Set first so LoadingChanged, PageKey, SyncHistoryState, UpdateCommandStates and ScriptEnded
    // stop acting from here on.
    closing_ = true;
    poll_.Stop();
    if (hooks_.closing) hooks_.closing();
    CloseSplashIfShown();
    // The model runs its exit action and clean-up while the web view still exists.
    model_->OnDestroy();  // exit action, then the clean-up
    // The closed hook is copied before Destroy, so the call after it does not read a member of the
    // frame being destroyed.
    auto closed = hooks_.closed;
    Destroy();
    if (closed) closed();
}

}  // namespace bv::viewer::views
