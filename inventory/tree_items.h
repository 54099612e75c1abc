// The window list as the scan, the title list and the toggle see it: top-level items with a
// text, the window handle as data and a check state. The check-box tree implements it over a
// real tree view; tests use TreeItemList.
#pragma once

#include "desktop/desktop.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

enum class TRzCheckState { csUnknown = 0, csUnchecked = 1, csChecked = 2, csPartiallyChecked = 3 };

struct TreeItem {
    std::u16string text;
    desktop::WindowId data = 0;
    TRzCheckState state = TRzCheckState::csUnchecked;
};

using TextCompare = std::function<int(const std::u16string&, const std::u16string&)>;

class TreeItems {
  public:
    virtual ~TreeItems() = default;
    virtual std::size_t Count() const = 0;
    virtual TreeItem Item(std::size_t index) const = 0;
    // Appends an unticked top-level item at the end.
    virtual void AddObject(const std::u16string& text, desktop::WindowId data) = 0;
    virtual void Clear() = 0;
    // Sorts all items by text; items that compare equal keep their order.
    virtual void AlphaSort(const TextCompare& compare) = 0;
};

// Plain in-memory list of items.
class TreeItemList : public TreeItems {
  public:
    std::size_t Count() const override { return items_.size(); }
    TreeItem Item(std::size_t index) const override { return items_.at(index); }
    void AddObject(const std::u16string& text, desktop::WindowId data) override;
    void Clear() override { items_.clear(); }
    void AlphaSort(const TextCompare& compare) override;

    void SetState(std::size_t index, TRzCheckState state) { items_.at(index).state = state; }
    const std::vector<TreeItem>& Items() const { return items_; }

  private:
    std::vector<TreeItem> items_;
};

// Flips a check state as a click on the box or the Space key does.
TRzCheckState NextCheckState(TRzCheckState state);
