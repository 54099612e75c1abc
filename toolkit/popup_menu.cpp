#include "toolkit/popup_menu.h"

#include "desktop/win32_text.h"
#include "inventory/access_keys.h"
#include "desktop/win32_handles.h"

namespace toolkit {

std::vector<std::u16string> TPopupMenu::DisplayCaptions() const {
    std::vector<std::u16string> captions;
    for (const TMenuItem* item : items_) {
        captions.push_back(item->caption);
    }
    return AssignAccessKeys(captions);
}

void TPopupMenu::Popup(HWND owner, POINT at) {
    desktop::UniqueMenu menu(CreatePopupMenu());
    const std::vector<std::u16string> captions = DisplayCaptions();
    for (std::size_t i = 0; i < captions.size(); ++i) {
        if (captions[i] == u"-") {
            AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu.get(), MF_STRING, i + 1, desktop::Wide(captions[i]));
        }
    }
    const UINT flags =
        TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY;
    open_ = true;
    const auto chosen =
        static_cast<std::size_t>(TrackPopupMenu(menu.get(), flags, at.x, at.y, 0, owner, nullptr));
    open_ = false;
    // Lets the menu close properly when the owner was not the foreground window (KB135788).
    PostMessageW(owner, WM_NULL, 0, 0);
    if (chosen > 0 && chosen <= items_.size() && items_[chosen - 1]->OnClick) {
        items_[chosen - 1]->OnClick();
    }
}

} // namespace toolkit
