#include "toolkit/newer_functions.h"

#include "desktop/win32_text.h"

#include <cwchar>
#include <string>

namespace toolkit {

namespace {

template <typename Function> void LookUp(Function& function, HMODULE module, const char* name) {
    // Through void(*)(), the one function pointer type GCC lets any other convert to quietly.
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

const NewerFunctions& NewerFunctions::OfThisWindows() {
    // Both modules stay loaded for the life of the process, and the answer cannot change.
    static const NewerFunctions functions = [] {
        NewerFunctions found;
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
        LookUp(found.getDpiForWindow, user32, "GetDpiForWindow");
        LookUp(found.adjustWindowRectExForDpi, user32, "AdjustWindowRectExForDpi");
        LookUp(found.setDefaultDllDirectories, kernel32, "SetDefaultDllDirectories");
        return found;
    }();
    return functions;
}

UINT DpiOfWindow(const NewerFunctions& functions, HWND window) {
    if (functions.getDpiForWindow) {
        return functions.getDpiForWindow(window);
    }
    const desktop::UniqueScreenDc screen(GetDC(nullptr));
    return screen ? static_cast<UINT>(GetDeviceCaps(screen.get(), LOGPIXELSY)) : 0;
}

RECT WindowRectForClient(const NewerFunctions& functions, int clientWidth, int clientHeight,
                         DWORD style, DWORD exStyle, UINT dpi) {
    RECT rect{0, 0, clientWidth, clientHeight};
    if (functions.adjustWindowRectExForDpi) {
        functions.adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi);
    } else {
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    }
    return rect;
}

void KeepDllSearchInSystemFolder(const NewerFunctions& functions) {
    if (!functions.setDefaultDllDirectories ||
        !functions.setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        SetDllDirectoryW(L"");
    }
}

bool CloakedWindows::IsCloaked(HWND window) {
    if (!loaded_) {
        loaded_ = true;
        dwmapi_ = LoadSystemLibrary(*functions_, L"dwmapi.dll");
        HRESULT(WINAPI * getWindowAttribute)(HWND, DWORD, PVOID, DWORD) = nullptr;
        if (dwmapi_) {
            LookUp(getWindowAttribute, dwmapi_.get(), "DwmGetWindowAttribute");
        }
        if (getWindowAttribute) {
            getWindowAttribute_ = getWindowAttribute;
        }
    }
    // DWMWA_CLOAKED, which the Windows 7 headers lack; Windows 7 refuses it.
    constexpr DWORD kCloakedAttribute = 14;
    DWORD cloaked = 0;
    return getWindowAttribute_ &&
           SUCCEEDED(getWindowAttribute_(window, kCloakedAttribute, &cloaked, sizeof cloaked)) &&
           cloaked != 0;
}

desktop::UniqueModule LoadSystemLibrary(const NewerFunctions& functions, const wchar_t* name) {
    if (functions.setDefaultDllDirectories) {
        desktop::UniqueModule module(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
        // A Windows 7 without KB2533623 refuses the flag: then the full path below.
        if (module || GetLastError() != ERROR_INVALID_PARAMETER) {
            return module;
        }
    }
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return desktop::UniqueModule();
    }
    std::u16string path = desktop::FromWide(folder, length);
    path += u'\\';
    path += desktop::FromWide(name, std::wcslen(name));
    // The altered search path makes the DLL's own imports come from its folder too.
    return desktop::UniqueModule(
        LoadLibraryExW(desktop::Wide(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

} // namespace toolkit
