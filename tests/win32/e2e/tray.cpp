/*
 * Finds the icon windows in Wine's tray, reads each icon's tip from its tooltip in another
 * process, drives the real mouse through xdotool and finds a process's pop-up menus. TrayIcons
 * scans top-level tray windows for icon children and orders them by left edge, and
 * WaitForNewTrayIcon compares against an earlier snapshot of that list. TrayIconTip opens the
 * icon's owner process and, when both processes have the same bitness, enumerates the tools of
 * that process's tooltip windows through a buffer in the owner's memory. A 32-bit caller facing a
 * 64-bit owner instead runs an external reader and decodes its hexadecimal output. The menu
 * helpers poll for visible menu windows of one process.
 */
#include "tests/win32/e2e/tray.h"

#include "tests/win32/e2e/driver.h"
#include "tests/win32/support/handles.h"
#include "tests/win32/support/process.h"
#include "tests/win32/support/remote_memory.h"
#include "tests/win32/support/wait.h"
#include "tests/win32/support/windows.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

using testing_support::ChildWindows;
using testing_support::ClassName;
using testing_support::JoinArguments;
using testing_support::ProcessOf;
using testing_support::ReadRemoteText;
using testing_support::RemoteBuffer;
using testing_support::TopLevelWindows;
using testing_support::TopLevelWindowsOf;
using testing_support::UniqueKernelHandle;
using testing_support::WaitUntil;
using testing_support::WindowsPath;

namespace e2e {

namespace {

constexpr wchar_t kTrayClass[] = L"__winex11_standalone_tray";
constexpr wchar_t kTrayIconClass[] = L"__winex11_tray_icon";
constexpr wchar_t kMenuClass[] = L"#32768";
// Wine keeps at most 128 characters of a tip; room to spare, since the tooltip copies the
// text into our buffer without a length.
constexpr std::size_t kTipUnits = 512;

// True only when the shell command exits with 0; the arguments go into the command line unquoted.
bool Xdotool(const std::string& arguments) {
    return LinuxShell::Run("xdotool " + arguments) == 0;
}

// Formats "x y" as xdotool's mousemove takes it, e.g. {640, 12} gives "640 12".
std::string At(POINT screen) {
    return std::to_string(screen.x) + " " + std::to_string(screen.y);
}

// The tooltip's structures have another layout in a 64-bit process, so a 32-bit test asks the
// reader of the x86_64 build, which prints the tip as hexadecimal UTF-16 code units.
std::optional<std::wstring> TipThroughReader(HWND icon) {
    const std::string reader = TARNWICK_TRAY_TIP_READER;
    if (reader.empty()) {
        throw std::runtime_error("the tip of a 64-bit tray needs tray_tip_reader.exe of the "
                                 "x86_64 build: configure with TARNWICK_TRAY_TIP_READER");
    }
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        throw std::runtime_error("CreatePipe failed");
    }
    UniqueKernelHandle output(readEnd), input(writeEnd);
    // Only the write end may pass to the reader, so it alone holds a writer once ours is closed.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine =
        JoinArguments({WindowsPath(reader), std::to_wstring(reinterpret_cast<UINT_PTR>(icon))});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &started)) {
        throw std::runtime_error("cannot start " + reader + ": error " +
                                 std::to_string(GetLastError()));
    }
    UniqueKernelHandle readerProcess(started.hProcess), readerThread(started.hThread);
    input.reset(); // the reader's copy is the only writer left: its end ends the output
    std::string digits;
    char chunk[256];
    DWORD got = 0;
    // Reads until the pipe breaks or returns nothing, which happens once the reader has exited and
    // its write end is gone.
    while (ReadFile(output.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) {
        digits.append(chunk, got);
    }
    DWORD exitCode = STILL_ACTIVE;
    // Fails on a timeout, on an exit code above 1, or on output that is not whole groups of four
    // digits. Exit code 1 means no tooltip was found.
    if (WaitForSingleObject(readerProcess.get(), testing_support::kPatienceMs) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(readerProcess.get(), &exitCode) || exitCode > 1 ||
        digits.size() % 4 != 0) {
        throw std::runtime_error("tray_tip_reader failed: exit code " + std::to_string(exitCode) +
                                 ", output \"" + digits + "\"");
    }
    if (exitCode == 1) {
        return std::nullopt;
    }
    std::wstring tip;
    // Each four hex digits are one UTF-16 unit, e.g. "0041" becomes L'A'.
    for (std::size_t at = 0; at < digits.size(); at += 4) {
        tip += static_cast<wchar_t>(std::stoul(digits.substr(at, 4), nullptr, 16));
    }
    return tip;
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
    // Orders icons left to right; a rect that cannot be read stays zeroed and sorts first.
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
    // The first new icon found, in left-to-right order, wins; on timeout added stays nullptr.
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
    // IsWow64Process reports TRUE for a 32-bit process on 64-bit Windows. An owner that cannot be
    // opened or queried yields nullopt.
    if (!process || !IsWow64Process(process.get(), &ownerIs32Bit) ||
        !IsWow64Process(GetCurrentProcess(), &selfIs32Bit)) {
        return std::nullopt;
    }
    if (selfIs32Bit && !ownerIs32Bit) {
        return TipThroughReader(icon);
    }
    if (ownerIs32Bit != selfIs32Bit) {
        return std::nullopt; // a 32-bit tray, which Wine's 64-bit explorer.exe never is
    }
    // One remote block holds the TTTOOLINFOW at offset 0 and the text buffer after it. lpszText
    // must point into the owner's address space, because the tooltip writes the text there.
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
            // Rewritten for every tool, because the previous TTM_ENUMTOOLSW overwrote the struct.
            // The zero at the start of the text makes a tool with no text read as empty rather
            // than as the last tool's text.
            memory.Write(&tool, sizeof tool);
            memory.Write(&nothing, sizeof nothing, sizeof tool);
            if (!SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(index), memory.Param())) {
                continue;
            }
            memory.Read(&tool, sizeof tool);
            // An icon counts whether the tooltip names it as the tool's window or as its id.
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
    // Integer halves, e.g. left 100 and right 131 give 115.
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool DoubleClickWithMouse(POINT screen) {
    // Button 1 is the left button and 3 the right. The two clicks come 80 ms apart so that they
    // arrive as one double-click.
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
        // Only a visible menu window counts as open.
        if (ClassName(window) == kMenuClass && IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

HWND WaitForMenuOf(DWORD processId) {
    HWND menu = nullptr;
    // The assignment inside the predicate keeps the menu that was found; it stays nullptr on
    // timeout.
    WaitUntil([&] { return (menu = OpenMenuOf(processId)) != nullptr; });
    return menu;
}

bool CloseMenusOf(DWORD processId) {
    // Each Escape closes only the innermost open menu, so nested menus need several presses. The
    // loop stops after three presses or as soon as none is left.
    for (int attempt = 0; attempt < 3 && OpenMenuOf(processId); ++attempt) {
        PressKeys({VK_ESCAPE});
        WaitUntil([&] { return OpenMenuOf(processId) == nullptr; }, 5000);
    }
    return OpenMenuOf(processId) == nullptr;
}

} // namespace e2e
