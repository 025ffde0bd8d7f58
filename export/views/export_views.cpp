#include "export/views/export_views.h"

#include <wx/choice.h>

#include "export/frm_save_xml.h"
#include "export/frm_sql.h"
#include "export/views/form_dialog.h"

namespace vm::exporter::views {

using vm::views::FormDialog;

void ShowSqlWindow(wxWindow* parent, frmSql& m) {
    m.Form_Load();
    FormDialog d(parent, m.caption, m.lblBanner.caption);
    auto* file = d.AddTextRow("File Name:", m.txtFileName);
    d.AddTextRow("Table Name:", m.txtTableName);
    d.AddTextRow("Title field name:", m.txtTitleFieldName);
    d.AddTextRow("Article field name:", m.txtArticleFieldName);
    d.AddTextRow("No. of article to insert:", m.txtnoarticletoinsert);
    d.fields->Add(new wxStaticText(&d, wxID_ANY, "Statement style:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* style = new wxChoice(&d, wxID_ANY);
    d.fields->Add(style, 1, wxEXPAND);
    d.sync.Choice(style, m.cmbSqlStyle);
    (void)file;
    d.AddCommand(m.lblBrowse.caption, [&m] { m.lblBrowse_Click(); });
    d.AddCommand(m.cmdSave.caption, [&m] { m.cmdSave_Click(); })->SetDefault();
    d.AddCommand(m.cmdcancel.caption, [&m] { m.cmdcancel_Click(); });
    d.isClosed = [&m] { return m.closed; };
    d.AfterEvent();
    d.Fit();
    d.ShowModal();
}

void ShowSaveXmlWindow(wxWindow* parent, frmSaveXml& m) {
    m.Form_Load();
    FormDialog d(parent, m.caption, m.lblBanner.caption);
    d.AddTextRow("File Name:", m.txtFileName);
    d.AddTextRow("No. of record:", m.txtnoofrecord);
    d.AddTextRow("URL:", m.txturl);
    d.AddTextRow("No of characters in description:", m.txtnoofchr);
    d.AddCommand(m.lblBrowse.caption, [&m] { m.lblBrowse_Click(); });
    d.AddCommand(m.cmdSave.caption, [&m] { m.cmdSave_Click(); })->SetDefault();
    d.AddCommand(m.cmdcancel.caption, [&m] { m.cmdcancel_Click(); });
    d.isClosed = [&m] { return m.closed; };
    d.AfterEvent();
    d.Fit();
    d.ShowModal();
}

}  // namespace vm::exporter::views
