#include "toolkit/controls.h"

#include "desktop/win32_text.h"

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

namespace toolkit {

namespace {

constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kImageClass[] = L"TImage";

void RegisterControlClass(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

UINT EdgeOf(const PanelSettings& settings) {
    UINT edge = 0;
    if (settings.outer == Bevel::bvLowered) {
        edge |= BDR_SUNKENOUTER;
    } else if (settings.outer == Bevel::bvRaised) {
        edge |= BDR_RAISEDOUTER;
    }
    if (settings.inner == Bevel::bvLowered) {
        edge |= BDR_SUNKENINNER;
    } else if (settings.inner == Bevel::bvRaised) {
        edge |= BDR_RAISEDINNER;
    }
    return edge;
}

} // namespace

TPanel::TPanel(TForm& form, TControl* parent, DesignRect rect, unsigned anchors,
               PanelSettings settings)
    : TControl(form, parent, rect, anchors), settings_(settings) {
    RegisterControlClass(kPanelClass, &TPanel::WindowProc,
                         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

TControl::WindowClass TPanel::Class() const {
    return {kPanelClass, WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, u""};
}

void TPanel::AfterCreate() {
    SetWindowLongPtrW(Handle(), GWLP_USERDATA, static_cast<LONG_PTR>(EdgeOf(settings_)));
}

LRESULT CALLBACK TPanel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        RECT rect{};
        GetClientRect(window, &rect);
        const auto edge = static_cast<UINT>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (edge) {
            DrawEdge(dc, &rect, edge, BF_RECT);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_NEXTDLGCTL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        // The form handles its controls' notifications wherever they are placed, and moves the
        // focus when a multi-line edit asks its parent for the next control on Tab.
        return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    case WM_CLOSE:
        // A multi-line edit sends this to its parent when Escape is pressed in it; a panel is
        // not closed by it.
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TLabel::TLabel(TForm& form, TControl* parent, DesignRect rect, std::u16string caption,
               bool autoSize)
    : TControl(form, parent, rect, kAnchorsTopLeft), caption_(std::move(caption)),
      autoSize_(autoSize) {}

TControl::WindowClass TLabel::Class() const {
    return {WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, caption_};
}

void TLabel::SetCaption(const std::u16string& caption) {
    caption_ = caption;
    if (Handle()) {
        SetWindowTextW(Handle(), desktop::Wide(caption_));
        Layout(Form().Dpi());
    }
}

bool TLabel::ContentSize(SIZE& size) const {
    if (!autoSize_ || !Handle()) {
        return false;
    }
    // Measured with the form's font, which is the one for the current DPI even while the label
    // is still being handed it.
    const HDC dc = GetDC(Handle());
    const HGDIOBJ old = SelectObject(dc, Form().Font());
    GetTextExtentPoint32W(dc, desktop::Wide(caption_), static_cast<int>(caption_.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    return true;
}

TMemo::TMemo(TForm& form, TControl* parent, DesignRect rect, std::u16string text)
    : TControl(form, parent, rect, kAnchorsTopLeft), text_(std::move(text)) {}

TControl::WindowClass TMemo::Class() const {
    return {WC_EDITW, WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_WANTRETURN,
            WS_EX_CLIENTEDGE, text_};
}

TImage::TImage(TForm& form, TControl* parent, DesignRect rect, const wchar_t* bitmapResource)
    : TControl(form, parent, rect, kAnchorsTopLeft), resource_(bitmapResource) {
    RegisterControlClass(kImageClass, &TImage::WindowProc, nullptr);
}

TControl::WindowClass TImage::Class() const {
    return {kImageClass, 0, 0, u""};
}

void TImage::AfterCreate() {
    bitmap_.reset(
        LoadImageW(GetModuleHandleW(nullptr), resource_, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    SetWindowLongPtrW(Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bitmap_.get()));
}

LRESULT CALLBACK TImage::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        const auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(window, GWLP_USERDATA));
        BITMAP info{};
        if (bitmap && GetObjectW(bitmap, sizeof info, &info)) {
            RECT rect{};
            GetClientRect(window, &rect);
            const HDC source = CreateCompatibleDC(dc);
            const HGDIOBJ old = SelectObject(source, bitmap);
            SetStretchBltMode(dc, COLORONCOLOR);
            // Stretched to the control, aspect ratio not kept.
            StretchBlt(dc, 0, 0, rect.right, rect.bottom, source, 0, 0, info.bmWidth, info.bmHeight,
                       SRCCOPY);
            SelectObject(source, old);
            DeleteDC(source);
        }
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace toolkit
