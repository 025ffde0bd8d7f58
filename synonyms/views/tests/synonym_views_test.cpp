// Smoke test of the real synonym windows under a display (xvfb-run -a):
// the frame mirrors the model's rows and texts, closing hides it, and the
// confirm dialog runs modally and ends through the model.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "controls/wx/list_view_ctrl.h"
#include "engine/config_page.h"
#include "engine/engine.h"
#include "platform/fake/fake_page_fetch_service.h"
#include "platform/fake/fake_services.h"
#include "synonyms/frm_confirm_options.h"
#include "synonyms/frm_suggestions.h"
#include "synonyms/views/synonym_views.h"

namespace vm::synonyms::views {
namespace {

// Main-window link for the test: every call does nothing except cmdVerifyTryAgain_Click, which
// counts into regenerated, and IsProcessingArticle, which always reports false.
class NoMain : public MainWindowLink {
  public:
    void ShowMainWindow() override {}
    void HideMainWindow() override {}
    void SetButton(bool) override {}
    void BringVerifyPageToFront() override {}
    void cmdVerifyTryAgain_Click() override { ++regenerated; }
    void ShowWaitWindow() override {}
    void CloseWaitWindow() override {}
    bool IsProcessingArticle() const override { return false; }
    void FinishCancelAfterPass() override {}
    int regenerated = 0;
};

// Saves a picture of window w as <VM_SCREENSHOT_DIR>/<name>.png when that variable is set.
void Screenshot(wxWindow* w, const char* name) {
    // Without VM_SCREENSHOT_DIR nothing is drawn or saved, so ordinary runs skip all screen
    // copying.
    const char* dir = std::getenv("VM_SCREENSHOT_DIR");
    if (!dir) return;
    w->Raise();
    w->Update();
    // Several yields let pending paint events run, so the window's pixels are current before they
    // are copied.
    for (int i = 0; i < 5; ++i)
        wxYield();
    wxWindowDC src(w);
    const wxSize size = w->GetSize();
    wxBitmap bmp(size);
    wxMemoryDC dst(bmp);
    dst.Blit(0, 0, size.x, size.y, &src, 0, 0);
    // The bitmap is taken out of the memory DC before saving so the blitted drawing is in it;
    // saving as PNG needs the handlers added by wxInitAllImageHandlers.
    dst.SelectObject(wxNullBitmap);
    bmp.SaveFile(wxString(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

// Depth-first walk over all descendants that keeps each window of type T, parents before their
// children and children in GetChildren order, so index 0 is the first such control met.
template <class T>
void Collect(wxWindow* w, std::vector<T*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        Collect(c, out);
    }
}

// A bare application so wxEntryStart can set up wx without a main loop; OnInit has nothing to
// build.
class App : public wxApp {
  public:
    bool OnInit() override { return true; }
};

TEST(SynonymViews, FrameMirrorsTheModelAndConfirmDialogIsModal) {
    int argc = 1;
    char name[] = "synonyms_gui_tests";
    char* argv[] = {name, nullptr};
    wxApp::SetInstance(new App);
    // wxEntryStart fails when no display can be opened; the test is then skipped, not failed.
    if (!wxEntryStart(argc, argv)) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();

    // A directory per process id, so concurrent runs do not share data files; it is removed at the
    // end.
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vm_syn_gui_" +
                            std::to_string(::getpid());
    std::filesystem::create_directories(dir + "/data");
    // The data file for brown; its text "tan, dark" is what the frame must later show beside
    // brown.
    std::ofstream(dir + "/data/brown.dat") << "tan, dark";
    platform::fake::FakeServices fakes;
    platform::fake::FakePageFetchService fetch;
    fakes.services.Provide<platform::PageFetchService>(fetch);
    // The page served for the word Quick; its Synonyms line "fast, rapid" is what the confirm
    // dialog must list.
    fetch.AddPage("http://thesaurus.test/search?q=Quick",
                  "Main Entry:  quick\r\nPart of Speech:  adj\r\nDefinition:  x\r\nSynonyms:  "
                  "fast, rapid\r\n");
    engine::ConfigPage config(fakes.services);
    config.Load();
    engine::Engine eng(dir, config, fakes.services);
    eng.bCancelled = false;
    NoMain main;
    ThesaurusSettings settings;
    settings.searchAddress = "http://thesaurus.test/search?q=";
    {
        // Model and views live in this block so both are gone before the directory is removed and
        // wx is cleaned up.
        frmSuggestions model(eng, fakes.services, main, settings);
        auto views = CreateSynonymViews(model, nullptr);
        wxFrame* frame = views->SuggestionsFrame();
        ASSERT_NE(frame, nullptr);

        // The confirm dialog: check it is modal and filled, then close it by its close box.
        int dialogs = 0;
        // The modal dialog runs its own event loop inside the calls below, so its checks run from
        // a timer that fires every 100 ms within that loop.
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* d = dynamic_cast<wxDialog*>(w);
                // Only a modal dialog is inspected; the frame and any other top-level windows are
                // passed over.
                if (!d || !d->IsModal()) continue;
                ++dialogs;
                EXPECT_EQ(d->GetTitle(), "Quick: confirm suggestions");
                std::vector<vm::views::ListViewCtrl*> lists;
                Collect(d, lists);
                ASSERT_EQ(lists.size(), 1u);
                EXPECT_EQ(lists[0]->RowCount(), 1);
                EXPECT_EQ(lists[0]->CellText(0, 1), "fast, rapid");
                Screenshot(d, "confirm_window");
                // Closed by its close box, the dialog delivers nothing, which the check on the
                // model's first item below confirms.
                d->Close();
            }
        });
        timer.Start(100);

        model.Show();
        eng.SplitArticle("Quick brown ", "The brown fox. ");
        model.ClearLists();
        // Title words go to list 0 and content words to list 1; the one modal dialog appears
        // during this phase.
        for (const auto& t : eng.sTitleWords)
            model.AddItems(t, 0);
        for (const auto& t : eng.sContentWords)
            model.AddItems(t, 1);
        // The timer is stopped before the counts are checked, so no later tick can open or count
        // anything.
        timer.Stop();
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(frame->IsShown());

        std::vector<vm::views::ListViewCtrl*> lists;
        Collect(frame, lists);
        ASSERT_EQ(lists.size(), 2u);
        // Each list shows exactly as many rows as its model list holds.
        EXPECT_EQ(lists[0]->RowCount(), model.lstSuggestions[0].Count());
        EXPECT_EQ(lists[1]->RowCount(), model.lstSuggestions[1].Count());
        EXPECT_EQ(lists[0]->CellText(2, 0), "brown");
        EXPECT_EQ(lists[0]->CellText(2, 1), "tan, dark");
        // The model's items count from 1: row 0 of the list is Item(1), and row 2 (brown) is
        // Item(3), as the selection check below shows.
        EXPECT_EQ(model.lstSuggestions[0].Item(1).SubItem(1), "")
            << "the dialog was closed: nothing delivered";

        // Selecting a row through the list reaches the model; typing reaches the row.
        lists[0]->Select(lists[0]->ItemOfRow(2));
        // Select alone sends no selection event, so the event is built and processed by hand to
        // reach the model's handler.
        wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, lists[0], lists[0]->ItemOfRow(2));
        lists[0]->ProcessWindowEvent(select);
        wxYield();
        // Row 2 selected gives the label "3", the model's 1-based item number.
        EXPECT_EQ(model.lblItem.caption, "3");
        std::vector<wxTextCtrl*> texts;
        Collect(frame, texts);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0]->GetValue(), "tan, dark");
        // SetValue sends a text-changed event, and through it the edit reaches Item(3) of the
        // model.
        texts[0]->SetValue("tan, dark, umber");
        EXPECT_EQ(model.lstSuggestions[0].Item(3).SubItem(1), "tan, dark, umber");

        Screenshot(frame, "suggestions_window");
        // Closing hides the frame and keeps it.
        frame->Close();
        wxYield();
        EXPECT_FALSE(model.visible);
        EXPECT_FALSE(frame->IsShown());
        EXPECT_EQ(views->SuggestionsFrame(), frame);
        // Closing the frame calls the main window's try-again at least once, counted by NoMain.
        EXPECT_GE(main.regenerated, 1);
        // The views are destroyed while the model still exists; the yield then handles pending
        // window deletions.
        views.reset();
        wxYield();
    }
    std::filesystem::remove_all(dir);
    // Pairs with the successful wxEntryStart above.
    wxEntryCleanup();
}

}  // namespace
}  // namespace vm::synonyms::views
