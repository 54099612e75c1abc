// The notification area as Wine shows it, seen and used from outside: Wine's own tray window
// (explorer.exe) holds one child window per icon, each with a tooltip that carries its tip.
// Pop-up menus are found as #32768 windows; their items cannot be read from another process.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The icon windows in the tray, left to right.
std::vector<HWND> TrayIcons();
// Waits for an icon that is not among `before` and returns it; 0 if none came.
HWND WaitForNewTrayIcon(const std::vector<HWND>& before);
// The icon's tip as its tooltip holds it; nullopt if the icon has no tooltip to read. A 32-bit
// test reads Wine's 64-bit tray through tray_tip_reader.exe of the x86_64 build.
std::optional<std::wstring> TrayIconTip(HWND icon);
POINT CentreOf(HWND window);

// Real mouse actions at a screen point (xdotool), as X delivers them to Wine.
bool DoubleClickWithMouse(POINT screen);
bool RightClickWithMouse(POINT screen);
bool PressRightButton(POINT screen);
bool ReleaseRightButton();

// A pop-up menu window of the process that is on the screen, or 0.
HWND OpenMenuOf(DWORD processId);
// Waits for one; 0 if none opened.
HWND WaitForMenuOf(DWORD processId);
// Closes every open menu of the process with Escape; true once none is left.
bool CloseMenusOf(DWORD processId);

} // namespace e2e
