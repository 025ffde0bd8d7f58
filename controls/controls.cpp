/*
 * Implements the control members that translate the model's 1-based row and sub-item numbers onto
 * 0-based vectors, ignore out-of-range numbers or answer them with an empty string, and keep
 * selections and panel order consistent as entries change.
 */
#include "controls/controls.h"

#include <algorithm>

namespace vm::controls {

bool ComboBox::Select(const std::string& s) {
    const auto it = std::find(items.begin(), items.end(), s);
    // When nothing matches, listIndex is left as it was.
    if (it == items.end()) return false;
    listIndex = static_cast<int>(it - items.begin());
    return true;
}

std::string ComboBox::Text() const {
    // An editable box with no list selection reports the typed text.
    if (editable && listIndex < 0) return editText;
    if (listIndex < 0 || listIndex >= static_cast<int>(items.size())) return {};
    return items[static_cast<std::size_t>(listIndex)];
}

std::string ListItem::SubItem(int n) const {
    if (n < 1 || n > static_cast<int>(subItems.size())) return {};
    return subItems[static_cast<std::size_t>(n - 1)];
}

void ListItem::SetSubItem(int n, const std::string& s) {
    if (n < 1) return;
    // Growing pads the skipped sub-items with empty strings.
    if (static_cast<int>(subItems.size()) < n) subItems.resize(static_cast<std::size_t>(n));
    subItems[static_cast<std::size_t>(n - 1)] = s;
}

ListItem& ListView::Add(const std::string& text) {
    items.push_back(ListItem{});
    items.back().text = text;
    // The reference stays valid only until items changes again, because the vector may reallocate.
    return items.back();
}

void ListView::Remove(int n) {
    if (n < 1 || n > Count()) return;
    items.erase(items.begin() + (n - 1));
    // The selection follows its row: if row 5 is selected (selected 4) and row 2 is removed,
    // selected becomes 3.
    if (selected == n - 1)
        selected = -1;
    else if (selected > n - 1)
        --selected;
}

void PanelStack::BringToFront(const std::string& name) {
    // Removing every earlier copy first keeps each name in order at most once.
    order.erase(std::remove(order.begin(), order.end(), name), order.end());
    order.push_back(name);
}

bool PanelStack::IsAbove(const std::string& a, const std::string& b) const {
    const auto ia = std::find(order.begin(), order.end(), a);
    const auto ib = std::find(order.begin(), order.end(), b);
    // If a is not placed, it is never above; if only b is missing, any placed a is above it.
    if (ia == order.end()) return false;
    if (ib == order.end()) return true;
    return ia > ib;
}

}  // namespace vm::controls
