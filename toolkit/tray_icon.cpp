#include "toolkit/tray_icon.h"

#include "desktop/win32_text.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/window_object.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

namespace toolkit {

namespace {

constexpr wchar_t kWindowClass[] = L"TRzTrayIconWindow";
constexpr UINT kIconId = 1;
constexpr UINT kIconMessage = WM_APP + 1;
// A shell that refuses the icon as it announces a new task bar is still starting (or too busy
// to answer in time); it takes icons a moment later. Five tries a second apart cover a shell
// that settles in a few seconds, and keep a program that is in the notification area out of
// reach no longer than a user would look for its icon before thinking it gone.
constexpr UINT_PTR kAddAgainTimer = 1;
constexpr UINT kAddAgainMs = 1000;
constexpr int kAddAgainTries = 5;

} // namespace

TRzTrayIcon::TRzTrayIcon(TForm& form, TPopupMenu* popupMenu, ShellNotifyIcon shell,
                         AllowMessage allowMessage)
    : form_(form), popupMenu_(popupMenu), shell_(std::move(shell)),
      allowMessage_(std::move(allowMessage)) {}

TRzTrayIcon::~TRzTrayIcon() {
    RemoveIcon();
    TApplication& application = form_.Application();
    application.OnMinimize = nullptr;
    application.OnRestore = nullptr;
    application.OnWindowMessage = nullptr;
}

HWND TRzTrayIcon::CreateIconWindow(HWND parent) const {
    return CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                           GetModuleHandleW(nullptr), const_cast<TRzTrayIcon*>(this));
}

void TRzTrayIcon::Loaded() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TRzTrayIcon::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    // A message-only window costs far less to make than a top-level one, which start-up would
    // wait for. It hears no broadcasts: the task bar's "TaskbarCreated" and the end of the
    // session reach the icon through the application window, which is top-level.
    window_.reset(CreateIconWindow(HWND_MESSAGE));
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");

    TApplication& application = form_.Application();
    // Both come from the shell, which runs at medium integrity: for a program run as
    // administrator, User Interface Privilege Isolation blocks every message above WM_USER from
    // it unless the receiving window allows it. Without this an elevated program would never
    // hear that the task bar came back, nor any mouse action on its icon.
    Allow(application.Handle(), taskbarCreated_);
    Allow(window_.get(), kIconMessage);
    application.OnWindowMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        return HandleBroadcast(message, wParam, result);
    };
    // A copy of the application icon at the size the notification area draws.
    icon_.reset(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), 0)));
    if (!icon_ && application.Icon()) {
        icon_.reset(CopyIcon(application.Icon()));
    }
    application.OnMinimize = [this] { MinimizeApp(); };
    application.OnRestore = [this] { RestoreApp(); };
    if (enabled_ && !AddIcon()) {
        enabled_ = false;
    }
}

NOTIFYICONDATAW TRzTrayIcon::IconData(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_.get();
    data.uID = kIconId;
    data.uFlags = flags;
    data.uCallbackMessage = kIconMessage;
    data.hIcon = icon_.get();
    const std::size_t length = std::min(hint_.size(), std::size(data.szTip) - 1);
    std::copy_n(hint_.begin(), length, data.szTip);
    return data;
}

BOOL TRzTrayIcon::Notify(DWORD message, NOTIFYICONDATAW& data) const {
    return shell_ ? shell_(message, data) : Shell_NotifyIconW(message, &data);
}

void TRzTrayIcon::Allow(HWND window, UINT message) const {
    if (!window || message == 0) {
        return;
    }
    // A refusal changes nothing the program can mend: the program then behaves as before.
    if (allowMessage_) {
        allowMessage_(window, message);
    } else {
        ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr);
    }
}

bool TRzTrayIcon::AddIcon() {
    NOTIFYICONDATAW data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // When the icon still exists (the shell kept it), adding fails but changing it works.
    added_ = Notify(NIM_ADD, data) || Notify(NIM_MODIFY, data);
    return added_;
}

void TRzTrayIcon::RemoveIcon() {
    if (!added_) {
        return;
    }
    NOTIFYICONDATAW data = IconData(0);
    Notify(NIM_DELETE, data);
    added_ = false;
}

bool TRzTrayIcon::InNotificationArea() const {
    // Minimised with its task-bar button hidden: the icon is the only way back.
    const TApplication& application = form_.Application();
    return application.IsMinimized() && !IsWindowVisible(application.Handle());
}

void TRzTrayIcon::AddAgainLater() {
    addTriesLeft_ = kAddAgainTries;
    if (!SetTimer(window_.get(), kAddAgainTimer, kAddAgainMs, nullptr)) {
        addTriesLeft_ = 0;
        KeepTaskBarButton();
    }
}

void TRzTrayIcon::AddAgain() {
    enabled_ = AddIcon();
    if (!enabled_ && --addTriesLeft_ > 0) {
        return;
    }
    KillTimer(window_.get(), kAddAgainTimer);
    addTriesLeft_ = 0;
    // With neither an icon nor a task-bar button only a second start would reach the program.
    if (!enabled_ && InNotificationArea()) {
        KeepTaskBarButton();
    }
}

void TRzTrayIcon::KeepTaskBarButton() {
    // The button only, still minimised and not activated: the main window lists the windows the
    // user hid, and must not come up in front of whoever they were hidden from. The user opens
    // it from the button when they choose; minimising keeps the button from now on.
    ShowWindow(form_.Application().Handle(), SW_SHOWMINNOACTIVE);
}

void TRzTrayIcon::ReturnToNotificationArea() {
    // Minimised with the button that stood in for the icon: the icon is back, and the program
    // goes back where the user put it.
    const TApplication& application = form_.Application();
    if (hideOnMinimize_ && application.IsMinimized() && IsWindowVisible(application.Handle())) {
        ShowWindow(application.Handle(), SW_HIDE);
    }
}

void TRzTrayIcon::SetHint(const std::u16string& hint) {
    hint_ = hint;
    if (added_) {
        NOTIFYICONDATAW data = IconData(NIF_TIP);
        Notify(NIM_MODIFY, data);
    }
}

void TRzTrayIcon::MinimizeApp() {
    // The task-bar button goes with the application window; the icon stays.
    if (enabled_ && hideOnMinimize_) {
        ShowWindow(form_.Application().Handle(), SW_HIDE);
    }
}

void TRzTrayIcon::RestoreApp() {
    // The restore that RestoreFromTray itself causes must not start it again.
    if (!restoring_) {
        RestoreFromTray();
    }
}

void TRzTrayIcon::RestoreFromTray() {
    // Not from inside the menu's own loop; the chosen item runs after the menu has closed.
    if (popupMenu_ && popupMenu_->IsOpen()) {
        return;
    }
    TApplication& application = form_.Application();
    restoring_ = true;
    application.Restore();
    restoring_ = false;
    if (enabled_) {
        ShowWindow(application.Handle(), SW_RESTORE);
        SetForegroundWindow(application.Handle());
    }
}

void TRzTrayIcon::OpenMenu() {
    if (!popupMenu_ || popupMenu_->IsOpen()) {
        return;
    }
    POINT at{};
    GetCursorPos(&at);
    // The menu belongs to a hidden top-level window of the icon's own, which is never on the
    // screen; a message-only window cannot be the foreground window, and without that the menu
    // would not close on a click elsewhere. Under Wine a foreground window that loses the X
    // focus cancels its menu, and the click on the tray has just taken the focus from the main
    // window: that focus-out can reach this thread after the click's notification, and would
    // close a menu of the main window as soon as it opened.
    if (!menuWindow_) {
        menuWindow_.reset(CreateIconWindow(nullptr));
    }
    SetForegroundWindow(menuWindow_.get());
    popupMenu_->Popup(menuWindow_.get(), at);
}

LRESULT CALLBACK TRzTrayIcon::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* icon = WindowObject<TRzTrayIcon>(window, message, lParam);
    if (!icon) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        return icon->Dispatch(window, message, wParam, lParam);
    } catch (...) {
        icon->form_.Application().HandleException();
        return 0;
    }
}

LRESULT TRzTrayIcon::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kIconMessage) {
        // The low word of lParam carries the mouse message (the shell's classic protocol).
        switch (LOWORD(lParam)) {
        case WM_LBUTTONDBLCLK:
            RestoreFromTray();
            break;
        case WM_RBUTTONUP:
            OpenMenu();
            break;
        }
        return 0;
    }
    if (message == WM_TIMER && wParam == kAddAgainTimer) {
        AddAgain();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool TRzTrayIcon::HandleBroadcast(UINT message, WPARAM wParam, LRESULT& result) {
    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // Asked again even after a refusal: a program started before the task bar was ready
        // (at logon) is refused at first, and this is the shell saying it is ready now.
        const bool wasEnabled = enabled_;
        enabled_ = AddIcon();
        if (enabled_ && addTriesLeft_ > 0) {
            KillTimer(window_.get(), kAddAgainTimer);
            addTriesLeft_ = 0;
        }
        if (enabled_ && !wasEnabled) {
            ReturnToNotificationArea();
        } else if (!enabled_ && (InNotificationArea() || addTriesLeft_ > 0)) {
            // Refused while the program is hidden there: it would be out of reach.
            AddAgainLater();
        }
        result = 0;
        return true;
    }
    if (message == WM_ENDSESSION && wParam) {
        RemoveIcon();
    }
    // The application window goes on to handle the end of the session as it does.
    return false;
}

} // namespace toolkit
