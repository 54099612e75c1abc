#include "tests/win32/e2e/tray.h"

#include "tests/win32/e2e/driver.h"
#include "tests/win32/support/handles.h"
#include "tests/win32/support/remote_memory.h"
#include "tests/win32/support/wait.h"
#include "tests/win32/support/windows.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

using testing_support::ChildWindows;
using testing_support::ClassName;
using testing_support::ProcessOf;
using testing_support::ReadRemoteText;
using testing_support::RemoteBuffer;
using testing_support::TopLevelWindows;
using testing_support::TopLevelWindowsOf;
using testing_support::UniqueKernelHandle;
using testing_support::WaitUntil;

namespace e2e {

namespace {

constexpr wchar_t kTrayClass[] = L"__winex11_standalone_tray";
constexpr wchar_t kTrayIconClass[] = L"__winex11_tray_icon";
constexpr wchar_t kMenuClass[] = L"#32768";
// Wine keeps at most 128 characters of a tip; room to spare, since the tooltip copies the
// text into our buffer without a length.
constexpr std::size_t kTipUnits = 512;

bool Xdotool(const std::string& arguments) {
    return LinuxShell::Run("xdotool " + arguments) == 0;
}

std::string At(POINT screen) {
    return std::to_string(screen.x) + " " + std::to_string(screen.y);
}

} // namespace

std::vector<HWND> TrayIcons() {
    std::vector<HWND> icons;
    for (HWND window : TopLevelWindows()) {
        if (ClassName(window) != kTrayClass) {
            continue;
        }
        for (HWND child : ChildWindows(window)) {
            if (ClassName(child) == kTrayIconClass) {
                icons.push_back(child);
            }
        }
    }
    std::sort(icons.begin(), icons.end(), [](HWND a, HWND b) {
        RECT ra{}, rb{};
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    return icons;
}

HWND WaitForNewTrayIcon(const std::vector<HWND>& before) {
    HWND added = nullptr;
    WaitUntil([&] {
        for (HWND icon : TrayIcons()) {
            if (std::find(before.begin(), before.end(), icon) == before.end()) {
                added = icon;
                return true;
            }
        }
        return false;
    });
    return added;
}

std::optional<std::wstring> TrayIconTip(HWND icon) {
    // Wine gives every icon window a tooltip of its own, a top-level window of the same process
    // with one tool: the icon window, whose text is the tip.
    const DWORD owner = ProcessOf(icon);
    UniqueKernelHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ |
                                               PROCESS_VM_WRITE | PROCESS_QUERY_LIMITED_INFORMATION,
                                           FALSE, owner));
    BOOL ownerIs32Bit = FALSE, selfIs32Bit = FALSE;
    if (!process || !IsWow64Process(process.get(), &ownerIs32Bit) ||
        !IsWow64Process(GetCurrentProcess(), &selfIs32Bit) || ownerIs32Bit != selfIs32Bit) {
        return std::nullopt; // the tool structure would have another layout there
    }
    RemoteBuffer memory(process.get(), sizeof(TTTOOLINFOW) + kTipUnits * sizeof(wchar_t));
    auto* remoteText = static_cast<wchar_t*>(memory.Address(sizeof(TTTOOLINFOW)));
    for (HWND window : TopLevelWindowsOf(owner)) {
        if (ClassName(window) != TOOLTIPS_CLASSW) {
            continue;
        }
        const auto tools = static_cast<int>(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0));
        for (int index = 0; index < tools; ++index) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.lpszText = remoteText;
            const wchar_t nothing = L'\0';
            memory.Write(&tool, sizeof tool);
            memory.Write(&nothing, sizeof nothing, sizeof tool);
            if (!SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(index), memory.Param())) {
                continue;
            }
            memory.Read(&tool, sizeof tool);
            if (tool.hwnd != icon && tool.uId != reinterpret_cast<UINT_PTR>(icon)) {
                continue;
            }
            // No text at all reads as a null pointer.
            return tool.lpszText ? ReadRemoteText(process.get(), tool.lpszText, kTipUnits)
                                 : std::wstring();
        }
    }
    return std::nullopt;
}

POINT CentreOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool DoubleClickWithMouse(POINT screen) {
    return Xdotool("mousemove " + At(screen) + " click --repeat 2 --delay 80 1");
}

bool RightClickWithMouse(POINT screen) {
    return Xdotool("mousemove " + At(screen) + " click 3");
}

bool PressRightButton(POINT screen) {
    return Xdotool("mousemove " + At(screen) + " mousedown 3");
}

bool ReleaseRightButton() {
    return Xdotool("mouseup 3");
}

HWND OpenMenuOf(DWORD processId) {
    for (HWND window : TopLevelWindowsOf(processId)) {
        if (ClassName(window) == kMenuClass && IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

HWND WaitForMenuOf(DWORD processId) {
    HWND menu = nullptr;
    WaitUntil([&] { return (menu = OpenMenuOf(processId)) != nullptr; });
    return menu;
}

bool CloseMenusOf(DWORD processId) {
    for (int attempt = 0; attempt < 3 && OpenMenuOf(processId); ++attempt) {
        PressKeys({VK_ESCAPE});
        WaitUntil([&] { return OpenMenuOf(processId) == nullptr; }, 5000);
    }
    return OpenMenuOf(processId) == nullptr;
}

} // namespace e2e
