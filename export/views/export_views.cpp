/*
 * Builds the wx dialogs for the SQL and RSS export models on FormDialog. Text rows and check boxes
 * are tied to model controls through d.sync, each command calls the model's handler, and isClosed
 * lets the dialog end once the model sets closed. While the dialog runs, the model's refresh hook
 * pushes model changes back into the widgets and the uniqueness line. The hook is cleared when
 * ShowModal returns, because it refers to the local dialog.
 */
#include "export/views/export_views.h"

#include <wx/checkbox.h>
#include <wx/choice.h>

#include "export/frm_save_xml.h"
#include "export/frm_sql.h"
#include "controls/wx/accessible.h"
#include "controls/wx/form_dialog.h"

namespace vm::exporter::views {

using vm::views::FormDialog;

namespace {
// Escape closes the window as its Cancel command does.
void CancelOnEscape(FormDialog& d, wxButton* cancel) {
    // SetEscapeId makes Escape act as a click on that button.
    d.SetEscapeId(cancel->GetId());
}

// The "Skip repeated variants" row and the uniqueness line of the last export.
void AddBatchRow(FormDialog& d, controls::CheckBox& skip, const controls::Label& line) {
    // An empty label fills the label column, so the check box lines up under the field boxes.
    d.fields->Add(new wxStaticText(&d, wxID_ANY, ""), 0);
    auto* box = new wxCheckBox(&d, wxID_ANY, vm::views::Wx(skip.caption));
    box->SetToolTip(vm::views::Wx(skip.toolTip));
    d.fields->Add(box, 0);
    d.sync.Check(box, skip);
    auto* text = new wxStaticText(&d, wxID_ANY, "");
    // Inserted just before the main sizer's last item.
    d.main->Insert(d.main->GetItemCount() - 1, text, 0, wxLEFT | wxRIGHT, 12);
    // The earlier onRefresh is kept and called first, so chained hooks all run; line is held by
    // reference, so its newest caption is shown.
    auto previous = d.onRefresh;
    d.onRefresh = [previous, text, &line, &d] {
        if (previous) previous();
        d.ShowWrapped(text, line.caption);
    };
}
}  // namespace

void ShowSqlWindow(wxWindow* parent, frmSql& m) {
    // The model is loaded before the rows are built, so the widgets start from the loaded values.
    m.Form_Load();
    FormDialog d(parent, m.caption, m.lblBanner.caption);
    d.AddTextRow("File Name:", m.txtFileName);
    d.AddTextRow("Table Name:", m.txtTableName);
    d.AddTextRow("Title field name:", m.txtTitleFieldName);
    d.AddTextRow("Article field name:", m.txtArticleFieldName);
    d.AddTextRow("No. of article to insert:", m.txtnoarticletoinsert);
    auto* styleLabel = new wxStaticText(&d, wxID_ANY, "Statement style:");
    d.fields->Add(styleLabel, 0, wxALIGN_CENTER_VERTICAL);
    auto* style = new wxChoice(&d, wxID_ANY);
    // Ties the label to the choice, so a screen reader names the choice.
    vm::views::SetAccessibleLabel(styleLabel, style);
    d.fields->Add(style, 1, wxEXPAND);
    d.sync.Choice(style, m.cmbSqlStyle);
    AddBatchRow(d, m.chkSkipRepeats, m.lblUniqueness);
    d.AddCommand(m.lblBrowse.caption, [&m] { m.lblBrowse_Click(); });
    d.AddCommand(m.cmdSave.caption, [&m] { m.cmdSave_Click(); })->SetDefault();
    CancelOnEscape(d, d.AddCommand(m.cmdcancel.caption, [&m] { m.cmdcancel_Click(); }));
    d.isClosed = [&m] { return m.closed; };
    d.AfterEvent();
    d.Fit();
    m.refresh = [&d] {
        d.sync.Refresh();
        d.onRefresh();
        d.Update();
    };
    d.ShowModal();
    // Cleared because the hook holds a reference to d, which is destroyed when this function
    // returns.
    m.refresh = nullptr;
}

void ShowSaveXmlWindow(wxWindow* parent, frmSaveXml& m) {
    m.Form_Load();
    FormDialog d(parent, m.caption, m.lblBanner.caption);
    d.AddTextRow("File Name:", m.txtFileName);
    d.AddTextRow("No. of record:", m.txtnoofrecord);
    d.AddTextRow("URL:", m.txturl);
    d.AddTextRow("No of characters in description:", m.txtnoofchr);
    // The same empty-label spacer keeps the Standard RSS check box in the control column.
    d.fields->Add(new wxStaticText(&d, wxID_ANY, ""), 0);
    auto* standard = new wxCheckBox(&d, wxID_ANY, vm::views::Wx(m.chkStandardRss.caption));
    standard->SetToolTip(vm::views::Wx(m.chkStandardRss.toolTip));
    d.fields->Add(standard, 0);
    d.sync.Check(standard, m.chkStandardRss);
    AddBatchRow(d, m.chkSkipRepeats, m.lblUniqueness);
    d.AddCommand(m.lblBrowse.caption, [&m] { m.lblBrowse_Click(); });
    d.AddCommand(m.cmdSave.caption, [&m] { m.cmdSave_Click(); })->SetDefault();
    CancelOnEscape(d, d.AddCommand(m.cmdcancel.caption, [&m] { m.cmdcancel_Click(); }));
    d.isClosed = [&m] { return m.closed; };
    d.AfterEvent();
    d.Fit();
    m.refresh = [&d] {
        d.sync.Refresh();
        d.onRefresh();
        d.Update();
    };
    d.ShowModal();
    m.refresh = nullptr;
}

}  // namespace vm::exporter::views
