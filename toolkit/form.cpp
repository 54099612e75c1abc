#include "toolkit/form.h"

#include "desktop/win32_text.h"
#include "toolkit/application.h"
#include "toolkit/newer_functions.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

namespace toolkit {

using desktop::Wide;

int ScaleForDpi(int value, UINT dpi) {
    return MulDiv(value, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

namespace {

// How long, and how often, a closed modal form keeps the keyboard with the window it gave it to.
constexpr UINT_PTR kKeyboardHoldTimer = 0x7D01;
constexpr DWORD kKeyboardHoldMs = 300;
constexpr UINT kKeyboardHoldCheckMs = 25;

// The work area of the monitor that a window at `rect` would be on, if there is one.
bool WorkAreaOf(const RECT& rect, RECT& work) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return false;
    }
    work = monitor.rcWork;
    return true;
}

// A window at `wanted` that is wider or taller than the work area of its monitor, shrunk on
// that axis to the work area, never below `minimum`, and moved to the work area's start there;
// on an axis where it fits it stays as it is. A window larger than the screen would have its
// buttons off it.
RECT ShrinkToWorkArea(const RECT& wanted, SIZE minimum) {
    RECT work{};
    if (!WorkAreaOf(wanted, work)) {
        return wanted;
    }
    RECT shrunk = wanted;
    const auto shrink = [](LONG& start, LONG& end, LONG least, LONG areaStart, LONG areaEnd) {
        if (end - start > areaEnd - areaStart) {
            start = areaStart;
            end = areaStart + std::max(areaEnd - areaStart, least);
        }
    };
    shrink(shrunk.left, shrunk.right, minimum.cx, work.left, work.right);
    shrink(shrunk.top, shrunk.bottom, minimum.cy, work.top, work.bottom);
    return shrunk;
}

// Where a window meant to be at `wanted` goes: there if it lies inside the work area of the
// monitor it would open on, else shrunk to fit it (never below `minimum`) and moved into it, to
// its top left corner where it is still larger.
RECT PlaceInWorkArea(const RECT& wanted, SIZE minimum) {
    const RECT shrunk = ShrinkToWorkArea(wanted, minimum);
    RECT work{};
    if (!WorkAreaOf(shrunk, work)) {
        return shrunk;
    }
    const auto fit = [](LONG start, LONG size, LONG areaStart, LONG areaEnd) {
        return std::max(areaStart, std::min(start, areaEnd - size));
    };
    const LONG width = shrunk.right - shrunk.left;
    const LONG height = shrunk.bottom - shrunk.top;
    const LONG left = fit(shrunk.left, width, work.left, work.right);
    const LONG top = fit(shrunk.top, height, work.top, work.bottom);
    return {left, top, left + width, top + height};
}

void SetWindowRect(HWND window, const RECT& rect) {
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TForm& form, TControl* parent, DesignRect rect, unsigned anchors)
    : form_(form), parent_(parent), design_(rect), anchors_(anchors) {
    form.AddControl(*this);
}

void TControl::CreateHandle() {
    const WindowClass wc = Class();
    const UINT dpi = form_.Dpi();
    const int left = ScaleForDpi(design_.left, dpi);
    const int top = ScaleForDpi(design_.top, dpi);
    placed_ = {left, top, left + ScaleForDpi(design_.width, dpi),
               top + ScaleForDpi(design_.height, dpi)};
    handle_.reset(
        CreateWindowExW(wc.exStyle, wc.className, Wide(wc.text), wc.style | WS_CHILD | WS_VISIBLE,
                        placed_.left, placed_.top, placed_.right - placed_.left,
                        placed_.bottom - placed_.top, form_.ParentWindowOf(*this),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(form_.ControlId(*this))),
                        GetModuleHandleW(nullptr), nullptr));
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(form_.Font()), FALSE);
    AfterCreate();
}

void TControl::Layout(UINT dpi) {
    RECT client{};
    GetClientRect(GetParent(Handle()), &client);
    const DesignRect parentDesign = parent_ ? parent_->Design() : form_.DesignClient();
    // Each anchored edge keeps its designed distance to the same edge of the parent.
    const auto place = [dpi](int start, int size, int parentSize, int actualParentSize,
                             bool anchoredStart, bool anchoredEnd, int& outStart, int& outSize) {
        const int startMargin = ScaleForDpi(start, dpi);
        const int endMargin = ScaleForDpi(parentSize - start - size, dpi);
        outSize = ScaleForDpi(size, dpi);
        outStart = startMargin;
        if (anchoredStart && anchoredEnd) {
            outSize = std::max(0, actualParentSize - startMargin - endMargin);
        } else if (anchoredEnd) {
            outStart = actualParentSize - endMargin - outSize;
        }
    };
    int x = 0, y = 0, width = 0, height = 0;
    place(design_.left, design_.width, parentDesign.width, client.right, anchors_ & akLeft,
          anchors_ & akRight, x, width);
    place(design_.top, design_.height, parentDesign.height, client.bottom, anchors_ & akTop,
          anchors_ & akBottom, y, height);
    // Text takes the size it needs at this DPI: its font does not scale exactly as the design.
    if (SIZE content{}; ContentSize(content)) {
        width = content.cx;
        height = content.cy;
    }
    if (after_) {
        x = std::max(x, static_cast<int>(after_->placed_.right));
    }
    const RECT wanted{x, y, x + width, y + height};
    if (EqualRect(&wanted, &placed_)) {
        return;
    }
    placed_ = wanted;
    SetWindowPos(Handle(), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TApplication& application, FormSettings settings)
    : application_(application), settings_(std::move(settings)) {}

TForm::~TForm() = default;

HWND TForm::ParentWindowOf(const TControl& control) const {
    return control.Parent() ? control.Parent()->Handle() : Handle();
}

int TForm::ControlId(const TControl& control) const {
    constexpr int kFirstControlId = 100;
    const auto found = std::find(controls_.begin(), controls_.end(), &control);
    return kFirstControlId + static_cast<int>(found - controls_.begin());
}

RECT TForm::OuterRectFor(int clientWidth, int clientHeight) const {
    return WindowRectForClient(NewerFunctions::OfThisWindows(), clientWidth, clientHeight,
                               static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)),
                               static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)), dpi_);
}

SIZE TForm::MinimumSize(DWORD style, DWORD exStyle) const {
    const RECT outer = WindowRectForClient(
        NewerFunctions::OfThisWindows(), ScaleForDpi(settings_.minClientWidth, dpi_),
        ScaleForDpi(settings_.minClientHeight, dpi_), style, exStyle, dpi_);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

SIZE TForm::MinimumSize() const {
    return MinimumSize(static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)),
                       static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
}

void TForm::Create() {
    if (!settings_.createWindowOnFirstShow) {
        HandleNeeded();
    }
    Loaded();
    if (OnCreate) {
        OnCreate();
    }
}

void TForm::HandleNeeded() {
    if (window_) {
        return;
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &TForm::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = application_.Icon();
    windowClass.hIconSm = application_.SmallIcon();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = Wide(settings_.className);
    RegisterClassExW(&windowClass);

    DWORD style = WS_CLIPCHILDREN;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (settings_.border == BorderStyle::bsDialog) {
        style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
        exStyle |= WS_EX_DLGMODALFRAME;
    } else {
        style |= WS_OVERLAPPEDWINDOW;
    }
    // Made at its size for the DPI of the application window's screen, where it opens unless
    // it is placed on a monitor of another DPI: sizing it again would cost start-up a resize.
    const NewerFunctions& newer = NewerFunctions::OfThisWindows();
    UseDpi(DpiOfWindow(newer, application_.Handle()));
    const int clientWidth = ScaleForDpi(settings_.bounds.width, dpi_);
    const int clientHeight = ScaleForDpi(settings_.bounds.height, dpi_);
    const RECT outer = WindowRectForClient(newer, clientWidth, clientHeight, style, exStyle, dpi_);
    const LONG frameWidth = outer.right - outer.left - clientWidth;
    const LONG frameHeight = outer.bottom - outer.top - clientHeight;
    // A designed place is kept where the window fits the screen there; on a smaller screen the
    // window would reach under the task bar or past the bottom edge.
    RECT at{settings_.bounds.left, settings_.bounds.top,
            settings_.bounds.left + outer.right - outer.left,
            settings_.bounds.top + outer.bottom - outer.top};
    if (settings_.position == Position::poDesigned) {
        at = PlaceInWorkArea(at, MinimumSize(style, exStyle));
    }
    CreateWindowExW(exStyle, Wide(settings_.className), Wide(settings_.caption), style, at.left,
                    at.top, at.right - at.left, at.bottom - at.top, application_.Handle(), nullptr,
                    instance, this);
    RECT client{};
    GetClientRect(Handle(), &client);
    const UINT dpi = DpiOfWindow(newer, Handle());
    if (dpi != dpi_ || client.right != at.right - at.left - frameWidth ||
        client.bottom != at.bottom - at.top - frameHeight) {
        // Sized anew for its monitor's DPI, in one move: it must still fit there.
        UseDpi(dpi);
        const RECT sized = OuterRectFor(ScaleForDpi(settings_.bounds.width, dpi_),
                                        ScaleForDpi(settings_.bounds.height, dpi_));
        RECT now{};
        GetWindowRect(Handle(), &now);
        RECT resized{now.left, now.top, now.left + sized.right - sized.left,
                     now.top + sized.bottom - sized.top};
        if (settings_.position == Position::poDesigned) {
            resized = PlaceInWorkArea(resized, MinimumSize());
        }
        SetWindowRect(Handle(), resized);
    }
    for (TControl* control : controls_) {
        control->CreateHandle();
    }
    LayoutControls();
}

void TForm::Destroy() {
    if (!window_) {
        return;
    }
    ShowWindow(Handle(), SW_HIDE);
    visible_ = false;
    if (OnDestroy) {
        OnDestroy();
    }
    window_.reset();
}

void TForm::ScaleRestoreRect(UINT previousDpi) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(Handle(), &placement) || previousDpi == 0) {
        return;
    }
    RECT& normal = placement.rcNormalPosition;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE));
    const RECT oldFrame =
        WindowRectForClient(NewerFunctions::OfThisWindows(), 0, 0, style, exStyle, previousDpi);
    const auto scaled = [&](LONG outer, LONG frame) {
        return MulDiv(std::max(outer - frame, 0L), static_cast<int>(dpi_),
                      static_cast<int>(previousDpi));
    };
    const RECT outer =
        OuterRectFor(scaled(normal.right - normal.left, oldFrame.right - oldFrame.left),
                     scaled(normal.bottom - normal.top, oldFrame.bottom - oldFrame.top));
    // The restore rectangle is in workspace coordinates, whose origin can differ from the
    // screen's: its corner stays, and only its size is held to the work area's.
    LONG width = outer.right - outer.left;
    LONG height = outer.bottom - outer.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor)) {
        const SIZE least = MinimumSize(style, exStyle);
        width = std::min(width, std::max(monitor.rcWork.right - monitor.rcWork.left, least.cx));
        height = std::min(height, std::max(monitor.rcWork.bottom - monitor.rcWork.top, least.cy));
    }
    normal.right = normal.left + width;
    normal.bottom = normal.top + height;
    // Kept as it is, minimised and shown or hidden: the placement's show state is applied too.
    placement.showCmd = IsWindowVisible(Handle()) ? SW_SHOWMINNOACTIVE : SW_HIDE;
    placement.flags = 0;
    SetWindowPlacement(Handle(), &placement);
}

void TForm::UseDpi(UINT dpi) {
    dpi_ = dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
    font_.reset(CreateFontW(ScaleForDpi(settings_.fontHeight, dpi_), 0, 0, 0, FW_NORMAL, FALSE,
                            FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            Wide(settings_.fontFace)));
}

void TForm::LayoutControls() {
    for (TControl* control : controls_) {
        if (control->Handle()) {
            control->Layout(dpi_);
        }
    }
}

void TForm::Show() {
    HandleNeeded();
    if (!shownOnce_) {
        shownOnce_ = true;
        if (settings_.position == Position::poScreenCenter) {
            RECT rect{};
            GetWindowRect(Handle(), &rect);
            const int width = rect.right - rect.left;
            const int height = rect.bottom - rect.top;
            SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                         (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (!visible_) {
        visible_ = true;
        // The show handler fills the form before it first appears; an error in it is reported
        // and the form is shown all the same.
        if (OnShow) {
            try {
                OnShow();
            } catch (...) {
                application_.HandleException();
            }
        }
    }
    ShowWindow(Handle(), IsIconic(Handle()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(Handle());
}

void TForm::Hide() {
    ShowWindow(Handle(), SW_HIDE);
    visible_ = false;
}

int TForm::ShowModal() {
    HandleNeeded();
    // The window the user worked in, which gets the keyboard back when this one goes.
    const HWND activeBefore = GetActiveWindow();
    std::vector<HWND> disabled;
    for (HWND other = GetWindow(GetDesktopWindow(), GW_CHILD); other;
         other = GetWindow(other, GW_HWNDNEXT)) {
        DWORD processId = 0;
        GetWindowThreadProcessId(other, &processId);
        if (other != Handle() && processId == GetCurrentProcessId() && IsWindowVisible(other) &&
            IsWindowEnabled(other)) {
            EnableWindow(other, FALSE);
            disabled.push_back(other);
        }
    }
    modal_ = true;
    modalResult_ = mrNone;
    Show();
    MSG message{};
    while (modalResult_ == mrNone) {
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            // The program is ending: close with the cancel result and let the main loop see it.
            PostQuitMessage(static_cast<int>(message.wParam));
            modalResult_ = mrCancel;
            break;
        }
        if (!application_.PreTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Enable the others before hiding, so that activation goes back to them.
    for (HWND other : disabled) {
        EnableWindow(other, TRUE);
    }
    // Handed back while this window is still on the screen, as a dialog box hands it to its
    // owner: left to the system once this one is hidden, it goes to the next window in line,
    // the owner here being the application window, which has no area on the screen, or another
    // program's window.
    if (GetForegroundWindow() == Handle()) {
        HWND back = activeBefore;
        if (!back || back == Handle() || !IsWindowVisible(back) || !IsWindowEnabled(back)) {
            const TForm* main = application_.MainForm();
            back = main && main != this ? main->Handle() : nullptr;
        }
        if (back && IsWindowVisible(back) && IsWindowEnabled(back)) {
            SetForegroundWindow(back);
            HoldKeyboardAt(back);
        }
    }
    Hide();
    modal_ = false;
    return modalResult_;
}

void TForm::HoldKeyboardAt(HWND back) {
    // A window manager may give the focus to another program's window a moment after this one is
    // unmapped (openbox under Wine does, passing over windows kept off the task bar): the window
    // gets the keyboard back for a short while, unless the user acts meanwhile. (The system's
    // last-input time tells nothing here: Wine counts the pointer's crossing into the window
    // found under it as input.)
    if (!GetCursorPos(&pointerAtClose_) ||
        !SetTimer(Handle(), kKeyboardHoldTimer, kKeyboardHoldCheckMs, nullptr)) {
        return;
    }
    keyboardBackTo_ = back;
    keyboardHeldSince_ = GetTickCount();
}

void TForm::KeyboardHoldTick() {
    POINT pointer{};
    const bool userActs = !GetCursorPos(&pointer) || pointer.x != pointerAtClose_.x ||
                          pointer.y != pointerAtClose_.y || GetAsyncKeyState(VK_LBUTTON) < 0 ||
                          GetAsyncKeyState(VK_RBUTTON) < 0 || GetAsyncKeyState(VK_MENU) < 0 ||
                          GetAsyncKeyState(VK_LWIN) < 0 || GetAsyncKeyState(VK_RWIN) < 0;
    if (userActs || GetTickCount() - keyboardHeldSince_ >= kKeyboardHoldMs || IsModal() ||
        !IsWindow(keyboardBackTo_)) {
        KillTimer(Handle(), kKeyboardHoldTimer);
        keyboardBackTo_ = nullptr;
        return;
    }
    if (GetForegroundWindow() != keyboardBackTo_ && IsWindowVisible(keyboardBackTo_) &&
        IsWindowEnabled(keyboardBackTo_)) {
        SetForegroundWindow(keyboardBackTo_);
    }
}

TControl* TForm::ControlOf(HWND window) const {
    for (TControl* control : controls_) {
        if (control->Handle() == window) {
            return control;
        }
    }
    return nullptr;
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_.reset(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_.release();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // An exception must not unwind through the system's frames: report it and go on.
    try {
        return form->Dispatch(message, wParam, lParam);
    } catch (...) {
        form->application_.HandleException();
        return 0;
    }
}

LRESULT TForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleMessage(message, wParam, lParam, result)) {
        return result;
    }
    return DefaultHandling(message, wParam, lParam);
}

LRESULT TForm::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool isMainForm = application_.MainForm() == this;
    switch (message) {
    case WM_TIMER:
        if (wParam == kKeyboardHoldTimer) {
            KeyboardHoldTick();
            return 0;
        }
        break;
    case WM_COMMAND:
        if (TControl* control = ControlOf(reinterpret_cast<HWND>(lParam))) {
            control->Command(HIWORD(wParam));
            return 0;
        }
        break;
    case WM_NOTIFY: {
        auto& header = *reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        if (TControl* control = ControlOf(header.hwndFrom);
            control && control->Notify(header, result)) {
            return result;
        }
        break;
    }
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) {
            if (isMainForm) {
                // Minimising the main form minimises the application, which hides its forms.
                application_.Minimize();
            }
            return 0;
        }
        LayoutControls();
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE && isMainForm) {
            application_.Minimize();
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        // The controls draw with the old font until each is handed the new one.
        const desktop::UniqueGdiObject previousFont = std::move(font_);
        const UINT previousDpi = dpi_;
        UseDpi(HIWORD(wParam));
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        if (IsIconic(Handle())) {
            // Where a minimised window is tells nothing of where it comes back: only the size it
            // comes back at changes with the scale.
            ScaleRestoreRect(previousDpi);
        } else if (IsZoomed(Handle())) {
            // A maximised window overhangs its work area by its frame on purpose: shrunk, it
            // would stay "maximised" with gaps at its edges.
            SetWindowRect(Handle(), suggested);
        } else {
            // Straight to the rectangle the system suggests, in one move, as Microsoft's
            // guidance for per-monitor DPI asks: it keeps a window dragged between monitors
            // under the pointer, where a place of the program's own could send it back to the
            // monitor it came from. Only what is larger than that monitor's work area is shrunk
            // to it.
            SetWindowRect(Handle(), ShrinkToWorkArea(suggested, MinimumSize()));
        }
        for (TControl* control : controls_) {
            SendMessageW(control->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Font()), TRUE);
            control->DpiChanged(dpi_);
        }
        LayoutControls();
        return 0;
    }
    case WM_ACTIVATE:
        // Keep the focused control across deactivation, as a dialog does.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus)) {
                focusOnShow_ = focus;
            }
        } else {
            HWND focus = focusOnShow_ && IsWindow(focusOnShow_)
                             ? focusOnShow_
                             : GetNextDlgTabItem(Handle(), nullptr, FALSE);
            if (focus) {
                SetFocus(focus);
            }
        }
        return 0;
    case DM_GETDEFID:
        // IsDialogMessage asks for it when Enter is pressed on a control that does not take
        // Enter, or on a button whose default look it took away when Tab moved past it; without
        // an answer it sends IDOK for a control that does not exist, and Enter does nothing.
        for (TControl* control : controls_) {
            if (control->IsDefault()) {
                return MAKELRESULT(ControlId(*control), DC_HASDEFID);
            }
        }
        break;
    case WM_NEXTDLGCTL: {
        // A multi-line edit sends this on Tab instead of letting IsDialogMessage move the focus;
        // a form is no dialog, so DefWindowProc would drop it and Tab would stay in the edit.
        const HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(Handle(), GetFocus(), wParam != 0);
        if (next) {
            SetFocus(next);
        }
        return 0;
    }
    case WM_CLOSE:
        if (modal_) {
            modalResult_ = mrCancel;
        } else if (isMainForm) {
            application_.Terminate();
        } else {
            Hide();
        }
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_GETMINMAXINFO:
        if (settings_.minClientWidth || settings_.minClientHeight) {
            const RECT outer = OuterRectFor(ScaleForDpi(settings_.minClientWidth, dpi_),
                                            ScaleForDpi(settings_.minClientHeight, dpi_));
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
            return 0;
        }
        break;
    }
    return DefWindowProcW(Handle(), message, wParam, lParam);
}

} // namespace toolkit
