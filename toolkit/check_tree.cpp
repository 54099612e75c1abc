#include "toolkit/check_tree.h"

#include "desktop/win32_text.h"

namespace toolkit {

TRzCheckTree::TRzCheckTree(TForm& form, TControl* parent, DesignRect rect, unsigned anchors,
                           CheckTreeSettings settings)
    : TControl(form, parent, rect, anchors), settings_(settings) {}

TControl::WindowClass TRzCheckTree::Class() const {
    return {WC_TREEVIEWW,
            WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_SHOWSELALWAYS,
            WS_EX_CLIENTEDGE, u""};
}

void TRzCheckTree::AfterCreate() {
    // Check boxes must be switched on after the control exists, or their images are missing.
    SetWindowLongPtrW(Handle(), GWL_STYLE, GetWindowLongPtrW(Handle(), GWL_STYLE) | TVS_CHECKBOXES);
    DpiChanged(Form().Dpi());
}

void TRzCheckTree::DpiChanged(UINT dpi) {
    SendMessageW(Handle(), TVM_SETINDENT, static_cast<WPARAM>(ScaleForDpi(settings_.indent, dpi)),
                 0);
}

TreeItem TRzCheckTree::Item(std::size_t index) const {
    TreeItem item = items_.Item(index);
    const auto state =
        SendMessageW(Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(handles_.at(index)),
                     TVIS_STATEIMAGEMASK);
    item.state = static_cast<TRzCheckState>((state & TVIS_STATEIMAGEMASK) >> 12);
    return item;
}

HTREEITEM TRzCheckTree::Insert(const TreeItem& item) {
    std::u16string text = item.text;
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    insert.item.pszText = desktop::WideBuffer(text);
    insert.item.lParam = reinterpret_cast<LPARAM>(desktop::ToHwnd(item.data));
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    insert.item.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(item.state));
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(Handle(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void TRzCheckTree::AddObject(const std::u16string& text, desktop::WindowId data) {
    const TreeItem item{text, data, TRzCheckState::csUnchecked};
    const HTREEITEM handle = Insert(item);
    if (!handle) {
        throw std::runtime_error("The list cannot take another item.");
    }
    items_.AddObject(text, data);
    handles_.push_back(handle);
}

void TRzCheckTree::Clear() {
    SendMessageW(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    items_.Clear();
    handles_.clear();
}

void TRzCheckTree::AlphaSort(const TextCompare& compare) {
    // Sort the entries with their current check states, then lay the items out again.
    TreeItemList sorted;
    for (std::size_t i = 0; i < Count(); ++i) {
        const TreeItem item = Item(i);
        sorted.AddObject(item.text, item.data);
        sorted.SetState(i, item.state);
    }
    sorted.AlphaSort(compare);

    SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    Clear();
    for (const TreeItem& item : sorted.Items()) {
        handles_.push_back(Insert(item));
        items_.AddObject(item.text, item.data);
    }
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

} // namespace toolkit
