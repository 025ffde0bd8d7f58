#include "export/views/spintax_view.h"

#include "export/frm_spintax.h"
#include "controls/wx/form_dialog.h"

namespace vm::exporter::views {

using vm::views::FormDialog;

void ShowSpintaxWindow(wxWindow* parent, frmSpintax& m) {
    m.Form_Load();
    FormDialog d(parent, m.caption, m.lblBanner.caption);
    d.AddTextRow("File Name:", m.txtFileName)->SetMinSize(wxSize(320, -1));
    auto* note = new wxStaticText(&d, wxID_ANY, vm::views::Wx(m.lblNote.caption));
    note->Wrap(420);
    d.main->Insert(d.main->GetItemCount() - 1, note, 0, wxALL, 8);
    d.AddCommand(m.lblBrowse.caption, [&m] { m.lblBrowse_Click(); });
    d.AddCommand(m.cmdSave.caption, [&m] { m.cmdSave_Click(); })->SetDefault();
    d.AddCommand(m.cmdcancel.caption, [&m] { m.cmdcancel_Click(); });
    d.isClosed = [&m] { return m.closed; };
    d.AfterEvent();
    d.Fit();
    d.ShowModal();
}

}  // namespace vm::exporter::views
