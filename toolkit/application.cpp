#include "toolkit/application.h"

#include "desktop/desktop.h"
#include "desktop/win32_text.h"
#include "toolkit/form.h"

#include <commctrl.h>

#include <exception>

namespace toolkit {

using desktop::Wide;

TApplication Application;

namespace {

constexpr wchar_t kWindowClass[] = L"TApplication";
// Posted to the application window to show it, and with it the task-bar button.
constexpr UINT kShowTaskBarButton = WM_APP + 1;

std::u16string FromUtf8(const char* text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (units <= 1) {
        return {};
    }
    std::u16string wide(static_cast<std::size_t>(units - 1), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, desktop::WideBuffer(wide), units);
    return wide;
}

} // namespace

TApplication::~TApplication() {
    DestroyForms();
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    icon_ = LoadIconW(instance, L"MAINICON");
    smallIcon_.reset(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0)));
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TApplication::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon_;
    windowClass.hIconSm = SmallIcon();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);

    // Invisible in practice (no size), but it is the window the task bar shows, and it owns
    // every form, so minimising it takes the whole program away.
    window_.reset(
        CreateWindowExW(0, kWindowClass, Wide(title_),
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                        nullptr, nullptr, instance, nullptr));
}

void TApplication::JoinComApartment() {
    if (!com_.Joined()) {
        com_.Join();
    }
}

void TApplication::SetTitle(const std::u16string& title) {
    title_ = title;
    if (window_) {
        SetWindowTextW(Handle(), Wide(title_));
    }
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    TForm& created = *form;
    forms_.push_back(std::move(form));
    created.Create();
}

std::u16string TApplication::ExeName() const {
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, desktop::WideBuffer(path), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void TApplication::Run() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    const WORD show =
        (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;

    if (show == SW_SHOWMINNOACTIVE || show == SW_SHOWMINIMIZED || show == SW_MINIMIZE) {
        // Started minimised: the main form appears (and fills) at the first restore.
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        mainFormPending_ = true;
        Minimize();
    } else if (TForm* main = MainForm()) {
        main->Show();
        // The main form is painted first; the task-bar button, which the user cannot tell
        // from it in time, follows from the queue, so that the start waits on neither.
        RedrawWindow(main->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        PostMessageW(Handle(), kShowTaskBarButton, 0, 0);
    } else {
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    }

    MSG message{};
    while (!terminated_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!PreTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    terminated_ = true;
    if (OnTerminate) {
        OnTerminate();
    }
    DestroyForms();
}

bool TApplication::PreTranslate(MSG& message) {
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || !message.hwnd) {
        return false;
    }
    const HWND root = GetAncestor(message.hwnd, GA_ROOT);
    for (const auto& form : forms_) {
        if (form->Handle() == root) {
            return IsDialogMessageW(root, &message) != FALSE;
        }
    }
    return false;
}

void TApplication::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

bool TApplication::IsMinimized() const {
    return IsIconic(Handle()) != FALSE;
}

void TApplication::Minimize() {
    if (IsMinimized()) {
        return;
    }
    hiddenByMinimize_.clear();
    for (const auto& form : forms_) {
        if (form->Handle() && IsWindowVisible(form->Handle())) {
            hiddenByMinimize_.push_back(form->Handle());
            ShowWindow(form->Handle(), SW_HIDE);
        }
    }
    ShowWindow(Handle(), SW_MINIMIZE);
    if (OnMinimize) {
        OnMinimize();
    }
}

void TApplication::Restore() {
    if (!IsMinimized()) {
        return;
    }
    ShowWindow(Handle(), SW_RESTORE);
    for (HWND form : hiddenByMinimize_) {
        ShowWindow(form, IsIconic(form) ? SW_RESTORE : SW_SHOW);
    }
    hiddenByMinimize_.clear();
    if (mainFormPending_) {
        mainFormPending_ = false;
        if (TForm* main = MainForm()) {
            main->Show();
        }
    }
    if (OnRestore) {
        OnRestore();
    }
}

void TApplication::BringToFront() {
    HWND front = MainForm() ? MainForm()->Handle() : Handle();
    for (const auto& form : forms_) {
        if (form->IsModal() && form->Visible()) {
            front = form->Handle();
        }
    }
    SetForegroundWindow(front);
}

void TApplication::HandleException() {
    std::u16string message;
    try {
        throw;
    } catch (const desktop::FileOpenError& error) {
        message = error.Message();
    } catch (const std::exception& error) {
        message = FromUtf8(error.what());
    } catch (...) {
        message = u"Unknown error";
    }
    HWND owner = GetActiveWindow();
    if (!owner) {
        owner = MainForm() && MainForm()->Visible() ? MainForm()->Handle() : Handle();
    }
    MessageBoxW(owner, Wide(message), Wide(title_), MB_OK | MB_ICONERROR);
}

void TApplication::DestroyForms() {
    // The latest created first: the About box before the main form.
    while (!forms_.empty()) {
        forms_.back()->Destroy();
        forms_.pop_back();
    }
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        LRESULT result = 0;
        if (Application.OnWindowMessage &&
            Application.OnWindowMessage(message, wParam, lParam, result)) {
            return result;
        }
        switch (message) {
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
            case SC_MINIMIZE:
                Application.Minimize();
                return 0;
            case SC_RESTORE:
                Application.Restore();
                return 0;
            case SC_CLOSE:
                Application.Terminate();
                return 0;
            }
            break;
        case WM_CLOSE:
            Application.Terminate();
            return 0;
        case WM_ACTIVATE:
            // The application window never keeps the focus: hand it to the main form.
            if (LOWORD(wParam) != WA_INACTIVE && Application.MainForm() &&
                IsWindowVisible(Application.MainForm()->Handle()) &&
                IsWindowEnabled(Application.MainForm()->Handle())) {
                SetActiveWindow(Application.MainForm()->Handle());
                return 0;
            }
            break;
        case WM_QUERYENDSESSION:
            return TRUE;
        case kShowTaskBarButton:
            // Not when the program went to the notification area first: that hid it on purpose.
            if (!Application.IsMinimized()) {
                ShowWindow(window, SW_SHOWNOACTIVATE);
            }
            return 0;
        }
    } catch (...) {
        Application.HandleException();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace toolkit
