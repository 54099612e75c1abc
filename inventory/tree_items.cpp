/*
 * Holds the in-memory item list and the check-box flip: appended items start unticked, sorting
 * keeps equal texts in insertion order, and a click turns ticked into unticked and any other known
 * state into ticked.
 */
#include "inventory/tree_items.h"

#include <algorithm>

void TreeItemList::AddObject(const std::u16string& text, desktop::WindowId data) {
    items_.push_back(TreeItem{text, data, TRzCheckState::csUnchecked});
}

void TreeItemList::AlphaSort(const TextCompare& compare) {
    // stable_sort, not sort, so items whose texts compare equal keep their order.
    std::stable_sort(items_.begin(), items_.end(), [&](const TreeItem& a, const TreeItem& b) {
        return compare(a.text, b.text) < 0;
    });
}

TRzCheckState NextCheckState(TRzCheckState state) {
    switch (state) {
    case TRzCheckState::csChecked:
        return TRzCheckState::csUnchecked;
    case TRzCheckState::csUnchecked:
    case TRzCheckState::csPartiallyChecked:
        return TRzCheckState::csChecked;
    // csUnknown falls through and comes back unchanged.
    case TRzCheckState::csUnknown:
        break;
    }
    return state;
}
