/*
 * Shows a controls::ListView in a virtual wxDataViewCtrl whose Rows model reads cell text, tick
 * state and attributes straight from the model's items by row index. The control keeps shown_, a
 * snapshot of each row as last shown. Sync compares shown_ with the model to report appended,
 * changed or reset rows to the native list, then copies the model's selection and enabled state.
 * syncing_ mutes onSelect while Sync moves the selection, so only user selections reach the owner.
 * Ticking a box writes the model and shown_ at once and calls onCheck.
 */
#include "controls/wx/list_view_ctrl.h"

#include <algorithm>

#include "controls/wx/accessible.h"

namespace vm::views {

namespace {

wxString W(const std::string& s) {
    return wxString::FromUTF8(s.c_str());
}

}  // namespace

// The rows as the native list reads them, straight from the model.
class ListViewCtrl::Rows : public wxDataViewVirtualListModel {
  public:
    Rows(ListViewCtrl& owner, controls::ListView& model)
        : wxDataViewVirtualListModel(static_cast<unsigned>(model.Count())),
          owner_(owner),
          model_(model) {}

    unsigned GetColumnCount() const override {
        // With tick boxes, native column 0 is the tick and text column c sits at native column c +
        // 1.
        return static_cast<unsigned>(model_.columns.size() + (model_.checkBoxes ? 1 : 0));
    }
    wxString GetColumnType(unsigned col) const override {
        return model_.checkBoxes && col == 0 ? "bool" : "string";
    }
    void GetValueByRow(wxVariant& v, unsigned row, unsigned col) const override {
        // A row beyond the model's items, as when the model shrank before Sync ran, shows an empty
        // cell.
        if (row >= model_.items.size()) {
            v = wxString();
            return;
        }
        const auto& item = model_.items[row];
        if (model_.checkBoxes) {
            if (col == 0) {
                v = item.checked;
                return;
            }
            // Maps the native column back to a text column, so column 1 with tick boxes reads the
            // item's own text.
            --col;
        }
        // Text column 0 is the item's text; any other column is fetched with SubItem using the
        // same index.
        const std::string text = col == 0 ? item.text : item.SubItem(static_cast<int>(col));
        v = W(owner_.display ? owner_.display(static_cast<int>(col), text) : text);
    }
    bool SetValueByRow(const wxVariant& v, unsigned row, unsigned col) override {
        if (!model_.checkBoxes || col != 0 || row >= model_.items.size()) return false;
        const bool on = v.GetBool();
        model_.items[row].checked = on;
        // Updating shown_ as well keeps the next Sync from reporting this row as changed.
        owner_.shown_.at(row).checked = on;
        if (owner_.onCheck) owner_.onCheck(static_cast<int>(row), on);
        return true;
    }
    bool GetAttrByRow(unsigned row, unsigned, wxDataViewItemAttr& attr) const override {
        if (row >= model_.items.size()) return false;
        const auto& item = model_.items[row];
        // Returning false keeps the default look, so plain rows carry no attribute.
        if (!item.bold && item.foreColor == 0) return false;
        if (item.bold) attr.SetBold(true);
        const std::uint32_t c = item.foreColor;
        // foreColor is read as 0xRRGGBB, so 0x336699 gives red 0x33, green 0x66 and blue 0x99; 0
        // keeps the default colour.
        if (c) attr.SetColour(wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        return true;
    }

  private:
    ListViewCtrl& owner_;
    controls::ListView& model_;
};

ListViewCtrl::Shown ListViewCtrl::Snapshot(const controls::ListItem& item) {
    return Shown{item.text, item.subItems, item.checked, item.bold, item.foreColor};
}

ListViewCtrl::ListViewCtrl(wxWindow* parent, controls::ListView& model, const std::string& name,
                           const wxSize& size)
    : wxDataViewCtrl(parent, wxID_ANY, wxDefaultPosition, size,
                     wxDV_SINGLE | wxDV_ROW_LINES | wxDV_HORIZ_RULES),
      model_(model) {
    rows_ = new Rows(*this, model_);
    // AssociateModel takes its own reference, so after DecRef the control holds rows_ alive and
    // the plain pointer stays valid as long as the control.
    AssociateModel(rows_);
    rows_->DecRef();  // the control keeps it
    // col numbers the native model columns, so with tick boxes the text columns start at 1.
    unsigned col = 0;
    if (model_.checkBoxes)
        AppendToggleColumn("", col++, wxDATAVIEW_CELL_ACTIVATABLE, wxCOL_WIDTH_AUTOSIZE);
    for (std::size_t c = 0; c < model_.columns.size(); ++c) {
        // Every column but the last fits its contents; the last takes the
        // rest of the width. A column of width 0 is hidden.
        const bool last = c + 1 == model_.columns.size();
        wxDataViewColumn* column = AppendTextColumn(
            W(model_.columns[c].text), col++, wxDATAVIEW_CELL_INERT,
            last ? wxCOL_WIDTH_DEFAULT : wxCOL_WIDTH_AUTOSIZE, wxALIGN_LEFT,
            wxDATAVIEW_COL_RESIZABLE);
        if (model_.columns[c].widthTwips == 0) column->SetHidden(true);
    }
    // shown_ starts equal to the model's rows, so the first Sync reports only later changes.
    for (const auto& item : model_.items)
        shown_.push_back(Snapshot(item));
    SetAccessibleName(this, name);
    SetName(W(name));
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) {
        // A selection made by Sync itself is not passed to onSelect.
        if (syncing_) return;
        const int row = SelectedRow();
        if (row >= 0 && onSelect) onSelect(row);
    });
}

ListViewCtrl::~ListViewCtrl() = default;

std::string ListViewCtrl::CellText(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(model_.items.size())) return {};
    wxVariant v;
    rows_->GetValueByRow(v, static_cast<unsigned>(row),
                         static_cast<unsigned>(column + (model_.checkBoxes ? 1 : 0)));
    return std::string(v.GetString().utf8_str());
}

wxDataViewItem ListViewCtrl::ItemOfRow(int row) const {
    return rows_->GetItem(static_cast<unsigned>(row));
}

int ListViewCtrl::SelectedRow() const {
    const wxDataViewItem item = GetSelection();
    if (!item.IsOk()) return -1;
    return static_cast<int>(rows_->GetRow(item));
}

void ListViewCtrl::Sync() {
    syncing_ = true;
    const std::size_t n = model_.items.size();
    // Rows added at the end (the common case while a list fills) keep the
    // scroll position and selection; anything else redraws what changed.
    std::size_t same = 0;
    // same counts the leading rows that still match their snapshot.
    while (same < std::min(n, shown_.size()) && shown_[same] == Snapshot(model_.items[same]))
        ++same;
    // Example: 3 rows shown and a model of 5 whose first 3 match gives same = 3, so rows 3 and 4
    // are appended.
    if (same == shown_.size() && n >= shown_.size()) {
        for (std::size_t i = shown_.size(); i < n; ++i) {
            shown_.push_back(Snapshot(model_.items[i]));
            rows_->RowAppended();
        }
    } else if (n == shown_.size()) {
        for (std::size_t i = same; i < n; ++i) {
            Shown s = Snapshot(model_.items[i]);
            if (s == shown_[i]) continue;
            shown_[i] = std::move(s);
            rows_->RowChanged(static_cast<unsigned>(i));
        }
    } else {
        // Rows were removed, or rows changed while the count changed too: the snapshot is rebuilt
        // and the native list is reset to n rows.
        shown_.clear();
        for (const auto& item : model_.items)
            shown_.push_back(Snapshot(item));
        rows_->Reset(static_cast<unsigned>(n));
    }
    const int sel = model_.selected;
    // The native selection moves only when it differs from model_.selected; an index outside
    // 0..n-1 clears it.
    if (sel != SelectedRow()) {
        if (sel >= 0 && sel < static_cast<int>(n)) {
            const wxDataViewItem item = rows_->GetItem(static_cast<unsigned>(sel));
            Select(item);
            EnsureVisible(item);
        } else {
            UnselectAll();
        }
    }
    if (IsEnabled() != model_.enabled) Enable(model_.enabled);
    syncing_ = false;
}

}  // namespace vm::views
