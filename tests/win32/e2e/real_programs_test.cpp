// Project1.exe against programs nobody here wrote: Wine's Notepad, Minesweeper, Regedit, WordPad
// and the console window of cmd.exe. Their entries are checked against what the system itself
// says of them, they are ticked with the real mouse and keyboard and toggled with Alt+F12, and
// the things real programs do that the test's own target does not get cases of their own: an
// owned dialog, a title that changes after the scan, a program that ends while ticked.
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/failure_screenshot.h"
#include "tests/win32/e2e/toggle_support.h"
#include "tests/win32/support/temp_directory.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace e2e;
using namespace testing_support;

namespace {

// What the system says, read without any of the program's code.

struct ProcessRecord {
    DWORD id = 0;
    DWORD parentId = 0;
    std::wstring exeName;
};

std::vector<ProcessRecord> RunningProcesses() {
    std::vector<ProcessRecord> processes;
    UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("no process snapshot");
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    }
    return processes;
}

std::wstring ExeNameOf(DWORD processId) {
    for (const ProcessRecord& process : RunningProcesses()) {
        if (process.id == processId) {
            return process.exeName;
        }
    }
    return {};
}

// The process and every process it started, and they in turn, that still run; not the desktop's
// explorer.exe, which Wine starts from whichever program needs it first.
std::vector<ProcessRecord> FamilyOf(DWORD rootId) {
    const std::vector<ProcessRecord> processes = RunningProcesses();
    // The root is kept when it has ended already: a launcher's children still count.
    std::vector<ProcessRecord> family = {{rootId, 0, {}}};
    for (const ProcessRecord& process : processes) {
        if (process.id == rootId) {
            family.front() = process;
        }
    }
    for (std::size_t i = 0; i < family.size(); ++i) {
        for (const ProcessRecord& process : processes) {
            if (process.parentId == family[i].id && process.id != rootId &&
                lstrcmpiW(process.exeName.c_str(), L"explorer.exe") != 0 &&
                std::none_of(family.begin(), family.end(),
                             [&](const ProcessRecord& p) { return p.id == process.id; })) {
                family.push_back(process);
            }
        }
    }
    return family;
}

// The window a scan must list for the process: of its top-level windows without an owner, in the
// system's order, the first visible one; if none is, the first that the program hid (it carries
// the program's window property); else the first. Programs keep hidden helper windows above
// their own: Wine's console host its OLE window, for one.
HWND MainWindowOf(DWORD processId) {
    std::vector<HWND> unowned;
    for (HWND window : TopLevelWindowsOf(processId)) {
        if (!GetWindow(window, GW_OWNER)) {
            unowned.push_back(window);
        }
    }
    for (HWND window : unowned) {
        if (Visible(window)) {
            return window;
        }
    }
    for (HWND window : unowned) {
        if (GetPropW(window, L"Tarnwick Quobble hidden")) {
            return window;
        }
    }
    return unowned.empty() ? nullptr : unowned.front();
}

std::size_t AnsiBytes(const std::wstring& text) {
    return static_cast<std::size_t>(WideCharToMultiByte(
        CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr));
}

// An entry's text: "进程: " exe ", [" title "], 进程ID：" process id ", 窗体ID:" window, the
// window as an unsigned 32-bit decimal. Every title here is short enough to be shown whole.
std::wstring EntryTextFor(HWND window) {
    const DWORD processId = ProcessOf(window);
    const std::wstring title = WindowText(window);
    if (AnsiBytes(title) > 100) {
        throw std::runtime_error("a title too long to be shown whole");
    }
    const auto handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    return L"进程: " + ExeNameOf(processId) + L", [" + title + L"], 进程ID：" +
           std::to_wstring(processId) + L", 窗体ID:" + std::to_wstring(handle);
}

// Top-level windows owned by the window, visible or not.
std::vector<HWND> OwnedWindowsOf(HWND owner) {
    std::vector<HWND> owned;
    for (HWND window : TopLevelWindows()) {
        if (GetWindow(window, GW_OWNER) == owner) {
            owned.push_back(window);
        }
    }
    return owned;
}

std::optional<HWND> OwnedDialogOf(HWND owner) {
    for (HWND window : OwnedWindowsOf(owner)) {
        if (ClassName(window) == L"#32770" && Visible(window)) {
            return window;
        }
    }
    return std::nullopt;
}

std::string ReadWholeFile(const std::wstring& path) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    return text;
}

// The X window that Wine shows for the window.
std::uintptr_t XWindowOf(HWND window) {
    return reinterpret_cast<std::uintptr_t>(GetPropW(window, L"__wine_x11_whole_window"));
}

// The windows in the order the window manager stacks them on the screen, top first. Wine's own
// order of top-level windows does not follow what the window manager raises, so the X server's
// stacking list is read instead.
std::vector<HWND> ScreenStackingOrder(const std::vector<HWND>& windows) {
    const TempDirectory folder;
    const std::wstring listFile = folder.File(L"stacking.txt");
    if (LinuxShell::Run("xprop -root _NET_CLIENT_LIST_STACKING >'" +
                        LinuxShell::UnixPath(listFile) + "'") != 0) {
        throw std::runtime_error("xprop could not read the stacking list");
    }
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x1200001, 0x1400001", bottom first.
    const std::string list = ReadWholeFile(listFile);
    std::vector<std::uintptr_t> bottomFirst;
    for (std::size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 2)) {
        bottomFirst.push_back(std::strtoull(list.c_str() + at, nullptr, 16));
    }
    std::vector<HWND> order;
    for (auto id = bottomFirst.rbegin(); id != bottomFirst.rend(); ++id) {
        for (HWND window : windows) {
            if (XWindowOf(window) == *id) {
                order.push_back(window);
            }
        }
    }
    return order;
}

// The one of the windows on top of the others on the screen; 0 when none is in the stack.
HWND TopOnScreen(const std::vector<HWND>& windows) {
    const std::vector<HWND> order = ScreenStackingOrder(windows);
    return order.empty() ? nullptr : order.front();
}

// Raises the window on the screen and gives it the focus, as a click on its title bar would.
bool ActivateOnScreen(HWND window) {
    return LinuxShell::Run("xdotool windowactivate --sync " + std::to_string(XWindowOf(window))) ==
           0;
}

std::wstring DescribeWindows(const std::vector<HWND>& windows) {
    std::wstring description;
    for (HWND window : windows) {
        description += L"  " + std::to_wstring(reinterpret_cast<std::uintptr_t>(window)) + L" " +
                       ClassName(window) + L" [" + WindowText(window) + L"]" +
                       (Visible(window) ? L" visible" : L" hidden") + L", X window " +
                       std::to_wstring(XWindowOf(window)) + L"\n";
    }
    return description;
}

// True when the window's program handles a message sent to it and gives its title back.
bool Answers(HWND window, const std::wstring& title) {
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    return SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text),
                               SMTO_ABORTIFHUNG, kPatienceMs, &copied) != 0 &&
           std::wstring(text, copied) == title;
}

struct ProgramKind {
    const char* name;
    std::wstring exePath;
    std::wstring arguments;
    DWORD creationFlags;
    const wchar_t* listedExe; // the process whose window the user sees
};

std::wstring FolderNamedBy(const wchar_t* variable) {
    wchar_t path[MAX_PATH] = {};
    GetEnvironmentVariableW(variable, path, MAX_PATH);
    return path;
}

std::wstring SystemFolder() {
    wchar_t path[MAX_PATH] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    return path;
}

ProgramKind Notepad() {
    return {"Notepad", FolderNamedBy(L"windir") + L"\\notepad.exe", {}, 0, L"notepad.exe"};
}
ProgramKind Minesweeper() {
    return {"Minesweeper", SystemFolder() + L"\\winemine.exe", {}, 0, L"winemine.exe"};
}
ProgramKind Regedit() {
    return {"Regedit", FolderNamedBy(L"windir") + L"\\regedit.exe", {}, 0, L"regedit.exe"};
}
ProgramKind WordPad() {
    return {"WordPad",
            FolderNamedBy(L"ProgramFiles") + L"\\Windows NT\\Accessories\\wordpad.exe",
            {},
            0,
            L"wordpad.exe"};
}
// A console program has no window of its own: the console host draws it.
ProgramKind Console() {
    return {"Console", SystemFolder() + L"\\cmd.exe", L"/k title Real console", CREATE_NEW_CONSOLE,
            L"conhost.exe"};
}

// A started program of the Wine prefix. The destructor ends it and whatever it started.
class WineProgram {
  public:
    explicit WineProgram(ProgramKind kind) : kind_(std::move(kind)) {
        std::wstring commandLine = QuoteArgument(kind_.exePath);
        if (!kind_.arguments.empty()) {
            commandLine += L" " + kind_.arguments;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(kind_.exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                            kind_.creationFlags, nullptr, nullptr, &startup, &started)) {
            throw std::runtime_error(std::string(kind_.name) + " did not start: error " +
                                     std::to_string(GetLastError()));
        }
        const UniqueKernelHandle thread(started.hThread);
        process_.reset(started.hProcess);
        processId_ = started.dwProcessId;
    }
    WineProgram(const WineProgram&) = delete;
    WineProgram& operator=(const WineProgram&) = delete;
    ~WineProgram() { EndAll(); }

    const char* Name() const { return kind_.name; }
    const ProgramKind& Kind() const { return kind_; }

    // Waits until the program shows its window with a title that has held for a while: some
    // set the title after the window appears.
    void WaitUntilReady() {
        constexpr int kSteadyPolls = 10;
        int steady = 0;
        std::wstring title;
        HWND found = nullptr;
        WaitUntil([&] {
            const HWND now = ShownWindow();
            const std::wstring text = now ? WindowText(now) : std::wstring();
            if (!now || text.empty() || now != found || text != title) {
                found = now;
                title = text;
                steady = 0;
                return false;
            }
            return ++steady >= kSteadyPolls;
        });
        if (!found || steady < kSteadyPolls) {
            throw std::runtime_error(std::string(kind_.name) + " showed no window");
        }
        window_ = found;
        windowProcess_.reset(OpenProcess(SYNCHRONIZE, FALSE, ProcessOf(window_)));
    }

    HWND Window() const { return window_; }
    DWORD WindowProcessId() const { return ProcessOf(window_); }
    bool Running() const {
        return windowProcess_ && WaitForSingleObject(windowProcess_.get(), 0) == WAIT_TIMEOUT;
    }
    bool WaitForEnd() const { return WaitForAny({windowProcess_.get()}) == 0; }

  private:
    // The first visible, unowned, titled top-level window of the process that shows the
    // program's window: the program itself or one it started.
    HWND ShownWindow() const {
        std::vector<DWORD> shownBy;
        for (const ProcessRecord& process : FamilyOf(processId_)) {
            if (lstrcmpiW(process.exeName.c_str(), kind_.listedExe) == 0) {
                shownBy.push_back(process.id);
            }
        }
        for (HWND window : TopLevelWindows()) {
            if (Visible(window) && !GetWindow(window, GW_OWNER) &&
                std::find(shownBy.begin(), shownBy.end(), ProcessOf(window)) != shownBy.end() &&
                GetWindowTextLengthW(window) > 0) {
                return window;
            }
        }
        return nullptr;
    }

    void EndAll() {
        // Children first, so that none is started anew by a parent on its way out.
        std::vector<ProcessRecord> family = FamilyOf(processId_);
        std::reverse(family.begin(), family.end());
        for (const ProcessRecord& member : family) {
            // The started program through its own handle: its id may be another's by now.
            UniqueKernelHandle opened(
                member.id == processId_
                    ? nullptr
                    : OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, member.id));
            const HANDLE process = member.id == processId_ ? process_.get() : opened.get();
            if (process) {
                TerminateProcess(process, 1);
                WaitForSingleObject(process, kPatienceMs);
            }
        }
    }

    ProgramKind kind_;
    UniqueKernelHandle process_;
    DWORD processId_ = 0;
    HWND window_ = nullptr;
    UniqueKernelHandle windowProcess_;
};

class RealProgramsTest : public testing::Test {
  protected:
    void TearDown() override {
        KeepScreenshotIfFailed();
        program_.reset();
        programs_.clear();
    }

    // Starts them all at once and waits for each window.
    void StartPrograms(const std::vector<ProgramKind>& kinds) {
        for (const ProgramKind& kind : kinds) {
            programs_.push_back(std::make_unique<WineProgram>(kind));
        }
        for (auto& program : programs_) {
            program->WaitUntilReady();
        }
    }

    void StartAllPrograms() {
        StartPrograms({Notepad(), Minesweeper(), Regedit(), WordPad(), Console()});
    }

    std::vector<HWND> Windows() const {
        std::vector<HWND> windows;
        for (const auto& program : programs_) {
            windows.push_back(program->Window());
        }
        return windows;
    }

    WineProgram& ProgramNamed(const std::string& name) {
        for (auto& program : programs_) {
            if (program->Name() == name) {
                return *program;
            }
        }
        throw std::runtime_error("no such program started");
    }

    Program& StartTool() {
        program_.emplace();
        program_->WaitForMainWindow();
        program_->WaitUntilIdle();
        return *program_;
    }

    // Each program is listed once, unticked, under the window the user sees, and its entry
    // reads as the system names it.
    void ExpectListedAsTheSystemNamesThem(const std::vector<TreeEntry>& entries) {
        for (const auto& program : programs_) {
            SCOPED_TRACE(program->Name());
            const HWND window = program->Window();
            EXPECT_EQ(MainWindowOf(program->WindowProcessId()), window)
                << "the window the user sees is not the one a scan finds; the process's windows:\n"
                << DescribeWindows(TopLevelWindowsOf(program->WindowProcessId()));
            EXPECT_EQ(ExeNameOf(program->WindowProcessId()), program->Kind().listedExe);
            const auto listed = std::count_if(entries.begin(), entries.end(), [&](const auto& e) {
                return e.data == EntryData(window);
            });
            ASSERT_EQ(listed, 1) << Describe(entries);
            const TreeEntry entry = *EntryOf(entries, window);
            EXPECT_EQ(entry.text, EntryTextFor(window));
            EXPECT_EQ(entry.stateImage, 1);
        }
    }

    // The windows by the place of their entries in the list, top first.
    std::vector<HWND> InListOrder(const std::vector<HWND>& windows) {
        std::vector<HWND> ordered;
        for (const TreeEntry& entry : program_->List().Entries()) {
            for (HWND window : windows) {
                if (entry.data == EntryData(window)) {
                    ordered.push_back(window);
                }
            }
        }
        return ordered;
    }

    // Ticks with a left click on the entry's check box.
    void TickWithMouse(const RemoteTree& tree, HTREEITEM item) {
        const HWND main = program_->MainWindow();
        SendMessageW(tree.Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
        // Visible to Windows is not yet on the X screen: a click may reach no window until the
        // window manager has mapped it and given it the focus.
        if (!MakeSteadyForeground(main)) {
            throw std::runtime_error("the program did not come to the front");
        }
        const POINT box = tree.CheckBoxCentre(item);
        if (WindowFromPoint(box) != tree.Handle()) {
            throw std::runtime_error("something covers the list");
        }
        if (!ClickWithMouse(box)) {
            throw std::runtime_error("xdotool failed");
        }
        WaitForTick(tree, item);
    }

    // Ticks with Space on the selected entry, after Tab has brought the focus to the list.
    void TickWithSpace(const RemoteTree& tree, HTREEITEM item) {
        const HWND main = program_->MainWindow();
        SendMessageW(tree.Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        if (!MakeSteadyForeground(main)) {
            throw std::runtime_error("the program did not come to the front");
        }
        for (int presses = 0; FocusOf(main) != tree.Handle() && presses < 8; ++presses) {
            const HWND before = FocusOf(main);
            PressKeys({VK_TAB});
            WaitUntil([&] { return FocusOf(main) != before; });
        }
        if (FocusOf(main) != tree.Handle()) {
            throw std::runtime_error("Tab did not reach the list");
        }
        PressKeys({VK_SPACE});
        WaitForTick(tree, item);
    }

    static void WaitForTick(const RemoteTree& tree, HTREEITEM item) {
        if (!WaitUntil([&] { return tree.StateImage(item) == 2; })) {
            throw std::runtime_error("the entry shows no tick");
        }
    }

    // Alt+F12 pressed while the window has the focus, as a user in that program would.
    void PressAltF12In(HWND focus) {
        if (!MakeSteadyForeground(focus)) {
            throw std::runtime_error("the focus did not settle");
        }
        PressKeys({VK_MENU, VK_F12});
    }

    std::vector<std::unique_ptr<WineProgram>> programs_;
    std::optional<Program> program_;
};

} // namespace

TEST_F(RealProgramsTest, EachProgramIsListedAsTheSystemNamesIt) {
    StartAllPrograms();
    Program& program = StartTool();
    ExpectListedAsTheSystemNamesThem(program.List().Entries());
}

TEST_F(RealProgramsTest, TickedByHandAltF12HidesThemAllAndShowsThemWithTheLowestOnTop) {
    StartAllPrograms();
    Program& program = StartTool();
    const RemoteTree tree = program.List();
    const std::vector<HWND> windows = InListOrder(Windows());
    ASSERT_EQ(windows.size(), programs_.size()) << Describe(tree.Entries());

    // Half by the mouse, half by the keyboard.
    const std::vector<TreeEntry> entries = tree.Entries();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const HTREEITEM item = EntryOf(entries, windows[i])->item;
        if (i % 2 == 0 && LinuxShell::Available()) {
            TickWithMouse(tree, item);
        } else {
            TickWithSpace(tree, item);
        }
    }
    std::map<HWND, std::wstring> titles;
    for (HWND window : windows) {
        titles[window] = WindowText(window);
    }

    // The first entry's window on top, so that the show has to turn the stack over; the press
    // comes from its program.
    ASSERT_TRUE(ActivateOnScreen(windows.front()));
    ASSERT_TRUE(WaitUntil([&] { return TopOnScreen(windows) == windows.front(); }))
        << DescribeWindows(ScreenStackingOrder(windows));
    PressAltF12In(windows.front());
    EXPECT_TRUE(WaitUntil([&] {
        return std::none_of(windows.begin(), windows.end(), [](HWND w) { return Visible(w); });
    })) << "a ticked window stayed on the screen";
    for (const auto& running : programs_) {
        SCOPED_TRACE(running->Name());
        EXPECT_TRUE(running->Running());
        EXPECT_TRUE(Answers(running->Window(), titles[running->Window()]))
            << "the hidden program does not answer";
        EXPECT_FALSE(Visible(running->Window()));
    }

    PressAltF12In(program.MainWindow());
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(windows.begin(), windows.end(), [](HWND w) { return Visible(w); });
    })) << "a ticked window did not come back";
    // Shown one by one in list order, so the lowest entry's window ends on top of the others.
    EXPECT_TRUE(WaitUntil([&] { return TopOnScreen(windows) == windows.back(); }))
        << "the lowest entry's window is not on top of the others; list order:\n"
        << DescribeWindows(windows) << "on the screen, top first:\n"
        << DescribeWindows(ScreenStackingOrder(windows));
    for (const auto& running : programs_) {
        EXPECT_TRUE(Answers(running->Window(), titles[running->Window()])) << running->Name();
    }
}

TEST_F(RealProgramsTest, WindowsHiddenWhenTheProgramEndsStayHiddenAndTheNextRunShowsThem) {
    StartAllPrograms();
    const std::vector<HWND> windows = Windows();
    {
        Program& firstRun = StartTool();
        TickWindows(firstRun.List(), windows);
        firstRun.Click(kShowHide);
        ASSERT_TRUE(WaitUntil([&] {
            return std::none_of(windows.begin(), windows.end(), [](HWND w) { return Visible(w); });
        }));
        firstRun.End();
        ASSERT_TRUE(firstRun.HasEnded());
        EXPECT_EQ(firstRun.FindMessageBox(), std::nullopt);
    }
    for (const auto& running : programs_) {
        SCOPED_TRACE(running->Name());
        EXPECT_TRUE(running->Running());
        EXPECT_FALSE(Visible(running->Window())) << "the end of the program showed a window";
    }

    Program& secondRun = StartTool();
    ExpectListedAsTheSystemNamesThem(secondRun.List().Entries());
    TickWindows(secondRun.List(), windows);
    PressAltF12In(secondRun.MainWindow());
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(windows.begin(), windows.end(), [](HWND w) { return Visible(w); });
    })) << "the next run did not show every window again";
}

TEST_F(RealProgramsTest, ATitleChangedAfterTheScanShowsOnlyAfterRefresh) {
    StartPrograms({Notepad()});
    WineProgram& notepad = ProgramNamed("Notepad");
    const HWND window = notepad.Window();
    const std::wstring titleAtScan = WindowText(window);
    Program& program = StartTool();
    const std::wstring textAtScan = EntryTextFor(window);
    ASSERT_EQ(EntryOf(program.List().Entries(), window)->text, textAtScan);

    // The user opens a file through Notepad's Open dialog.
    TempDirectory folder;
    const std::wstring file = folder.File(L"opened-later.txt");
    folder.Write(L"opened-later.txt", "Opened after the scan\r\n");
    ASSERT_TRUE(MakeSteadyForeground(window));
    PressKeys({VK_CONTROL, 'O'});
    std::optional<HWND> dialog;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = OwnedDialogOf(window)).has_value(); }))
        << "no Open dialog";
    HWND nameBox = nullptr;
    for (HWND child : ChildWindows(*dialog)) {
        if (ClassName(child) == L"Edit" && Visible(child)) {
            nameBox = child;
            break;
        }
    }
    ASSERT_NE(nameBox, nullptr);
    SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
    PostMessageW(*dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(*dialog, IDOK)));
    ASSERT_TRUE(WaitUntil([&] {
        return WindowText(window).find(L"opened-later") != std::wstring::npos;
    })) << "Notepad's title stayed "
        << testing::PrintToString(WindowText(window));

    EXPECT_EQ(EntryOf(program.List().Entries(), window)->text, textAtScan)
        << "the entry is not the scan's";
    program.Click(kRefresh);
    const std::optional<TreeEntry> refreshed = EntryOf(program.List().Entries(), window);
    ASSERT_TRUE(refreshed.has_value());
    EXPECT_EQ(refreshed->text, EntryTextFor(window));
    EXPECT_NE(refreshed->text, textAtScan);
    EXPECT_EQ(refreshed->text.find(titleAtScan), std::wstring::npos);

    // The entry still toggles its window.
    TickWindows(program.List(), {window});
    PressAltF12In(program.MainWindow());
    EXPECT_TRUE(WaitUntil([&] { return !Visible(window); }));
    PressAltF12In(program.MainWindow());
    EXPECT_TRUE(WaitUntil([&] { return Visible(window); }));
}

TEST_F(RealProgramsTest, AProgramThatEndsWhileTickedIsPassedOverInSilence) {
    StartAllPrograms();
    Program& program = StartTool();
    const RemoteTree tree = program.List();
    const std::vector<HWND> windows = InListOrder(Windows());
    TickWindows(tree, windows);
    const std::vector<TreeEntry> ticked = tree.Entries();

    // Minesweeper's entry lies in the middle of the list: entries after it must still flip.
    WineProgram& ending = ProgramNamed("Minesweeper");
    const HWND endingWindow = ending.Window();
    ASSERT_NE(endingWindow, windows.back());
    PostMessageW(endingWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(ending.WaitForEnd()) << "Minesweeper did not end";
    std::vector<HWND> others;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(others),
                 [&](HWND w) { return w != endingWindow; });

    PressAltF12In(program.MainWindow());
    EXPECT_TRUE(WaitUntil([&] {
        return std::none_of(others.begin(), others.end(), [](HWND w) { return Visible(w); });
    })) << "the toggle stopped at the ended program";
    ASSERT_TRUE(WaitForPostedMessages(program));
    EXPECT_EQ(program.FindMessageBox(), std::nullopt);

    PressAltF12In(program.MainWindow());
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(others.begin(), others.end(), [](HWND w) { return Visible(w); });
    }));
    ASSERT_TRUE(WaitForPostedMessages(program));
    EXPECT_EQ(program.FindMessageBox(), std::nullopt);
    // The selection that the wait moved aside, the list is as it was: the entry stays.
    std::vector<TreeEntry> after = tree.Entries();
    EXPECT_EQ(after, ticked) << "before:\n" << Describe(ticked) << "after:\n" << Describe(after);
}

// A dialog left open by a program that the user hides would give the program away, so it goes
// with its owner and comes back with it, above it. (The system leaves owned windows on the screen
// when their owner is hidden.)
TEST_F(RealProgramsTest, AnOwnedDialogHidesAndComesBackWithItsOwner) {
    StartPrograms({Notepad(), Minesweeper()});
    const HWND notepad = ProgramNamed("Notepad").Window();
    ASSERT_TRUE(MakeSteadyForeground(notepad));
    PressKeys({VK_CONTROL, 'F'});
    std::optional<HWND> find;
    ASSERT_TRUE(WaitUntil([&] { return (find = OwnedDialogOf(notepad)).has_value(); }))
        << "no Find dialog";
    Program& program = StartTool();
    TickWindows(program.List(), {notepad});

    PressAltF12In(ProgramNamed("Minesweeper").Window());
    EXPECT_TRUE(WaitUntil([&] { return !Visible(notepad); }));
    ASSERT_TRUE(WaitForPostedMessages(program));
    EXPECT_FALSE(Visible(*find)) << "the Find dialog stayed on the screen without Notepad";

    PressAltF12In(ProgramNamed("Minesweeper").Window());
    EXPECT_TRUE(WaitUntil([&] { return Visible(notepad) && Visible(*find); }))
        << "the Find dialog did not come back with Notepad";
    EXPECT_EQ(GetWindow(*find, GW_OWNER), notepad);
    EXPECT_EQ(TopOnScreen({notepad, *find}), *find) << "the Find dialog came back behind Notepad";
}

// A modal dialog (Notepad's Font dialog) disables its window until it closes. Hidden with that
// window by one run of the program, it comes back with it in the next run, and once the user has
// closed it the window takes input again.
TEST_F(RealProgramsTest, AModalDialogHiddenByOneRunComesBackWithItsWindowInTheNext) {
    StartPrograms({Notepad()});
    const HWND notepad = ProgramNamed("Notepad").Window();
    ASSERT_TRUE(MakeSteadyForeground(notepad));
    // Edit, Font... from the menu bar (编辑(E), 字体(F)...), once the menu is open.
    PressKeys({VK_MENU, 'E'});
    ASSERT_TRUE(WaitUntil([] {
        const std::vector<HWND> windows = TopLevelWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [](HWND w) { return ClassName(w) == L"#32768" && Visible(w); });
    })) << "the Edit menu did not open";
    PressKeys({'F'});
    std::optional<HWND> fontDialog;
    ASSERT_TRUE(WaitUntil([&] { return (fontDialog = OwnedDialogOf(notepad)).has_value(); }))
        << "no Font dialog";
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(notepad); })) << "the dialog is not modal";
    // The menu leaves a hidden window of its own above Notepad's: a scan lists Notepad all the
    // same, as the visible one, and in the next run as the one the program hid.
    ASSERT_EQ(MainWindowOf(ProcessOf(notepad)), notepad)
        << DescribeWindows(TopLevelWindowsOf(ProcessOf(notepad)));
    {
        Program& firstRun = StartTool();
        TickWindows(firstRun.List(), {notepad});
        PressAltF12In(firstRun.MainWindow());
        ASSERT_TRUE(WaitUntil([&] { return !Visible(notepad) && !Visible(*fontDialog); }))
            << "Notepad and its dialog were not hidden";
        firstRun.End();
        ASSERT_TRUE(firstRun.HasEnded());
    }
    EXPECT_FALSE(Visible(notepad));
    EXPECT_FALSE(Visible(*fontDialog));

    Program& secondRun = StartTool();
    TickWindows(secondRun.List(), {notepad});
    PressAltF12In(secondRun.MainWindow());
    EXPECT_TRUE(WaitUntil([&] { return Visible(notepad) && Visible(*fontDialog); }))
        << "the Font dialog did not come back with Notepad";
    EXPECT_TRUE(WaitUntil([&] {
        return TopOnScreen({notepad, *fontDialog}) == *fontDialog;
    })) << "the Font dialog came back behind Notepad";

    // The user cancels the dialog; Notepad is enabled again and takes what is typed.
    PostMessageW(*fontDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(*fontDialog, IDCANCEL)));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(*fontDialog) || !Visible(*fontDialog); }));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(notepad) != FALSE; }))
        << "Notepad stayed disabled";
    HWND edit = nullptr;
    for (HWND child : ChildWindows(notepad)) {
        if (ClassName(child) == L"Edit") {
            edit = child;
        }
    }
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(MakeSteadyForeground(notepad));
    RECT area{};
    ASSERT_TRUE(GetWindowRect(edit, &area));
    ASSERT_TRUE(ClickWithMouse({(area.left + area.right) / 2, (area.top + area.bottom) / 2}));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(notepad) == edit; })) << "the click did not reach";
    PressKeys({'Q'});
    // GetWindowText does not read another program's edit control; WM_GETTEXT does.
    EXPECT_TRUE(WaitUntil([&] {
        wchar_t text[64] = {};
        SendMessageW(edit, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
        return std::wstring(text).find(L'q') != std::wstring::npos;
    })) << "Notepad did not take the key";
}
