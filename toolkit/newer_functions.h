// Functions that Windows 7 SP1 lacks, looked up at run time, and what the program does where
// they are missing. The program imports none of them: the loader would refuse to start it on a
// Windows without them. Every choice between such a function and its fallback is made here.
#pragma once

#include "desktop/win32_handles.h"

#include <windows.h>

#include <functional>
#include <utility>

namespace toolkit {

struct NewerFunctions {
    // Windows 10 version 1607 and later.
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
    // Windows 8, and Windows 7 with update KB2533623, which also teaches LoadLibraryExW the
    // LOAD_LIBRARY_SEARCH_* flags.
    BOOL(WINAPI* setDefaultDllDirectories)(DWORD) = nullptr;

    // The ones this Windows has, looked up once in user32.dll and kernel32.dll. The default
    // value, all null, is what Windows 7 SP1 without updates has.
    static const NewerFunctions& OfThisWindows();
};

// The DPI `window` is drawn at: its monitor's where Windows tells it per window, else the
// system DPI.
UINT DpiOfWindow(const NewerFunctions& functions, HWND window);

// The window rectangle, relative to the client area's top left corner, of a window with these
// styles whose client area is `clientWidth` x `clientHeight` at `dpi`. Without the per-DPI
// function the frame is measured at the system DPI, which is then the only one there is.
RECT WindowRectForClient(const NewerFunctions& functions, int clientWidth, int clientHeight,
                         DWORD style, DWORD exStyle, UINT dpi);

// Makes DLLs that are loaded later, by the system's code too, come from System32 only; where
// Windows cannot do that, it at least takes the current folder out of the search.
void KeepDllSearchInSystemFolder(const NewerFunctions& functions);

// Whether the shell cloaks a window (DWMWA_CLOAKED: Windows 8 and later keep suspended apps,
// windows on another virtual desktop and shell hosts off the screen while they report visible).
// Asked of dwmapi.dll, loaded from the system folder at the first question and kept; where the
// DLL or the attribute is missing (Windows 7, Wine), no window is cloaked.
class CloakedWindows {
  public:
    // DwmGetWindowAttribute's shape.
    using GetWindowAttribute = std::function<HRESULT(HWND, DWORD, PVOID, DWORD)>;

    explicit CloakedWindows(const NewerFunctions& functions) : functions_(&functions) {}
    // Asks `getWindowAttribute` in dwmapi's place: a stand-in for the shell.
    explicit CloakedWindows(GetWindowAttribute getWindowAttribute)
        : getWindowAttribute_(std::move(getWindowAttribute)), loaded_(true) {}
    CloakedWindows(const CloakedWindows&) = delete;
    CloakedWindows& operator=(const CloakedWindows&) = delete;

    bool IsCloaked(HWND window);

  private:
    const NewerFunctions* functions_ = nullptr;
    desktop::UniqueModule dwmapi_;
    GetWindowAttribute getWindowAttribute_;
    bool loaded_ = false;
};

// Loads `name` from the system folder only, never by searching for its bare name (which would
// look beside the program first); none when it is not there.
desktop::UniqueModule LoadSystemLibrary(const NewerFunctions& functions, const wchar_t* name);

} // namespace toolkit
