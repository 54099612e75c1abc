// The notification-area icon: added while its form is created, hides the program there when it
// is minimised, brings it back on a left double-click, opens its menu when the right button is
// released, comes back whenever the task bar is re-created, and is removed with its form. A
// task bar that refuses it while the program is hidden there is asked again for a few seconds;
// then the program gets its task-bar button back, still minimised, until the icon returns.
#pragma once

#include "desktop/win32_handles.h"
#include "toolkit/popup_menu.h"

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>

namespace toolkit {

class TApplication;
class TForm;

// How the icon reaches the notification area: Shell_NotifyIconW, or a stand-in for the shell,
// which lets a test make the shell refuse the icon.
using ShellNotifyIcon = std::function<BOOL(DWORD message, NOTIFYICONDATAW& data)>;

// How a window lets a message from a process of lower integrity through (an elevated program
// hears the shell only so): ChangeWindowMessageFilterEx with MSGFLT_ALLOW, or a stand-in that
// lets a test see the calls, since Wine has no integrity levels and accepts any.
using AllowMessage = std::function<BOOL(HWND window, UINT message)>;

class TRzTrayIcon {
  public:
    TRzTrayIcon(TForm& form, TPopupMenu* popupMenu, ShellNotifyIcon shell = nullptr,
                AllowMessage allowMessage = nullptr);
    TRzTrayIcon(const TRzTrayIcon&) = delete;
    TRzTrayIcon& operator=(const TRzTrayIcon&) = delete;
    ~TRzTrayIcon();

    // Adds the icon with a copy of the application icon and the tip set so far, lets the shell's
    // messages through to the windows that receive them, and takes over the application's
    // minimise and restore notifications.
    void Loaded();

    bool Enabled() const { return enabled_; }
    bool HideOnMinimize() const { return hideOnMinimize_; }
    const std::u16string& Hint() const { return hint_; }
    void SetHint(const std::u16string& hint);

    void RestoreFromTray();

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleBroadcast(UINT message, WPARAM wParam, LRESULT& result);
    HWND CreateIconWindow(HWND parent) const;
    NOTIFYICONDATAW IconData(UINT flags) const;
    bool AddIcon();
    void RemoveIcon();
    bool InNotificationArea() const;
    void AddAgainLater();
    void AddAgain();
    void KeepTaskBarButton();
    void ReturnToNotificationArea();
    void MinimizeApp();
    void RestoreApp();
    void OpenMenu();

    BOOL Notify(DWORD message, NOTIFYICONDATAW& data) const;
    void Allow(HWND window, UINT message) const;

    TForm& form_;
    TPopupMenu* popupMenu_;
    ShellNotifyIcon shell_;            // empty: the real shell
    AllowMessage allowMessage_;        // empty: the real message filter
    desktop::UniqueWindow window_;     // message-only: receives the icon's mouse messages
    desktop::UniqueWindow menuWindow_; // hidden top-level, made on the first menu: owns it
    desktop::UniqueIcon icon_;
    std::u16string hint_;
    UINT taskbarCreated_ = 0;
    bool enabled_ = true;
    bool hideOnMinimize_ = true;
    bool added_ = false;
    bool restoring_ = false;
    int addTriesLeft_ = 0; // while the icon's window has its timer to add the icon again
};

} // namespace toolkit
