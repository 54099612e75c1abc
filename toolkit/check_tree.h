// The check-box tree: a SysTreeView32 with check boxes whose items hold window entries. The
// tree view keeps the check states the user sets; texts and data are kept beside it in the
// same order, so the list can be read and sorted without asking the control for texts.
#pragma once

#include "inventory/tree_items.h"
#include "toolkit/form.h"

#include <commctrl.h>

#include <vector>

namespace toolkit {

struct CheckTreeSettings {
    int indent = 19; // pixels at 96 DPI
};

class TRzCheckTree : public TControl, public TreeItems {
  public:
    TRzCheckTree(TForm& form, TControl* parent, DesignRect rect, unsigned anchors,
                 CheckTreeSettings settings);

    std::size_t Count() const override { return handles_.size(); }
    TreeItem Item(std::size_t index) const override;
    void AddObject(const std::u16string& text, desktop::WindowId data) override;
    void Clear() override;
    void AlphaSort(const TextCompare& compare) override;

    void DpiChanged(UINT dpi) override;

  protected:
    WindowClass Class() const override;
    void AfterCreate() override;

  private:
    HTREEITEM Insert(const TreeItem& item);

    CheckTreeSettings settings_;
    TreeItemList items_; // texts and data; the check states live in the control
    std::vector<HTREEITEM> handles_;
};

} // namespace toolkit
