// The desktop layer and the scan on the real Windows API, against windows of child programs.
#include "desktop/win32_desktop.h"
#include "desktop/win32_text.h"
#include "inventory/window_scan.h"
#include "tests/support/find_window_cases.h"
#include "tests/win32/support/handles.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/temp_directory.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using desktop::FromHwnd;
using desktop::ToHwnd;
using desktop::WindowId;
using namespace testing_support;

namespace {

std::u16string U16(const std::wstring& text) {
    return desktop::FromWide(text);
}

std::u16string Decimal(unsigned long value) {
    return U16(std::to_wstring(value));
}

// The first window of the process without an owner, read straight from EnumWindows.
HWND FirstUnownedWindowOf(DWORD processId) {
    for (HWND window : TopLevelWindowsOf(processId)) {
        if (!GetWindow(window, GW_OWNER)) {
            return window;
        }
    }
    return nullptr;
}

std::ptrdiff_t ZOrderIndex(HWND window) {
    const std::vector<HWND> windows = TopLevelWindows();
    return std::find(windows.begin(), windows.end(), window) - windows.begin();
}

class Win32DesktopTest : public testing::Test {
  protected:
    desktop::Win32Desktop desktop_;
};

} // namespace

// The list comes from the system in one call; it must name each process as a Tool Help
// snapshot does, the idle process too where the system lists one.
TEST_F(Win32DesktopTest, ProcessListNamesEveryProcessAsToolHelpDoes) {
    TargetProgram target({{L"Process list target"}});
    std::map<DWORD, std::wstring> snapshot;
    const UniqueFileHandle handle(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    ASSERT_TRUE(handle);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(handle.get(), &entry); more;
         more = Process32NextW(handle.get(), &entry)) {
        snapshot[entry.th32ProcessID] = entry.szExeFile;
    }
    const auto processes = desktop_.Processes();
    std::map<DWORD, std::wstring> listed;
    for (const desktop::ProcessEntry& process : processes) {
        EXPECT_TRUE(listed.emplace(process.id, desktop::Wide(process.exeName)).second)
            << "process " << process.id << " listed twice";
    }
    // Nothing started or ended in between but the programs of the system, which may: compare
    // the processes that both saw, and demand the ones this test knows.
    std::size_t compared = 0;
    for (const auto& [id, name] : snapshot) {
        const auto found = listed.find(id);
        if (found != listed.end()) {
            EXPECT_EQ(found->second, name) << "process " << id;
            ++compared;
        }
    }
    EXPECT_GE(compared + 2, snapshot.size());
    ASSERT_EQ(listed.count(target.ProcessId()), 1u);
    EXPECT_EQ(listed[target.ProcessId()], L"target_window.exe");
    EXPECT_EQ(listed[GetCurrentProcessId()], L"desktop_test.exe");
}

TEST_F(Win32DesktopTest, ProcessSnapshotHoldsAChildWithItsExeName) {
    TargetProgram target({{L"Snapshot target"}});
    const auto processes = desktop_.Processes();
    const auto child =
        std::find_if(processes.begin(), processes.end(),
                     [&](const desktop::ProcessEntry& p) { return p.id == target.ProcessId(); });
    ASSERT_NE(child, processes.end());
    EXPECT_EQ(child->exeName, u"target_window.exe");
    const auto self =
        std::find_if(processes.begin(), processes.end(),
                     [](const desktop::ProcessEntry& p) { return p.id == GetCurrentProcessId(); });
    ASSERT_NE(self, processes.end());
    EXPECT_EQ(self->exeName, u"desktop_test.exe");
}

TEST_F(Win32DesktopTest, FindMainWindowsAgreesWithFindProcessMainWindowForEveryProcess) {
    TargetProgram first({{L"Agree one"}, {L"Agree two", true, true}});
    TargetProgram second({{L"Agree three", false}, {L"Agree four"}});
    TargetProgram third({{L"Agree five", false}, {L"Agree six", false}});
    ASSERT_TRUE(
        desktop_.SetMark(FromHwnd(third.Window(L"Agree five")), desktop::HiddenMark::ticked));
    const auto mainWindows = FindMainWindows(desktop_);
    ASSERT_EQ(mainWindows.count(first.ProcessId()), 1u);
    ASSERT_EQ(mainWindows.count(second.ProcessId()), 1u);
    ASSERT_EQ(mainWindows.count(third.ProcessId()), 1u);
    for (const desktop::ProcessEntry& process : desktop_.Processes()) {
        const auto found = mainWindows.find(process.id);
        const WindowId expected = found == mainWindows.end() ? 0 : found->second;
        EXPECT_EQ(FindProcessMainWindow(desktop_, process.id), expected)
            << std::string(process.exeName.begin(), process.exeName.end());
    }
}

// A program's windows are made in the order given, and each new one lies above the earlier ones
// (an owned one above its owner), so a helper made after the main window is met first.
TEST_F(Win32DesktopTest, MainWindowIsTheFirstVisibleUnownedElseTheFirstMarkedElseTheFirst) {
    struct Case {
        const char* name;
        std::vector<TargetWindow> windows;
        const wchar_t* marked; // a window that the toggle hid; nullptr: none
        std::wstring expectedTitle;
        std::wstring aboveExpected; // the window the search has to pass over
    };
    const Case cases[] = {
        {"a hidden helper made after the visible main window",
         {{L"Shown main"}, {L"Helper made after", false}},
         nullptr,
         L"Shown main",
         L"Helper made after"},
        {"a hidden helper made after a main window hidden by the toggle",
         {{L"Main hidden by the toggle", false}, {L"Helper made after", false}},
         L"Main hidden by the toggle",
         L"Main hidden by the toggle",
         L"Helper made after"},
        {"hidden windows only, none marked: the first",
         {{L"Hidden main", false}, {L"Helper made after", false}},
         nullptr,
         L"Helper made after",
         L""},
        {"hidden owner with a visible owned window",
         {{L"Hidden main", false}, {L"Owned popup", true, true}},
         nullptr,
         L"Hidden main",
         L"Owned popup"},
        {"only a hidden window", {{L"Only hidden", false}}, nullptr, L"Only hidden", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetProgram target(c.windows);
        const HWND expected = target.Window(c.expectedTitle);
        ASSERT_NE(expected, nullptr);
        if (!c.aboveExpected.empty()) {
            ASSERT_LT(ZOrderIndex(target.Window(c.aboveExpected)), ZOrderIndex(expected))
                << "the fixture needs that window enumerated before the main window";
        }
        if (c.marked) {
            ASSERT_TRUE(
                desktop_.SetMark(FromHwnd(target.Window(c.marked)), desktop::HiddenMark::ticked));
        }
        EXPECT_EQ(FindProcessMainWindow(desktop_, target.ProcessId()), FromHwnd(expected));
        EXPECT_EQ(FindMainWindows(desktop_)[target.ProcessId()], FromHwnd(expected));
    }
}

// Windows 10 and later keep the windows of another virtual desktop visible but cloaked; Wine
// cloaks nothing, so a stand-in for the shell cloaks the program's window here. The program is
// found by that window, not by a hidden helper made after it.
TEST_F(Win32DesktopTest, AProgramOnAnotherVirtualDesktopIsFoundByItsOwnWindow) {
    TargetProgram target({{L"On another desktop"}, {L"Helper made after", false}});
    const HWND main = target.Window(L"On another desktop");
    const HWND helper = target.Window(L"Helper made after");
    ASSERT_LT(ZOrderIndex(helper), ZOrderIndex(main))
        << "the fixture needs the helper enumerated before the main window";
    std::vector<HWND> askedOfTheShell;
    desktop::Win32Desktop cloaking([&](HWND window) {
        askedOfTheShell.push_back(window);
        return window == main;
    });
    EXPECT_EQ(FindProcessMainWindow(cloaking, target.ProcessId()), FromHwnd(main));
    EXPECT_EQ(FindMainWindows(cloaking)[target.ProcessId()], FromHwnd(main));
    EXPECT_NE(std::find(askedOfTheShell.begin(), askedOfTheShell.end(), main),
              askedOfTheShell.end())
        << "the shell was not asked of the visible window";
}

TEST_F(Win32DesktopTest, AWindowOwnedByAnotherProgramIsNeverAProcessMainWindow) {
    UniqueWindow owner(CreateWindowExW(0, L"STATIC", L"Foreign owner", WS_OVERLAPPED, 0, 0, 50, 50,
                                       nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(owner);
    TargetProgram target({{L"Owned from outside", true, false, owner.get()}});
    const HWND owned = target.Window(L"Owned from outside");
    ASSERT_NE(owned, nullptr);
    ASSERT_EQ(GetWindow(owned, GW_OWNER), owner.get());
    // Wine gives every GUI thread an unowned, hidden "Default IME" window, which then counts as
    // the main window; where there is none, the answer is 0.
    const WindowId main = FindProcessMainWindow(desktop_, target.ProcessId());
    EXPECT_NE(main, FromHwnd(owned));
    EXPECT_EQ(main, FromHwnd(FirstUnownedWindowOf(target.ProcessId())));
}

TEST_F(Win32DesktopTest, MainWindowOfAProcessWithoutWindowsIsNone) {
    EXPECT_EQ(FindProcessMainWindow(desktop_, 0xFFFFFFF0u), 0u);
}

TEST_F(Win32DesktopTest, WindowTitleReadsTitlesOfOtherPrograms) {
    const std::wstring titles[] = {L"Plain title", L"目标窗口 — Target", L""};
    std::vector<TargetWindow> windows;
    for (const std::wstring& title : titles) {
        windows.push_back({title});
    }
    TargetProgram target(windows);
    for (const std::wstring& title : titles) {
        const HWND window = target.Window(title);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(desktop_.WindowTitle(FromHwnd(window)), U16(title));
    }
    EXPECT_EQ(desktop_.WindowTitle(0), u"");
}

TEST_F(Win32DesktopTest, FindWindowByTitleMatchesTheWholeTitleOnly) {
    TargetProgram target({{L""}, {L"Exact Title"}});
    const WindowId titled = FromHwnd(target.Window(L"Exact Title"));
    ASSERT_NE(titled, 0u);
    struct Case {
        std::u16string title;
        WindowId expected;
    };
    const Case cases[] = {
        {u"Exact Title", titled},
        {u"Exact Title ", 0},
        {u" Exact Title", 0},
        {u"Exact Titl", 0},
        // FindWindow compares without regard to case, in Windows as in Wine.
        {u"exact title", titled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop_.FindWindowByTitle(c.title), c.expected)
            << std::string(c.title.begin(), c.title.end());
    }
}

// The fake desktop's tests run the same table (tests/unit/fake_desktop_test.cpp).
TEST_F(Win32DesktopTest, FindWindowByTitleAgreesWithTheFakeDesktopsTable) {
    std::vector<TargetWindow> windows;
    for (const std::u16string& title : FindWindowTitles()) {
        windows.push_back({std::wstring(desktop::Wide(title))});
    }
    TargetProgram target(windows);
    const std::vector<FindWindowCase> cases = FindWindowCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FindWindowCase& c = cases[i];
        const WindowId expected =
            c.expectedTitle.empty() ? 0 : FromHwnd(target.Window(desktop::Wide(c.expectedTitle)));
        if (!c.expectedTitle.empty()) {
            ASSERT_NE(expected, 0u);
        }
        EXPECT_EQ(desktop_.FindWindowByTitle(c.searched), expected) << "case " << i;
    }
}

TEST_F(Win32DesktopTest, FindWindowByEmptyTitleFindsAnEmptyTitledWindowNeverAnyWindow) {
    TargetProgram target({{L""}, {L"Titled above"}});
    // With a titled window on top, a search for any window would give it, and the check below
    // tells the two searches apart. Wine does not keep the order in which windows were shown.
    SetWindowPos(target.Window(L"Titled above"), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitUntil([] { return WindowText(FindWindowW(nullptr, nullptr)) != L""; }));
    const WindowId found = desktop_.FindWindowByTitle(u"");
    ASSERT_NE(found, 0u);
    EXPECT_EQ(WindowText(ToHwnd(found)), L"");
}

TEST_F(Win32DesktopTest, SetVisibleHidesAndShowsAndIsVisibleFollows) {
    TargetProgram target({{L"Visibility target"}});
    const WindowId window = FromHwnd(target.Window(L"Visibility target"));
    ASSERT_TRUE(desktop_.IsVisible(window));
    EXPECT_TRUE(desktop_.SetVisible(window, false));
    EXPECT_FALSE(desktop_.IsVisible(window));
    EXPECT_FALSE(IsWindowVisible(ToHwnd(window)));
    EXPECT_TRUE(desktop_.SetVisible(window, true));
    EXPECT_TRUE(desktop_.IsVisible(window));
    EXPECT_FALSE(desktop_.IsVisible(0));
    EXPECT_FALSE(desktop_.SetVisible(0, true));
}

// The toggle reads the visibility of the windows that EnumWindows reports by their style alone.
TEST_F(Win32DesktopTest, HasVisibleStyleAgreesWithIsVisibleForTopLevelWindowsOnly) {
    TargetProgram target({{L"Style target"}});
    const WindowId window = FromHwnd(target.Window(L"Style target"));
    for (const bool visible : {true, false, true}) {
        SCOPED_TRACE(visible ? "shown" : "hidden");
        ASSERT_TRUE(desktop_.SetVisible(window, visible));
        EXPECT_EQ(desktop_.HasVisibleStyle(window), visible);
        EXPECT_EQ(desktop_.IsVisible(window), visible);
    }
    EXPECT_FALSE(desktop_.HasVisibleStyle(0));

    // A child keeps its own style inside a hidden parent, which hides it all the same.
    UniqueWindow parent(CreateWindowExW(0, L"STATIC", L"Hidden parent", WS_OVERLAPPEDWINDOW, 0, 0,
                                        100, 100, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(parent);
    const HWND child = CreateWindowExW(0, L"STATIC", L"Child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50,
                                       parent.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(desktop_.HasVisibleStyle(FromHwnd(child)));
    EXPECT_FALSE(desktop_.IsVisible(FromHwnd(child)));
}

// The mark is a property of another program's window: its kind and its place read back as
// written, a mark written by an earlier version (the kind alone) reads as the topmost place, and
// removing it leaves no property behind.
TEST_F(Win32DesktopTest, MarksCarryTheirKindAndPlaceOnAnotherProgramsWindow) {
    TargetProgram target({{L"Mark target"}});
    const HWND hwnd = target.Window(L"Mark target");
    const WindowId window = FromHwnd(hwnd);
    struct Case {
        desktop::WindowMark written;
        desktop::HiddenMark kind;
        std::uint32_t place;
    };
    const Case cases[] = {
        {{desktop::HiddenMark::ticked}, desktop::HiddenMark::ticked, 0},
        {{desktop::HiddenMark::withOwner, 0}, desktop::HiddenMark::withOwner, 0},
        {{desktop::HiddenMark::withOwner, 7}, desktop::HiddenMark::withOwner, 7},
        {{desktop::HiddenMark::withOwner, 100000},
         desktop::HiddenMark::withOwner,
         desktop::kMaxMarkPlace},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(desktop_.SetMark(window, c.written));
        const desktop::WindowMark read = desktop_.Mark(window);
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.place, c.place);
    }
    ASSERT_TRUE(SetPropW(hwnd, L"Tarnwick Quobble hidden", reinterpret_cast<HANDLE>(2)));
    EXPECT_EQ(desktop_.Mark(window).kind, desktop::HiddenMark::withOwner);
    EXPECT_EQ(desktop_.Mark(window).place, 0u);
    EXPECT_TRUE(desktop_.SetMark(window, desktop::HiddenMark::none));
    EXPECT_EQ(GetPropW(hwnd, L"Tarnwick Quobble hidden"), nullptr);
    EXPECT_EQ(desktop_.Mark(window).kind, desktop::HiddenMark::none);
    EXPECT_FALSE(desktop_.SetMark(0, desktop::HiddenMark::ticked));
}

// Wine cloaks nothing, and a desktop that cannot ask the shell takes no window for cloaked; one
// that can asks the shell of the window it is given.
TEST_F(Win32DesktopTest, IsCloakedAsksTheShellWhereItCan) {
    TargetProgram target({{L"Cloak target"}});
    const HWND hwnd = target.Window(L"Cloak target");
    EXPECT_FALSE(desktop_.IsCloaked(FromHwnd(hwnd)));
    std::vector<HWND> asked;
    desktop::Win32Desktop asking([&](HWND window) {
        asked.push_back(window);
        return true;
    });
    EXPECT_TRUE(asking.IsCloaked(FromHwnd(hwnd)));
    EXPECT_EQ(asked, std::vector<HWND>{hwnd});
}

TEST_F(Win32DesktopTest, SetVisibleWaitsOnABusyProgramOnlyABoundedTime) {
    TargetProgram target({{L"Busy visibility target"}});
    const HWND hwnd = target.Window(L"Busy visibility target");
    const WindowId window = FromHwnd(hwnd);
    ASSERT_TRUE(WaitUntil([&] { return desktop_.IsResponding(window); }));
    // Busy for long beside the bound, so that a call that waited for it cannot pass for one
    // that did not.
    target.BeginBusy(hwnd, 2000);
    EXPECT_FALSE(desktop_.SetVisible(window, false));
    // Read before anything else: the call has returned while the program is still busy.
    EXPECT_FALSE(target.BusyEnded(0)) << "the change waited for the busy program";
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // The change stays queued, and takes effect once the program is done.
    ASSERT_TRUE(target.BusyEnded(kPatienceMs));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(hwnd); }));
}

TEST_F(Win32DesktopTest, IsRespondingIsFalseWhileTheProgramProcessesNoMessages) {
    TargetProgram target({{L"Responding target"}});
    const WindowId window = FromHwnd(target.Window(L"Responding target"));
    // Just started, the program may still be busy for longer than the short answer time.
    EXPECT_TRUE(WaitUntil([&] { return desktop_.IsResponding(window); }));
    target.Hang();
    EXPECT_FALSE(desktop_.IsResponding(window));
    // What the scan and the toggle read of a window must not wait for its program either.
    EXPECT_EQ(desktop_.WindowTitle(window), u"Responding target");
    EXPECT_TRUE(desktop_.IsVisible(window));
    target.Resume();
    EXPECT_TRUE(WaitUntil([&] { return desktop_.IsResponding(window); }));
}

namespace {

struct AsyncCall {
    desktop::Win32Desktop* desktop;
    WindowId window;
    bool visible;
};

DWORD WINAPI CallSetVisibleAsync(void* context) {
    const auto& call = *static_cast<AsyncCall*>(context);
    call.desktop->SetVisibleAsync(call.window, call.visible);
    return 0;
}

} // namespace

TEST_F(Win32DesktopTest, SetVisibleAsyncReturnsOnAHungProgramAndTakesEffectWhenItPumpsAgain) {
    TargetProgram target({{L"Hung target"}});
    const WindowId window = FromHwnd(target.Window(L"Hung target"));
    ASSERT_TRUE(desktop_.IsVisible(window));
    target.Hang();

    // On a thread of its own, so that a call that blocks fails the test instead of hanging it.
    AsyncCall call{&desktop_, window, false};
    UniqueKernelHandle thread(CreateThread(nullptr, 0, &CallSetVisibleAsync, &call, 0, nullptr));
    ASSERT_TRUE(thread);
    const bool returned = WaitForSingleObject(thread.get(), kPatienceMs) == WAIT_OBJECT_0;
    const bool visibleWhileHung = desktop_.IsVisible(window);
    target.Resume();
    WaitForSingleObject(thread.get(), INFINITE);

    EXPECT_TRUE(returned) << "SetVisibleAsync waited for the hung program";
    EXPECT_TRUE(visibleWhileHung) << "the hung program cannot have hidden its window";
    EXPECT_TRUE(WaitUntil([&] { return !desktop_.IsVisible(window); }));
    desktop_.SetVisibleAsync(window, true);
    EXPECT_TRUE(WaitUntil([&] { return desktop_.IsVisible(window); }));
}

TEST(Win32CodePage, ByteLengthAndDecodeFollowTheAnsiCodePage) {
    const UINT codePage = GetACP();
    if (codePage != 936 && codePage != 1252) {
        GTEST_SKIP() << "cases are written for code pages 936 and 1252, not " << codePage;
    }
    struct Case {
        std::u16string text;
        std::size_t bytes936, bytes1252; // characters 1252 lacks become one '?' each
    };
    const Case cases[] = {
        {u"", 0, 0},         {u"Untitled - Notepad", 18, 18},
        {u"中文", 4, 2},     {u"进程: a, [", 10, 8},
        {u"进程ID：", 8, 5}, {u"//在下面设置目标窗口标题,一行一个", 33, 18},
    };
    desktop::Win32CodePage ansi;
    for (const Case& c : cases) {
        EXPECT_EQ(ansi.ByteLength(c.text), codePage == 936 ? c.bytes936 : c.bytes1252)
            << std::string(c.text.begin(), c.text.end());
    }
    if (codePage == 936) {
        EXPECT_EQ(ansi.Decode("\xD6\xD0\xCE\xC4 \xA3\xBA"), u"中文 ：");
    } else {
        EXPECT_EQ(ansi.Decode("caf\xE9 \x80"), u"café €");
    }

    // A strict decoding is nothing where a byte is no character: the test of whether a title
    // list also reads in the ANSI code page. GBK 学习 is also UTF-8, and UTF-8 café also GBK.
    struct StrictCase {
        std::string bytes;
        std::optional<std::u16string> text936, text1252;
    };
    const StrictCase strictCases[] = {
        {"", u"", u""},
        {"Chat\r\n", u"Chat\r\n", u"Chat\r\n"},
        {"\xD1\xA7\xCF\xB0", u"学习", u"Ñ§Ï°"},
        {"caf\xC3\xA9", u"caf茅", u"cafÃ©"},
        {"\xD1\xA7\xCF", std::nullopt, u"Ñ§Ï"},         // a lead byte at the end
        {"\xD1\xA7\xCF\r\n", std::nullopt, u"Ñ§Ï\r\n"}, // a lead byte before a break
    };
    for (const StrictCase& c : strictCases) {
        EXPECT_EQ(ansi.DecodeStrictly(c.bytes), codePage == 936 ? c.text936 : c.text1252)
            << "bytes " << testing::PrintToString(c.bytes);
    }
}

TEST_F(Win32DesktopTest, CompareTextFollowsTheLocaleNotTheCodeUnits) {
    struct Case {
        std::u16string less, greater;
    };
    const Case cases[] = {
        {u"10", u"9"},
        {u"a", u"B"}, // by code units 'B' comes first
        {u"a", u"A"}, // case decides last, lower case first
        {u"abc", u"abd"},
        {u"进程: a.exe, [t], 进程ID：10, 窗体ID:5", u"进程: a.exe, [t], 进程ID：9, 窗体ID:5"},
    };
    for (const Case& c : cases) {
        const std::string name(c.less.begin(), c.less.end());
        EXPECT_LT(desktop_.CompareText(c.less, c.greater), 0) << name;
        EXPECT_GT(desktop_.CompareText(c.greater, c.less), 0) << name;
        EXPECT_EQ(desktop_.CompareText(c.less, c.less), 0) << name;
    }
}

TEST_F(Win32DesktopTest, FileExistsIsTrueForFilesOnly) {
    TempDirectory folder;
    folder.Write(L"Config.txt", "Ossaline");
    CreateDirectoryW(folder.File(L"folder").c_str(), nullptr);
    EXPECT_TRUE(desktop_.FileExists(U16(folder.File(L"Config.txt"))));
    EXPECT_FALSE(desktop_.FileExists(U16(folder.File(L"folder"))));
    EXPECT_FALSE(desktop_.FileExists(U16(folder.File(L"missing.txt"))));
}

TEST_F(Win32DesktopTest, ReadFileReadsWhileOthersOnlyReadIt) {
    TempDirectory folder;
    const std::string bytes("Ossaline\r\n\xD6\xD0\r\n\0tail", 19);
    folder.Write(L"Config.txt", bytes);
    const std::wstring path = folder.File(L"Config.txt");
    EXPECT_EQ(desktop_.ReadFile(U16(path)), bytes);
    UniqueFileHandle reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    EXPECT_EQ(desktop_.ReadFile(U16(path)), bytes);
}

TEST_F(Win32DesktopTest, ReadFileOfALockedFileThrowsFileOpenErrorWithPathAndSystemText) {
    struct Case {
        const char* name;
        DWORD access, share;
    };
    const Case cases[] = {
        {"open without sharing", GENERIC_WRITE, 0},
        {"open for writing, reading shared", GENERIC_WRITE, FILE_SHARE_READ},
        {"open for reading without sharing", GENERIC_READ, 0},
    };
    TempDirectory folder;
    folder.Write(L"Config.txt", "Ossaline");
    const std::u16string path = U16(folder.File(L"Config.txt"));
    const std::u16string prefix = u"Cannot open file \"" + path + u"\". ";
    const std::u16string systemText = desktop::SystemErrorText(ERROR_SHARING_VIOLATION);
    ASSERT_FALSE(systemText.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UniqueFileHandle lock(CreateFileW(desktop::Wide(path), c.access, c.share, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(lock);
        try {
            desktop_.ReadFile(path);
            ADD_FAILURE() << "no FileOpenError";
        } catch (const desktop::FileOpenError& error) {
            EXPECT_EQ(error.Message(), prefix + systemText);
        }
    }
}

// A file that opens but cannot be read is no empty file. Under Wine, Z: is the Unix root, and
// the memory file of the reading process opens as a regular file whose first read fails (its
// offset 0 is no mapped address): a stand-in for a disk or network error partway through.
TEST_F(Win32DesktopTest, ReadFileThatFailsWhileReadingThrowsFileOpenError) {
    const std::u16string path = u"Z:\\proc\\self\\mem";
    ASSERT_TRUE(desktop_.FileExists(path)) << "no Unix root at Z:";
    UniqueFileHandle file(CreateFileW(desktop::Wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    char byte = 0;
    DWORD read = 0;
    ASSERT_FALSE(ReadFile(file.get(), &byte, 1, &read, nullptr));
    const std::u16string systemText = desktop::SystemErrorText(GetLastError());
    ASSERT_FALSE(systemText.empty());
    file.reset();
    try {
        const std::string bytes = desktop_.ReadFile(path);
        ADD_FAILURE() << "no FileOpenError; " << bytes.size() << " bytes returned";
    } catch (const desktop::FileOpenError& error) {
        EXPECT_EQ(error.Message(), u"Cannot open file \"" + path + u"\". " + systemText);
    }
}

TEST_F(Win32DesktopTest, ScanListsAChildWindowWithItsDisplayTextAndNotThisProgram) {
    // A window of this program, which the scan has to leave out by its file name.
    UniqueWindow own(CreateWindowExW(0, L"STATIC", L"Own test window", WS_OVERLAPPED, 0, 0, 50, 50,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(own);
    ASSERT_NE(FindProcessMainWindow(desktop_, GetCurrentProcessId()), 0u);

    const std::wstring title = L"扫描目标 Scan target";
    TargetProgram target({{title}, {L"Scan target popup", true, true}});
    const HWND window = target.Window(title);
    ASSERT_NE(window, nullptr);

    // The folder decides which Config.txt is read: an empty one names no window.
    TempDirectory folder;
    folder.Write(L"Config.txt", "");
    TreeItemList items;
    ScanProcessWindows(desktop_, items, U16(folder.File(L"desktop_test.exe")));

    const std::u16string expected = u"进程: target_window.exe, [" + U16(title) + u"], 进程ID：" +
                                    Decimal(target.ProcessId()) + u", 窗体ID:" +
                                    Decimal(FromHwnd(window));
    std::size_t listed = 0;
    for (const TreeItem& item : items.Items()) {
        const DWORD owner = ProcessOf(ToHwnd(item.data));
        EXPECT_NE(owner, GetCurrentProcessId()) << "this program is listed";
        if (owner == target.ProcessId()) {
            ++listed;
            EXPECT_EQ(item.text, expected);
            EXPECT_EQ(item.data, FromHwnd(window));
        }
        EXPECT_EQ(item.state, TRzCheckState::csUnchecked);
    }
    EXPECT_EQ(listed, 1u);
    for (std::size_t i = 1; i < items.Count(); ++i) {
        EXPECT_LE(desktop_.CompareText(items.Item(i - 1).text, items.Item(i).text), 0) << i;
    }
}
