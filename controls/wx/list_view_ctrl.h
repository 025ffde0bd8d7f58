#pragma once
// A report list over a model ListView, on the toolkit's native list
// (wxDataViewCtrl), so its rows and cells are read out by screen readers
// and reached with the arrow keys. Rows show the model's text, sub-items,
// tick boxes, bold and colour; selection and ticks go back to the owner.

#include <wx/dataview.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/controls.h"

namespace vm::views {

class ListViewCtrl : public wxDataViewCtrl {
  public:
    // A list showing model; name is what the accessibility tree calls it.
    ListViewCtrl(wxWindow* parent, controls::ListView& model, const std::string& name,
                 const wxSize& size = wxDefaultSize);
    ~ListViewCtrl() override;

    // Follows the model: rows added, changed or removed, and its selection.
    void Sync();
    // The text a cell shows (row and text column 0-based, the tick column not counted).
    std::string CellText(int row, int column) const;
    // The native item of a row (0-based).
    wxDataViewItem ItemOfRow(int row) const;
    // The number of rows shown.
    int RowCount() const { return static_cast<int>(shown_.size()); }
    // The selected row (0-based) or -1.
    int SelectedRow() const;

    // A row was selected by the user (0-based).
    std::function<void(int row)> onSelect;
    // The user ticked or unticked a row's box (0-based); the model is already updated.
    std::function<void(int row, bool checked)> onCheck;
    // How a cell's text is shown (for tokens such as a line feed); identity when unset.
    std::function<std::string(int column, const std::string& text)> display;

  private:
    class Rows;
    struct Shown {
        std::string text;
        std::vector<std::string> subItems;
        bool checked = false;
        bool bold = false;
        std::uint32_t colour = 0;
        bool operator==(const Shown&) const = default;
    };
    static Shown Snapshot(const controls::ListItem& item);

    controls::ListView& model_;
    Rows* rows_ = nullptr;
    std::vector<Shown> shown_;
    bool syncing_ = false;
};

}  // namespace vm::views
