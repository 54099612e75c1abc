// Reading the desktop's windows directly through the Windows API, to check the program's
// answers against.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// Top-level windows in the system's order (top of the z-order first).
std::vector<HWND> TopLevelWindows();
std::vector<HWND> TopLevelWindowsOf(DWORD processId);
DWORD ProcessOf(HWND window);
std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
// The size of the window's client area.
SIZE ClientSize(HWND window);
// The text as UTF-8 bytes.
std::string Utf8Bytes(const std::wstring& text);
// The keyboard focus of the window's thread, read from any process.
HWND FocusOf(HWND window);
// Direct and deeper children, in the system's order.
std::vector<HWND> ChildWindows(HWND parent);

} // namespace testing_support
