// tray_tip_reader ICON: prints the tip of a tray icon window (a decimal handle) as hexadecimal
// UTF-16 code units, four digits each, and exits with 0; exits with 1 if the icon has no
// tooltip to read, 2 on a bad argument. Built 64-bit only: a 32-bit test reads the tooltips of
// Wine's 64-bit tray through it.
#include "tests/win32/e2e/tray.h"

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    wchar_t* end = nullptr;
    const unsigned long long handle = std::wcstoull(argv[1], &end, 10);
    if (end == argv[1] || *end != L'\0') {
        return 2;
    }
    const std::optional<std::wstring> tip =
        e2e::TrayIconTip(reinterpret_cast<HWND>(static_cast<UINT_PTR>(handle)));
    if (!tip) {
        return 1;
    }
    for (const wchar_t unit : *tip) {
        std::printf("%04x", static_cast<unsigned>(unit));
    }
    return 0;
}
