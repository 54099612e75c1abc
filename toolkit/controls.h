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
    bool IsDefault() const override { return settings_.isDefault; }

  protected:
    WindowClass Class() const override;

  private:
    ButtonSettings settings_;
};

} // namespace toolkit

namespace toolkit {

enum class Bevel { bvNone, bvLowered, bvRaised };

struct PanelSettings {
    Bevel outer = Bevel::bvRaised;
    Bevel inner = Bevel::bvNone;
};

// A container that draws its bevels and passes its children's notifications to the form.
class TPanel : public TControl {
  public:
    TPanel(TForm& form, TControl* parent, DesignRect rect, unsigned anchors,
           PanelSettings settings);

  protected:
    WindowClass Class() const override;
    void AfterCreate() override;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    PanelSettings settings_;
};

// Static text; with autoSize the control takes the size of its text.
class TLabel : public TControl {
  public:
    TLabel(TForm& form, TControl* parent, DesignRect rect, std::u16string caption,
           bool autoSize = true);
    void SetCaption(const std::u16string& caption);

  protected:
    WindowClass Class() const override;
    bool ContentSize(SIZE& size) const override;

  private:
    std::u16string caption_;
    bool autoSize_;
};

// A read-only multi-line edit without scroll bars: its text can be selected and copied.
class TMemo : public TControl {
  public:
    TMemo(TForm& form, TControl* parent, DesignRect rect, std::u16string text);

  protected:
    WindowClass Class() const override;

  private:
    std::u16string text_;
};

// A bitmap resource stretched to fill the control.
class TImage : public TControl {
  public:
    TImage(TForm& form, TControl* parent, DesignRect rect, const wchar_t* bitmapResource);

  protected:
    WindowClass Class() const override;
    void AfterCreate() override;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    const wchar_t* resource_;
    desktop::UniqueGdiObject bitmap_;
};

} // namespace toolkit
