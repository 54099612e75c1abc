#include "tests/win32/e2e/driver.h"

#include "desktop/win32_text.h"
#include "tests/win32/support/remote_memory.h"
#include "tests/win32/support/windows.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

using testing_support::ChildWindows;
using testing_support::ClassName;
using testing_support::kPatienceMs;
using testing_support::ReadRemoteText;
using testing_support::RemoteBuffer;
using testing_support::TopLevelWindowsOf;
using testing_support::UniqueKernelHandle;
using testing_support::WaitUntil;
using testing_support::WindowText;

namespace e2e {

namespace {

constexpr std::size_t kTextUnits = 1024;
// The static control that holds a message box's text, in Windows and in Wine alike.
constexpr int kMessageBoxTextId = 0xFFFF;

HWND ChildOfClass(HWND parent, const wchar_t* className, const std::wstring* caption) {
    for (HWND child : ChildWindows(parent)) {
        if (lstrcmpiW(ClassName(child).c_str(), className) == 0 &&
            (!caption || WindowText(child) == *caption)) {
            return child;
        }
    }
    return nullptr;
}

std::wstring Widen(const std::string& text) {
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return wide;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string ReadSmallFile(const std::wstring& path) {
    testing_support::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                                       OPEN_EXISTING, 0, nullptr));
    char buffer[64] = {};
    DWORD read = 0;
    if (!file || !ReadFile(file.get(), buffer, sizeof buffer - 1, &read, nullptr)) {
        return {};
    }
    return std::string(buffer, read);
}

} // namespace

std::wstring ProgramPath() {
    return testing_support::WindowsPath(TARNWICK_PROGRAM);
}

bool operator==(const TreeEntry& a, const TreeEntry& b) {
    return a.text == b.text && a.data == b.data && a.stateImage == b.stateImage;
}

std::wstring EntryText(const std::wstring& exe, const std::wstring& title, DWORD processId,
                       HWND window) {
    return L"进程: " + exe + L", [" + title + L"], 进程ID：" + std::to_wstring(processId) +
           L", 窗体ID:" + std::to_wstring(desktop::FromHwnd(window));
}

std::wstring Describe(const std::vector<TreeEntry>& entries) {
    std::wstring description;
    for (const TreeEntry& entry : entries) {
        description += L"  [" + std::to_wstring(entry.stateImage) + L"] " + entry.text +
                       L"  (data " + std::to_wstring(entry.data) + L")\n";
    }
    return description;
}

RemoteTree::RemoteTree(HWND tree) : tree_(tree) {
    DWORD processId = 0;
    GetWindowThreadProcessId(tree, &processId);
    process_.reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                   PROCESS_QUERY_INFORMATION,
                               FALSE, processId));
    if (!tree_ || !process_) {
        throw std::runtime_error("cannot reach the tree view's process");
    }
}

int RemoteTree::Count() const {
    return static_cast<int>(SendMessageW(tree_, TVM_GETCOUNT, 0, 0));
}

int RemoteTree::StateImage(HTREEITEM item) const {
    const LRESULT state =
        SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK);
    return static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12);
}

std::vector<TreeEntry> RemoteTree::Entries() const {
    std::vector<TreeEntry> entries;
    RemoteBuffer buffer(process_.get(), sizeof(TVITEMW) + kTextUnits * sizeof(wchar_t));
    auto* remoteText = static_cast<wchar_t*>(buffer.Address(sizeof(TVITEMW)));
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    while (item) {
        TVITEMW request{};
        request.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
        request.hItem = item;
        request.pszText = remoteText;
        request.cchTextMax = static_cast<int>(kTextUnits);
        buffer.Write(&request, sizeof request);
        const wchar_t nothing = L'\0';
        buffer.Write(&nothing, sizeof nothing, sizeof(TVITEMW));
        SendMessageW(tree_, TVM_GETITEMW, 0, buffer.Param());
        TVITEMW answer{};
        buffer.Read(&answer, sizeof answer);
        entries.push_back({item, ReadRemoteText(process_.get(), answer.pszText, kTextUnits),
                           answer.lParam, StateImage(item)});
        item = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    }
    return entries;
}

void RemoteTree::SetStateImage(HTREEITEM item, int image) const {
    RemoteBuffer buffer(process_.get(), sizeof(TVITEMW));
    TVITEMW change{};
    change.mask = TVIF_HANDLE | TVIF_STATE;
    change.hItem = item;
    change.stateMask = TVIS_STATEIMAGEMASK;
    change.state = INDEXTOSTATEIMAGEMASK(image);
    buffer.Write(&change, sizeof change);
    SendMessageW(tree_, TVM_SETITEMW, 0, buffer.Param());
}

POINT RemoteTree::CheckBoxCentre(HTREEITEM item) const {
    RemoteBuffer buffer(process_.get(), sizeof(RECT) + sizeof(TVHITTESTINFO));
    // TVM_GETITEMRECT takes the item in the RECT it fills.
    buffer.Write(&item, sizeof item);
    if (!SendMessageW(tree_, TVM_GETITEMRECT, TRUE, buffer.Param())) {
        throw std::runtime_error("the item is not on the screen");
    }
    RECT rect{};
    buffer.Read(&rect, sizeof rect);
    const int y = (rect.top + rect.bottom) / 2;
    // The box lies left of the text: find its columns by hit-testing.
    int boxLeft = -1, boxRight = -1;
    for (int x = rect.left - 1; x >= 0; --x) {
        TVHITTESTINFO hit{};
        hit.pt = {x, y};
        buffer.Write(&hit, sizeof hit, sizeof(RECT));
        SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(buffer.Address(sizeof(RECT))));
        buffer.Read(&hit, sizeof hit, sizeof(RECT));
        const bool onBox = (hit.flags & TVHT_ONITEMSTATEICON) && hit.hItem == item;
        if (onBox) {
            boxLeft = x;
            if (boxRight < 0) {
                boxRight = x;
            }
        } else if (boxRight >= 0) {
            break;
        }
    }
    if (boxRight < 0) {
        throw std::runtime_error("the item shows no check box");
    }
    POINT centre{(boxLeft + boxRight) / 2, y};
    ClientToScreen(tree_, &centre);
    return centre;
}

Program::Program(const ProgramOptions& options)
    : process_(options.exePath, testing_support::StartOptions{{}, options.showCommand, {}}) {}

Program::~Program() {
    End();
}

HWND Program::MainWindow() const {
    for (HWND window : TopLevelWindowsOf(process_.Id())) {
        if (WindowText(window) == kMainCaption) {
            return window;
        }
    }
    return nullptr;
}

HWND Program::WaitForMainWindow(bool visible) const {
    HWND main = nullptr;
    WaitUntil([&] {
        main = MainWindow();
        return main && (!visible || IsWindowVisible(main));
    });
    if (!main || (visible && !IsWindowVisible(main))) {
        throw std::runtime_error(
            "Project1.exe showed no main window" +
            std::string(process_.WaitForEnd(0)
                            ? " and ended with code " + std::to_string(process_.ExitCode())
                            : ""));
    }
    return main;
}

HWND Program::ApplicationWindow() const {
    for (HWND window : TopLevelWindowsOf(process_.Id())) {
        if (WindowText(window) == kApplicationTitle) {
            return window;
        }
    }
    return nullptr;
}

HWND Program::Button(const std::wstring& caption) const {
    return ChildOfClass(MainWindow(), WC_BUTTONW, &caption);
}

HWND Program::Tree() const {
    return ChildOfClass(MainWindow(), WC_TREEVIEWW, nullptr);
}

void Program::Click(const std::wstring& caption) const {
    const HWND button = Button(caption);
    if (!button) {
        throw std::runtime_error("no such button");
    }
    SendMessageW(button, BM_CLICK, 0, 0);
}

void Program::PostClick(const std::wstring& caption) const {
    const HWND button = Button(caption);
    if (!button) {
        throw std::runtime_error("no such button");
    }
    PostMessageW(button, BM_CLICK, 0, 0);
}

bool Program::ClickWithin(const std::wstring& caption, DWORD timeoutMs) const {
    const HWND button = Button(caption);
    if (!button) {
        throw std::runtime_error("no such button");
    }
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

void Program::WaitUntilIdle() const {
    WaitForInputIdle(process_.Handle(), kPatienceMs);
    // Messages sent before this one have been handled when it returns.
    if (const HWND main = MainWindow()) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, kPatienceMs, &ignored);
    }
}

bool MakeSteadyForeground(HWND window) {
    // Polls, of WaitUntil's 20 ms, that the foreground must hold before keys are sent.
    constexpr int kSteadyPolls = 10;
    int steady = 0;
    return WaitUntil([&] {
        if (GetForegroundWindow() != window) {
            steady = 0;
            SetForegroundWindow(window);
            return false;
        }
        return ++steady >= kSteadyPolls;
    });
}

std::optional<MessageBoxInfo> Program::FindMessageBox() const {
    for (HWND window : TopLevelWindowsOf(process_.Id())) {
        const HWND text = GetDlgItem(window, kMessageBoxTextId);
        if (ClassName(window) == L"#32770" && IsWindowVisible(window) && text) {
            return MessageBoxInfo{window, WindowText(window), WindowText(text)};
        }
    }
    return std::nullopt;
}

MessageBoxInfo Program::WaitForMessageBox() const {
    std::optional<MessageBoxInfo> box;
    WaitUntil([&] { return (box = FindMessageBox()).has_value(); });
    if (!box) {
        throw std::runtime_error("Project1.exe showed no message box");
    }
    return *box;
}

void Program::CloseMessageBox(const MessageBoxInfo& box) const {
    PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box.window, IDOK)));
    WaitUntil([&] { return !IsWindow(box.window); });
}

void Program::End() {
    if (process_.WaitForEnd(0)) {
        return;
    }
    if (const auto box = FindMessageBox()) {
        CloseMessageBox(*box);
    }
    if (const HWND main = MainWindow()) {
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
    if (!process_.WaitForEnd(kPatienceMs)) {
        process_.Terminate();
    }
}

void PressKeys(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

namespace {

using UnixFileNameFunction = char*(CDECL*)(const wchar_t*);

UnixFileNameFunction WineUnixFileName() {
    return reinterpret_cast<UnixFileNameFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

} // namespace

bool LinuxShell::Available() {
    return WineUnixFileName() != nullptr;
}

std::string LinuxShell::UnixPath(const std::wstring& windowsPath) {
    const UnixFileNameFunction convert = WineUnixFileName();
    char* converted = convert ? convert(windowsPath.c_str()) : nullptr;
    if (!converted) {
        throw std::runtime_error("no Unix path for a Windows path");
    }
    std::string path = converted;
    HeapFree(GetProcessHeap(), 0, converted);
    return path;
}

int LinuxShell::Run(const std::string& command, DWORD timeoutMs) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring status = temp + testing_support::UniqueName(L"shell-status");
    const std::string unixStatus = UnixPath(status);
    const std::string script = "(" + command + ") >/dev/null 2>&1; echo $? >" +
                               ShellQuote(unixStatus + ".part") + " && mv " +
                               ShellQuote(unixStatus + ".part") + " " + ShellQuote(unixStatus);
    std::wstring commandLine = testing_support::JoinArguments({L"/bin/sh", L"-c", Widen(script)});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return -1;
    }
    // Wine gives no handles for a Linux process, yet it reports success and leaves whatever it
    // likes in PROCESS_INFORMATION (a hThread of 0x750000000001, say): closing that could close
    // a handle of our own, such as the named-object directory, so leave it alone.
    if (!WaitUntil([&] { return GetFileAttributesW(status.c_str()) != INVALID_FILE_ATTRIBUTES; },
                   timeoutMs)) {
        return -1;
    }
    const std::string code = ReadSmallFile(status);
    DeleteFileW(status.c_str());
    return code.empty() ? -1 : std::atoi(code.c_str());
}

bool ClickWithMouse(POINT screen) {
    return LinuxShell::Run("xdotool mousemove " + std::to_string(screen.x) + " " +
                           std::to_string(screen.y) + " click 1") == 0;
}

bool SaveScreenshot(const std::wstring& path) {
    return LinuxShell::Available() &&
           LinuxShell::Run("import -window root " + ShellQuote(LinuxShell::UnixPath(path))) == 0;
}

} // namespace e2e
