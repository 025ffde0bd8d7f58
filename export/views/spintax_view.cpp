#include "export/views/spintax_view.h"

#include "export/frm_spintax.h"
#include "controls/wx/form_dialog.h"

namespace vm::exporter::views {

using vm::views::FormDialog;

void ShowSpintaxWindow(wxWindow* parent, frmSpintax& m) {
    m.Form_Load();
    FormDialog d(parent, m.caption, m.lblBanner.caption);
    wxTextCtrl* file = d.AddTextRow("File Name:", m.txtFileName);
    file->SetMinSize(wxSize(320, -1));
    // Named with its label, so a screen reader says what the box is for.
    auto* note = new wxStaticText(&d, wxID_ANY, vm::views::Wx(m.lblNote.caption));
    note->Wrap(420);
    d.main->Insert(d.main->GetItemCount() - 1, note, 0, wxALL, 8);
    d.AddCommand(m.lblBrowse.caption, [&m] { m.lblBrowse_Click(); });
    d.AddCommand(m.cmdSave.caption, [&m] { m.cmdSave_Click(); })->SetDefault();
    // Escape closes the window as its Cancel command does.
    d.SetEscapeId(d.AddCommand(m.cmdcancel.caption, [&m] { m.cmdcancel_Click(); })->GetId());
    d.isClosed = [&m] { return m.closed; };
    d.AfterEvent();
    d.Fit();
    d.ShowModal();
}

}  // namespace vm::exporter::views
