// Standard controls, so screen readers and UI automation read them as they are.
#pragma once

#include "toolkit/form.h"

#include <functional>
#include <string>

namespace toolkit {

struct ButtonSettings {
    std::u16string caption; // '&' marks the access key
    bool isDefault = false;
    int modalResult = mrNone; // ends a modal showing with this result when pressed
};

class TButton : public TControl {
  public:
    TButton(TForm& form, TControl* parent, DesignRect rect, unsigned anchors,
            ButtonSettings settings);
    std::function<void()> OnClick;
    bool Command(WORD code) override;

  protected:
    WindowClass Class() const override;

  private:
    ButtonSettings settings_;
};

} // namespace toolkit
