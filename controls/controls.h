#pragma once
// Plain control state for window models. A window model owns its controls as
// these values (TextBox txtTitle, ListView lstSuggestions[2], ...); the view
// mirrors them into real widgets and forwards user events to the model's
// handlers. Nothing here knows a toolkit.
//
// Conventions: list rows and list entries are numbered from 1 where the
// program's own rules number them (ListItems(1) is the first row), through
// the Item/Row accessors; the underlying vectors are 0-based.

#include <cstdint>
#include <string>
#include <vector>

namespace vm::controls {

// State every control has.
struct Control {
    bool enabled = true;    // accepts input
    bool visible = true;    // shown
    std::string toolTip;    // hover text
    int focusRequests = 0;  // bumped each time the model moves the input focus here
    // Moves the input focus to this control (the view follows the counter).
    void SetFocus() { ++focusRequests; }
};

// A single- or multi-line text box.
struct TextBox : Control {
    std::string text;        // the content (UTF-8)
    bool multiLine = false;  // more than one line
    bool locked = false;     // read-only for the user
    int selStart = 0;        // caret position, code points from 0
    int selLength = 0;       // selected code points
};

// A static text, or a command label drawn over a button image.
struct Label : Control {
    std::string caption;  // the text shown
    int borderStyle = 0;  // 0 none, 1 fixed single
};

// A check box.
struct CheckBox : Control {
    std::string caption;  // the text beside the box
    bool value = false;   // ticked
};

// A drop-down list; listIndex is 0-based (-1 when nothing is selected).
struct ComboBox : Control {
    std::vector<std::string> items;  // the entries in order
    int listIndex = -1;              // the selected entry, 0-based, or -1
    bool editable = false;           // whether the user may type a text of their own
    std::string editText;            // the typed text when editable

    // Appends an entry.
    void AddItem(const std::string& s) { items.push_back(s); }
    // Removes all entries and the selection.
    void Clear() {
        items.clear();
        listIndex = -1;
        editText.clear();
    }
    // Selects the first entry equal to s; returns false when there is none.
    bool Select(const std::string& s);
    // The selected entry's text ("" when none), or the typed text when editable.
    std::string Text() const;
};

// A column of a report-style list view.
struct ColumnHeader {
    std::string text;       // heading
    int widthTwips = 1440;  // width in twips (1440 per inch)
};

// A row of a list view: its text, sub-item texts and looks.
struct ListItem {
    std::string text;                   // first column
    std::vector<std::string> subItems;  // further columns, SubItems(1) is subItems[0]
    bool checked = false;               // tick box
    bool bold = false;                  // bold font
    std::uint32_t foreColor = 0;        // 0xRRGGBB text colour, 0 black
    std::string tag;                    // free data of the model

    // Sub-item n (1-based), "" when not set.
    std::string SubItem(int n) const;
    // Sets sub-item n (1-based), growing the list as needed.
    void SetSubItem(int n, const std::string& s);
};

// A list view in report style.
struct ListView : Control {
    std::vector<ColumnHeader> columns;  // column headings
    std::vector<ListItem> items;        // rows in order
    int selected = -1;                  // selected row, 0-based, or -1
    bool checkBoxes = false;            // rows carry tick boxes
    bool fullRowSelect = true;          // selection covers the whole row

    // Number of rows.
    int Count() const { return static_cast<int>(items.size()); }
    // Row n, counted from 1.
    ListItem& Item(int n) { return items.at(static_cast<std::size_t>(n - 1)); }
    const ListItem& Item(int n) const { return items.at(static_cast<std::size_t>(n - 1)); }
    // Appends a row with the given text and returns it.
    ListItem& Add(const std::string& text);
    // Removes row n (1-based); the selection follows its row and is cleared when that row goes.
    void Remove(int n);
    // Removes all rows.
    void Clear() {
        items.clear();
        selected = -1;
    }
};

// A progress bar.
struct ProgressBar : Control {
    int min = 0;    // lowest value
    int max = 100;  // highest value
    int value = 0;  // current value
};

// A tab strip; tab is the 0-based current tab.
struct TabControl : Control {
    std::vector<std::string> captions;  // tab captions
    int tab = 0;                        // current tab, 0-based
};

// A timer; the view (or a test) fires it after `intervalMs` while enabled.
struct Timer {
    int intervalMs = 0;    // interval in milliseconds
    bool enabled = false;  // running
};

// A group of panels stacked on each other; the last one brought to the
// front is on top. Panels are named by the model.
struct PanelStack {
    std::vector<std::string> order;  // bottom to top
    // Brings the named panel to the front.
    void BringToFront(const std::string& name);
    // The panel on top ("" when none).
    std::string Front() const { return order.empty() ? std::string() : order.back(); }
    // Whether a is above b (a panel not yet placed is below every placed one).
    bool IsAbove(const std::string& a, const std::string& b) const;
};

}  // namespace vm::controls
