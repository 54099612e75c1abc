// A pop-up menu of plain items and separators ("-"). Items without an access key get one when
// the menu opens; the chosen item's handler runs after the menu has closed.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace toolkit {

struct TMenuItem {
    std::u16string caption;
    std::function<void()> OnClick;
};

class TPopupMenu {
  public:
    void Add(TMenuItem& item) { items_.push_back(&item); }
    const std::vector<TMenuItem*>& Items() const { return items_; }
    // The captions as the menu shows them, access keys assigned.
    std::vector<std::u16string> DisplayCaptions() const;
    // Shows the menu at the point (screen coordinates) and waits until it closes; then runs
    // the chosen item's handler.
    void Popup(HWND owner, POINT at);
    // True while the menu is on the screen; no longer while the chosen item's handler runs.
    bool IsOpen() const { return open_; }

  private:
    std::vector<TMenuItem*> items_;
    bool open_ = false;
};

} // namespace toolkit
