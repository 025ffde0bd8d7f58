/*
 * Builds the wx dialogs for three models: the save-pages options, the template editor and the
 * template preview. Each function lays out its controls and binds them to the model's fields
 * through the FormDialog's sync helper. It forwards command and link clicks to the model's
 * handlers and runs the dialog modally until the model reports closed. The models reach back into
 * the views through hooks (showPreview, showEditTemplate, refresh) set before showing, and the
 * save-pages window clears its two hooks after ShowModal returns. Layout sizes pass to and from
 * the models in twips.
 */
#include "site/views/site_views.h"

#include <wx/busyinfo.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <algorithm>
#include <memory>

#include "controls/wx/accessible.h"
#include "controls/wx/form_dialog.h"
#include "site/frm_edit_template.h"
#include "site/frm_preview.h"
#include "site/frm_save_pages.h"

namespace vm::site::views {

using vm::views::FormDialog;
using vm::views::Wx;

namespace {
// The models measure the preview's layout in twips; 15 twips make a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;
}  // namespace

// The model decides where the browser goes. The client size goes to Form_Resize in twips together
// with the minimized state, and the browser rectangle the model returns is converted back. For
// example, a client 800 pixels wide is passed as 12000 twips.
void ShowPreviewWindow(wxWindow* parent, frmPreview& m) {
    wxDialog d(parent, wxID_ANY, Wx(m.caption), wxDefaultPosition, wxSize(900, 700),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX);
    wxWebView* web = wxWebView::New(&d, wxID_ANY);
    auto place = [&] {
        const wxSize s = d.GetClientSize();
        m.Form_Resize(s.x * kTwipsPerPixel, s.y * kTwipsPerPixel, d.IsIconized());
        web->SetSize(m.browser.left / kTwipsPerPixel, m.browser.top / kTwipsPerPixel,
                     m.browser.width / kTwipsPerPixel, m.browser.height / kTwipsPerPixel);
    };
    // Skip lets the default size handling run after the browser has been placed.
    d.Bind(wxEVT_SIZE, [&](wxSizeEvent& e) {
        place();
        e.Skip();
    });
    // The model builds the caption from the page title, and the dialog title is then read back
    // from the model.
    web->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, [&](wxWebViewEvent& e) {
        m.WebBrowser1_TitleChange(std::string(e.GetString().utf8_str()));
        d.SetTitle(Wx(m.caption));
    });
    // Placing once before loading starts the web view at the model's rectangle rather than at its
    // default size.
    place();
    // A file URL with its characters escaped, so a folder name holding "#", "%"
    // or blanks still names the preview file.
    web->LoadURL(wxFileName::FileNameToURL(wxFileName(Wx(m.address))));
    d.ShowModal();
}

// The editor is one growable cell holding a monospace, non-wrapping multiline box bound to
// txtEditTemp. Its three commands call the model, and the dialog ends when m.closed is set.
void ShowEditTemplateWindow(wxWindow* parent, frmEditTemplate& m) {
    FormDialog d(parent, m.caption, m.lblBanner.caption);
    d.fields->SetCols(1);
    d.fields->AddGrowableRow(0, 1);
    auto* text = new wxTextCtrl(&d, wxID_ANY, "", wxDefaultPosition, wxSize(760, 480),
                                wxTE_MULTILINE | wxTE_DONTWRAP);
    text->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    d.fields->Add(text, 1, wxEXPAND);
    d.sync.Text(text, m.txtEditTemp);
    vm::views::SetAccessibleName(text, "Template text");
    // The preview opens as a child of this editor. The hook captures the local dialog, so it can
    // only be used while this function runs.
    m.showPreview = [&d](frmPreview& p) { ShowPreviewWindow(&d, p); };
    d.AddCommand(m.cmdSave.caption, [&m] { m.cmdSave_Click(); });
    d.AddCommand(m.cmdPreview.caption, [&m] { m.cmdPreview_Click(); });
    d.AddCommand(m.cmdExit.caption, [&m] { m.cmdExit_Click(); });
    d.isClosed = [&m] { return m.closed; };
    d.AfterEvent();
    d.Fit();
    d.ShowModal();
}

void ShowSavePagesWindow(wxWindow* parent, frmSavePages& m) {
    FormDialog d(parent, m.caption, m.lblBanner.caption);
    // Form_Load runs first so the model's fields are filled before any control is bound to them.
    m.Form_Load();
    d.fields->SetCols(1);
    d.fields->AddGrowableRow(0, 1);
    auto* tabs = new wxNotebook(&d, wxID_ANY);
    d.fields->Add(tabs, 1, wxEXPAND);

    // "General Settings"
    auto* general = new wxPanel(tabs);
    auto* gsizer = new wxBoxSizer(wxVERTICAL);
    // Two columns (a label, then its field) with an 8-pixel vertical and a 10-pixel horizontal
    // gap. Only the field column grows.
    auto* grid = new wxFlexGridSizer(2, 8, 10);
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(general, wxID_ANY, "Output Folder:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    auto* folder = new wxTextCtrl(general, wxID_ANY, "", wxDefaultPosition, wxSize(320, -1));
    d.sync.Text(folder, m.txtConfigOutputFolder);
    vm::views::SetAccessibleName(folder, "Output Folder:");
    folderRow->Add(folder, 1, wxALIGN_CENTER_VERTICAL);
    d.AddCommand(
        m.cmdConfigBrowseOutputFolder.caption, [&m] { m.cmdConfigBrowseOutputFolder_Click(); },
        general, folderRow);
    grid->Add(folderRow, 1, wxEXPAND);
    auto* templLabel = new wxStaticText(general, wxID_ANY, "Template:");
    grid->Add(templLabel, 0, wxALIGN_CENTER_VERTICAL);
    auto* templRow = new wxBoxSizer(wxHORIZONTAL);
    auto* templ = new wxChoice(general, wxID_ANY);
    vm::views::SetAccessibleLabel(templLabel, templ);
    d.sync.Choice(templ, m.cmbConfigTemplates);
    templRow->Add(templ, 1, wxEXPAND);
    auto* edit = new wxHyperlinkCtrl(general, wxID_ANY, Wx(m.lblEditTemplate.caption), "");
    // AfterEvent follows the link click so the dialog catches up with whatever the handler changed
    // or opened.
    edit->Bind(wxEVT_HYPERLINK, [&](wxHyperlinkEvent&) {
        m.lblEditTemplate_Click();
        d.AfterEvent();
    });
    templRow->Add(edit, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    grid->Add(templRow, 1, wxEXPAND);
    // The empty cell keeps the "get more" link in the field column.
    grid->AddSpacer(0);
    auto* more = new wxHyperlinkCtrl(general, wxID_ANY, Wx(m.lblGetMoreTemplates.caption), "");
    more->Bind(wxEVT_HYPERLINK, [&](wxHyperlinkEvent&) {
        m.lblGetMoreTemplates_Click();
        d.AfterEvent();
    });
    grid->Add(more);
    d.AddTextRow("File Extension:", m.txtConfigFileExtension, general, grid);
    d.AddTextRow("Replace space by: ", m.txtConfigReplaceChar, general, grid);
    // The check boxes and the remaining fields share the grid, so every
    // field of the tab starts at the same place.
    for (controls::CheckBox* c : {&m.chkConfigFileNamesSmallCase, &m.chkConfigCreateSiteMap,
                                  &m.chkConfigCreateIndex, &m.chkSkipRepeats}) {
        auto* box = new wxCheckBox(general, wxID_ANY, Wx(c->caption));
        d.sync.Check(box, *c);
        // The spacer fills the label column so each check box lines up with the fields above it.
        grid->AddSpacer(0);
        grid->Add(box, 0);
    }
    d.AddTextRow("Number of links in menu per page:", m.txtConfigLinkCount, general, grid);
    d.AddTextRow("Number of pages to generate:", m.txtConfigNoOfpage, general, grid);
    d.AddTextRow("Navigation Link Name: ", m.txtNavigationLinkName, general, grid);
    gsizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    general->SetSizer(gsizer);
    tabs->AddPage(general, Wx(m.SSTab1.captions[0]));

    // "Custom Content"
    auto* custom = new wxPanel(tabs);
    auto* cgrid = new wxFlexGridSizer(2, 8, 10);
    cgrid->AddGrowableCol(1, 1);
    d.AddTextRow("Ad code for top of the page", m.txtTopCode, custom, cgrid);
    d.AddTextRow("Ad code for the left of the page", m.txtLeftCode, custom, cgrid);
    d.AddTextRow("Ad code for the right of the page", m.txtRightCode, custom, cgrid);
    d.AddTextRow("Copyright and other content for the bottom of the page", m.txtBottomCode, custom,
        cgrid);
    auto* csizer = new wxBoxSizer(wxVERTICAL);
    csizer->Add(cgrid, 1, wxEXPAND | wxALL, 10);
    custom->SetSizer(csizer);
    tabs->AddPage(custom, Wx(m.SSTab1.captions[1]));

    auto* gauge = new wxGauge(&d, wxID_ANY, 100);
    // The gauge and the uniqueness line go in at positions 2 and 3 of the dialog's main sizer,
    // after the first two items already there.
    d.main->Insert(2, gauge, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
    d.sync.Gauge(gauge, m.prgBuild);
    // The uniqueness line of the last build, under the progress bar.
    auto* uniqueness = new wxStaticText(&d, wxID_ANY, "");
    d.main->Insert(3, uniqueness, 0, wxLEFT | wxRIGHT | wxTOP, 12);

    d.AddCommand(m.cmdcancel.caption, [&m] { m.cmdcancel_Click(); });
    d.AddCommand(m.cmdSave.caption, [&m] { m.cmdSave_Click(); });
    // Generate is made the default button, so Enter runs it.
    d.AddCommand(m.cmdGenwebpages.caption, [&m] { m.cmdGenwebpages_Click(); })->SetDefault();

    // Holds a busy cursor only while the model's hourglass flag is set. Resetting the pointer ends
    // it.
    std::unique_ptr<wxBusyCursor> busy;
    // On every refresh, this rewraps the uniqueness text, follows the model's tab and enables or
    // disables the whole dialog. It creates the busy cursor only when none exists, so at most one
    // is held.
    d.onRefresh = [&] {
        d.ShowWrapped(uniqueness, m.lblUniqueness.caption);
        tabs->SetSelection(m.SSTab1.tab);
        d.Enable(m.enabled);
        if (m.hourglass && !busy) busy = std::make_unique<wxBusyCursor>();
        if (!m.hourglass) busy.reset();
        d.Layout();
    };
    // The user's tab choice is written back so the next refresh does not switch the tab away
    // again.
    tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED,
               [&](wxBookCtrlEvent& e) { m.SSTab1.tab = e.GetSelection(); });
    // Lets the model push its state to the screen during a long build. Update repaints at once
    // instead of waiting for the event loop.
    m.refresh = [&] {
        d.sync.Refresh();
        d.onRefresh();
        d.Update();
    };
    m.showEditTemplate = [&d](frmEditTemplate& ed) { ShowEditTemplateWindow(&d, ed); };
    d.isClosed = [&m] { return m.closed; };
    d.AfterEvent();
    d.Fit();
    // The notebook guesses the height of its tab strip before it is shown
    // and guesses short, which squeezes the last fields of a page. Whenever a
    // page gets its real size and it is less than the page needs, the window
    // grows by what is lacking (it never shrinks, so this settles at once).
    auto fitPages = [&d, general, custom] {
        int lackX = 0, lackY = 0;
        for (wxWindow* page : {static_cast<wxWindow*>(general), static_cast<wxWindow*>(custom)}) {
            const wxSize need = page->GetBestSize();
            const wxSize have = page->GetClientSize();
            // A size of 1 pixel or less in either direction means the page has no real size yet.
            if (have.x <= 1 || have.y <= 1) continue;  // a page not laid out yet
            lackX = std::max(lackX, need.x - have.x);
            lackY = std::max(lackY, need.y - have.y);
        }
        if (lackX > 0 || lackY > 0) {
            d.SetSize(d.GetSize() + wxSize(lackX, lackY));
            d.SetMinSize(d.GetSize());
        }
    };
    for (wxWindow* page : {static_cast<wxWindow*>(general), static_cast<wxWindow*>(custom)})
        page->Bind(wxEVT_SIZE, [&d, fitPages](wxSizeEvent& e) {
            e.Skip();
            if (d.IsShown()) d.CallAfter(fitPages);
        });
    d.ShowModal();
    // The hooks capture this function's locals, so they are cleared before those go out of scope.
    m.refresh = nullptr;
    m.showEditTemplate = nullptr;
}

}  // namespace vm::site::views
