#include "toolkit/controls.h"

#include <commctrl.h>

namespace toolkit {

TButton::TButton(TForm& form, TControl* parent, DesignRect rect, unsigned anchors,
                 ButtonSettings settings)
    : TControl(form, parent, rect, anchors), settings_(std::move(settings)) {}

TControl::WindowClass TButton::Class() const {
    return {
        WC_BUTTONW,
        static_cast<DWORD>(WS_TABSTOP | (settings_.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)),
        0, settings_.caption};
}

bool TButton::Command(WORD code) {
    if (code != BN_CLICKED) {
        return false;
    }
    if (settings_.modalResult != mrNone && Form().IsModal()) {
        Form().SetModalResult(settings_.modalResult);
    }
    if (OnClick) {
        OnClick();
    }
    return true;
}

} // namespace toolkit
