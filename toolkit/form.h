// Forms and the controls placed on them. Positions are given at 96 dots per inch and scaled to
// the monitor's DPI; anchored controls keep their distances to the parent's edges on resize.
#pragma once

#include "desktop/win32_handles.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace toolkit {

class TApplication;
class TForm;

struct DesignRect {
    int left = 0, top = 0, width = 0, height = 0;
};

enum Anchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
constexpr unsigned kAnchorsTopLeft = akLeft | akTop;

int ScaleForDpi(int value, UINT dpi);

// A child window on a form, or on a panel of that form.
class TControl {
  public:
    TControl(TForm& form, TControl* parent, DesignRect rect, unsigned anchors);
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl() = default;

    HWND Handle() const { return handle_.get(); }
    TForm& Form() const { return form_; }
    TControl* Parent() const { return parent_; }
    const DesignRect& Design() const { return design_; }

    // Creates the window; the form calls it in the order the controls were declared, which is
    // also the tab order.
    void CreateHandle();
    void Layout(UINT dpi);
    virtual void DpiChanged(UINT /*dpi*/) {}
    // A WM_COMMAND notification from this control; true when handled.
    virtual bool Command(WORD /*code*/) { return false; }
    // A WM_NOTIFY notification from this control; true when handled.
    virtual bool Notify(NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
    // The button that Enter presses when the focused control does not take Enter itself.
    virtual bool IsDefault() const { return false; }
    // Keeps this control's left edge at or right of `before`'s right edge (a sibling laid out
    // earlier), for text that can grow past its designed width.
    void PlaceAfter(const TControl& before) { after_ = &before; }

  protected:
    struct WindowClass {
        const wchar_t* className;
        DWORD style;
        DWORD exStyle;
        std::u16string text;
    };
    virtual WindowClass Class() const = 0;
    virtual void AfterCreate() {}
    // The size the control's content needs with the form's current font, which it takes instead
    // of its designed size; false to keep the designed size.
    virtual bool ContentSize(SIZE& /*size*/) const { return false; }

  private:
    TForm& form_;
    TControl* parent_;
    DesignRect design_;
    unsigned anchors_;
    const TControl* after_ = nullptr;
    desktop::UniqueWindow handle_;
    RECT placed_{}; // where it was last put, in its parent's client coordinates
};

enum class BorderStyle { bsSizeable, bsDialog };
enum class Position { poDesigned, poScreenCenter };

struct FormSettings {
    std::u16string className;
    std::u16string caption;
    DesignRect bounds; // left and top of the window; width and height of the client area
    BorderStyle border = BorderStyle::bsSizeable;
    Position position = Position::poDesigned;
    // The smallest client area the user can size the window to, at 96 DPI; 0: no limit.
    int minClientWidth = 0, minClientHeight = 0;
    int fontHeight = -11; // pixels at 96 DPI; negative: character height
    // A form that starts hidden can make its window when it is first shown, which keeps that
    // work out of the program's start.
    bool createWindowOnFirstShow = false;
    std::u16string fontFace = u"Arial";
};

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class TForm {
  public:
    TForm(TApplication& application, FormSettings settings);
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    virtual ~TForm();

    // Builds the window and its controls (unless they wait for the first showing), then runs
    // OnCreate.
    void Create();
    // Builds the window and its controls if they do not exist yet.
    void HandleNeeded();
    // Runs OnDestroy, then destroys the window.
    void Destroy();

    HWND Handle() const { return window_.get(); }
    TApplication& Application() const { return application_; }
    const std::u16string& Caption() const { return settings_.caption; }
    // The client area as designed, at 96 DPI.
    DesignRect DesignClient() const {
        return {0, 0, settings_.bounds.width, settings_.bounds.height};
    }
    bool Visible() const { return visible_; }
    UINT Dpi() const { return dpi_; }
    HFONT Font() const { return static_cast<HFONT>(font_.get()); }

    // Makes the form visible; the first time, OnShow runs before it appears on the screen.
    void Show();
    void Hide();
    // Shows the form modally: the other forms are disabled until a button with a modal result,
    // or the close box, ends it.
    int ShowModal();
    void SetModalResult(int result) { modalResult_ = result; }
    bool IsModal() const { return modal_; }

    std::function<void()> OnCreate;
    std::function<void()> OnShow;
    std::function<void()> OnDestroy;

    void AddControl(TControl& control) { controls_.push_back(&control); }
    HWND ParentWindowOf(const TControl& control) const;
    // Distinct per form, and clear of IDOK to IDCONTINUE, which IsDialogMessage sends for
    // Enter and Escape.
    int ControlId(const TControl& control) const;

  protected:
    // Components that need the form's window (the tray icon) set themselves up here, after
    // the controls exist and before OnCreate runs.
    virtual void Loaded() {}
    // Messages a form class handles itself; return true when handled.
    virtual bool HandleMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                               LRESULT& /*result*/) {
        return false;
    }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);
    // Takes the DPI and makes the font for it.
    void UseDpi(UINT dpi);
    void LayoutControls();
    // The size a minimised window comes back at, made for the new DPI from the one before.
    void ScaleRestoreRect(UINT previousDpi);
    void HoldKeyboardAt(HWND back);
    void KeyboardHoldTick();
    TControl* ControlOf(HWND window) const;
    RECT OuterRectFor(int clientWidth, int clientHeight) const;
    // The smallest window the user can size it to, at the current DPI.
    SIZE MinimumSize(DWORD style, DWORD exStyle) const;
    SIZE MinimumSize() const;

    TApplication& application_;
    FormSettings settings_;
    std::vector<TControl*> controls_;
    desktop::UniqueWindow window_;
    desktop::UniqueGdiObject font_;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HWND focusOnShow_ = nullptr;
    bool visible_ = false;
    bool shownOnce_ = false;
    bool modal_ = false;
    int modalResult_ = mrNone;
    // The window a closed modal form gave the keyboard back to, held there for a moment.
    HWND keyboardBackTo_ = nullptr;
    DWORD keyboardHeldSince_ = 0; // GetTickCount
    POINT pointerAtClose_{};
};

} // namespace toolkit
