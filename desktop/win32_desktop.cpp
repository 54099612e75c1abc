#include "desktop/win32_desktop.h"

#include "desktop/win32_handles.h"
#include "desktop/win32_text.h"

#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace desktop {

namespace {

// The name of the window property that holds a window's mark, never 0: HiddenMark's value in
// the low two bits, the mark's place above them (earlier runs wrote the kind alone).
constexpr wchar_t kMarkProperty[] = L"Tarnwick Quobble hidden";
constexpr std::uintptr_t kMarkKindBits = 0x3;
constexpr int kMarkPlaceShift = 2;

// A window whose program does not answer within this time gets its change queued.
constexpr UINT kResponseTimeoutMs = 50;

// Windows 10 1803 and later; older systems refuse the flag.
constexpr DWORD kHighResolutionTimer = 0x00000002; // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr LONGLONG kPauseHundredsOfNs = 10000;     // 1 ms

BOOL CALLBACK VisitWindow(HWND window, LPARAM context) {
    const auto& visit = *reinterpret_cast<const std::function<bool(WindowId)>*>(context);
    return visit(FromHwnd(window)) ? TRUE : FALSE;
}

int ClampedLength(std::size_t length) {
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

// The system's process list in one call, the one the Tool Help snapshot is made from; the
// snapshot then costs a mapping of its own and another for each entry read. False, with
// nothing added, when the system refuses; the caller then takes the snapshot.
bool ReadProcessList(std::vector<ProcessEntry>& processes) {
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = NtQuerySystemInformation(
            SystemProcessInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            // The list may grow between two calls: leave room for a few more processes.
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 16 * 1024));
            continue;
        }
        if (!NT_SUCCESS(status)) {
            return false;
        }
        break;
    }
    for (std::size_t offset = 0;;) {
        const auto& entry =
            *reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + offset);
        const auto id =
            static_cast<ProcessId>(reinterpret_cast<std::uintptr_t>(entry.UniqueProcessId));
        std::u16string name = FromWide(entry.ImageName.Buffer,
                                       entry.ImageName.Buffer ? entry.ImageName.Length / 2 : 0);
        // The Tool Help snapshot names the idle process so; the list leaves it unnamed.
        if (id == 0 && name.empty()) {
            name = u"[System Process]";
        }
        processes.push_back({id, std::move(name)});
        if (entry.NextEntryOffset == 0) {
            return true;
        }
        offset += entry.NextEntryOffset;
    }
}

} // namespace

std::size_t Win32CodePage::ByteLength(const std::u16string& text) const {
    if (text.empty()) {
        return 0;
    }
    return static_cast<std::size_t>(WideCharToMultiByte(
        CP_ACP, 0, Wide(text), ClampedLength(text.size()), nullptr, 0, nullptr, nullptr));
}

namespace {

// False when the flags ask for invalid bytes to fail and some are; empty bytes read as empty.
bool DecodeAnsi(const std::string& bytes, DWORD flags, std::u16string& text) {
    text.clear();
    if (bytes.empty()) {
        return true;
    }
    const int length = ClampedLength(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, flags, bytes.data(), length, nullptr, 0);
    if (units == 0) {
        return false;
    }
    text.resize(static_cast<std::size_t>(units));
    return MultiByteToWideChar(CP_ACP, flags, bytes.data(), length, WideBuffer(text), units) ==
           units;
}

} // namespace

std::u16string Win32CodePage::Decode(const std::string& bytes) const {
    std::u16string text;
    DecodeAnsi(bytes, 0, text);
    return text;
}

std::optional<std::u16string> Win32CodePage::DecodeStrictly(const std::string& bytes) const {
    std::u16string text;
    if (!DecodeAnsi(bytes, MB_ERR_INVALID_CHARS, text)) {
        return std::nullopt;
    }
    return text;
}

std::vector<ProcessEntry> Win32Desktop::Processes() {
    std::vector<ProcessEntry> processes;
    if (ReadProcessList(processes)) {
        return processes;
    }
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return processes;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        processes.push_back(
            {entry.th32ProcessID, FromWide(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH))});
    }
    return processes;
}

void Win32Desktop::EnumWindows(const std::function<bool(WindowId)>& visit) {
    ::EnumWindows(&VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

WindowId Win32Desktop::Owner(WindowId window) {
    return FromHwnd(GetWindow(ToHwnd(window), GW_OWNER));
}

ProcessId Win32Desktop::WindowProcessId(WindowId window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(ToHwnd(window), &processId);
    return processId;
}

std::u16string Win32Desktop::WindowTitle(WindowId window) {
    wchar_t title[255] = {};
    const int length = GetWindowTextW(ToHwnd(window), title, 255);
    return FromWide(title, length > 0 ? static_cast<std::size_t>(length) : 0);
}

WindowId Win32Desktop::FindWindowByTitle(const std::u16string& title) {
    // An empty title asks for a window whose title is empty, never for any window.
    return FromHwnd(FindWindowW(nullptr, Wide(title)));
}

bool Win32Desktop::IsVisible(WindowId window) {
    return IsWindowVisible(ToHwnd(window)) != FALSE;
}

bool Win32Desktop::HasVisibleStyle(WindowId window) {
    // IsWindowVisible reads the style and then walks up the parents, which for another
    // program's window is a second request to the window system.
    return (GetWindowLongW(ToHwnd(window), GWL_STYLE) & WS_VISIBLE) != 0;
}

namespace {

// Shown on top of the others, but not activated: a program's windows are shown one by one, and
// by their own threads in whatever order those get to them, so activating each would leave the
// last one handled active. The toggle activates the one it means to once all are shown.
constexpr int kShowCommand = SW_SHOWNA;

} // namespace

bool Win32Desktop::SetVisible(WindowId window, bool visible) {
    // ShowWindow on another thread's window waits until that thread has done it, however long
    // it is busy, and a thread can stop answering just after a probe. So the change is queued
    // to that thread, and the wait for it bounded: a message sent behind it is answered once the
    // thread has got to it. SMTO_ABORTIFHUNG gives up at once on a thread the system calls hung.
    const HWND hwnd = ToHwnd(window);
    if (!ShowWindowAsync(hwnd, visible ? kShowCommand : SW_HIDE)) {
        return false;
    }
    const auto deadline = Now() + kVisibleWaitLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Now());
        DWORD_PTR result = 0;
        if (left.count() <= 0 ||
            SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                                static_cast<UINT>(left.count()), &result) == 0) {
            return (IsWindowVisible(hwnd) != FALSE) == visible;
        }
        // Where the queued change is not ordered before sent messages, it may come a little
        // after the answer.
        if ((IsWindowVisible(hwnd) != FALSE) == visible) {
            return true;
        }
        Pause();
    }
}

void Win32Desktop::SetVisibleAsync(WindowId window, bool visible) {
    ShowWindowAsync(ToHwnd(window), visible ? kShowCommand : SW_HIDE);
}

bool Win32Desktop::Activate(WindowId window) {
    const HWND hwnd = ToHwnd(window);
    return IsWindowVisible(hwnd) && SetForegroundWindow(hwnd) != FALSE;
}

WindowId Win32Desktop::ActiveWindow() {
    return FromHwnd(GetForegroundWindow());
}

bool Win32Desktop::IsResponding(WindowId window) {
    // A window of a program that stopped processing messages would make ShowWindow wait until it
    // recovers. SMTO_ABORTIFHUNG answers at once for a program the system already calls hung;
    // the timeout catches one that stopped just now.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(ToHwnd(window), WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                               kResponseTimeoutMs, &result) != 0;
}

Win32Desktop* Win32Desktop::watching_ = nullptr;

Win32Desktop::~Win32Desktop() {
    WatchShownWindows(false);
}

bool Win32Desktop::IsCloaked(WindowId window) {
    return isCloaked_ && isCloaked_(ToHwnd(window));
}

WindowMark Win32Desktop::Mark(WindowId window) {
    const auto value = reinterpret_cast<std::uintptr_t>(GetPropW(ToHwnd(window), kMarkProperty));
    const auto place = static_cast<std::uint32_t>(
        std::min<std::uintptr_t>(value >> kMarkPlaceShift, kMaxMarkPlace));
    switch (value & kMarkKindBits) {
    case static_cast<std::uintptr_t>(HiddenMark::ticked):
        return WindowMark(HiddenMark::ticked, place);
    case static_cast<std::uintptr_t>(HiddenMark::withOwner):
        return WindowMark(HiddenMark::withOwner, place);
    default:
        return WindowMark();
    }
}

bool Win32Desktop::SetMark(WindowId window, WindowMark mark) {
    const HWND hwnd = ToHwnd(window);
    if (mark.kind == HiddenMark::none) {
        RemovePropW(hwnd, kMarkProperty);
        return IsWindow(hwnd) && GetPropW(hwnd, kMarkProperty) == nullptr;
    }
    const std::uintptr_t value =
        static_cast<std::uintptr_t>(mark.kind) |
        (static_cast<std::uintptr_t>(std::min(mark.place, kMaxMarkPlace)) << kMarkPlaceShift);
    return SetPropW(hwnd, kMarkProperty, reinterpret_cast<HANDLE>(value)) != FALSE;
}

void Win32Desktop::WatchShownWindows(bool on) {
    if (!on) {
        shownHook_.reset();
        if (watching_ == this) {
            watching_ = nullptr;
        }
        return;
    }
    watching_ = this;
    if (!shownHook_) {
        // Out of context: the reports come through this thread's message queue, and no DLL is
        // put into other programs.
        shownHook_.reset(SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr,
                                         &Win32Desktop::WindowShown, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
    }
}

void CALLBACK Win32Desktop::WindowShown(HWINEVENTHOOK, DWORD event, HWND window, LONG object,
                                        LONG child, DWORD, DWORD) {
    // Most reports are of tooltips, menus and controls: only windows themselves are handed on,
    // and the handler tells the few it cares about by their handle.
    if (event != EVENT_OBJECT_SHOW || object != OBJID_WINDOW || child != CHILDID_SELF ||
        window == nullptr || watching_ == nullptr || !watching_->OnWindowShown) {
        return;
    }
    watching_->OnWindowShown(FromHwnd(window));
}

std::chrono::microseconds Win32Desktop::Now() {
    LARGE_INTEGER frequency{}, now{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    const LONGLONG seconds = now.QuadPart / frequency.QuadPart;
    const LONGLONG rest = now.QuadPart % frequency.QuadPart;
    return std::chrono::microseconds(seconds * 1000000 + rest * 1000000 / frequency.QuadPart);
}

void Win32Desktop::Pause() {
    // Sleep(1) lasts a whole tick of the system clock, 15.6 ms by default on Windows; a
    // high-resolution waitable timer keeps to about a millisecond without changing the clock for
    // every other program as timeBeginPeriod would. Neither takes messages from the queue.
    if (!pauseTimerTried_) {
        pauseTimerTried_ = true;
        pauseTimer_.reset(CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer,
                                                 TIMER_MODIFY_STATE | SYNCHRONIZE));
    }
    if (pauseTimer_) {
        LARGE_INTEGER due{};
        due.QuadPart = -kPauseHundredsOfNs; // relative
        if (SetWaitableTimer(pauseTimer_.get(), &due, 0, nullptr, nullptr, FALSE) &&
            WaitForSingleObject(pauseTimer_.get(), INFINITE) == WAIT_OBJECT_0) {
            return;
        }
    }
    Sleep(1);
}

int Win32Desktop::CompareText(const std::u16string& a, const std::u16string& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, 0, Wide(a), ClampedLength(a.size()), Wide(b),
                          ClampedLength(b.size())) -
           CSTR_EQUAL;
}

bool Win32Desktop::FileExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string Win32Desktop::ReadFile(const std::u16string& path) {
    // Others may read the file while it is open, but not write it.
    UniqueFileHandle file(CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    const auto fail = [&path](DWORD error) {
        return FileOpenError(u"Cannot open file \"" + path + u"\". " + SystemErrorText(error));
    };
    if (!file) {
        throw fail(GetLastError());
    }
    std::string bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buffer[64 * 1024];
    for (;;) {
        DWORD read = 0;
        // The part read before an error is not the file: using it would pass for success.
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
            throw fail(GetLastError());
        }
        if (read == 0) {
            return bytes;
        }
        bytes.append(buffer, read);
    }
}

void Win32Desktop::ShellOpen(const std::u16string& path) {
    ShellExecuteW(nullptr, nullptr, Wide(path), nullptr, nullptr, SW_SHOWNORMAL);
}

std::u16string SystemErrorText(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string message = length ? FromWide(text, length) : std::u16string();
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == u'\n' || message.back() == u'\r' || message.back() == u' ')) {
        message.pop_back();
    }
    return message;
}

} // namespace desktop
