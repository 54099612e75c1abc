// The main window of the real Project1.exe, driven from this process: its list against a scan
// of the same desktop, Refresh, the layout, access keys, a minimised start and a failing scan.
#include "desktop/win32_desktop.h"
#include "desktop/win32_text.h"
#include "inventory/window_scan.h"
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/failure_screenshot.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/temp_directory.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

using namespace e2e;
using namespace testing_support;

namespace {

std::u16string U16(const std::wstring& text) {
    return desktop::FromWide(text);
}

std::vector<TreeEntry> EntriesOf(const TreeItems& items) {
    std::vector<TreeEntry> entries;
    for (std::size_t i = 0; i < items.Count(); ++i) {
        const TreeItem item = items.Item(i);
        entries.push_back({nullptr, std::wstring(item.text.begin(), item.text.end()),
                           static_cast<LPARAM>(item.data), static_cast<int>(item.state)});
    }
    return entries;
}

std::vector<TreeEntry> Unticked(std::vector<TreeEntry> entries) {
    for (TreeEntry& entry : entries) {
        entry.stateImage = 1;
    }
    return entries;
}

const TreeEntry* EntryFor(const std::vector<TreeEntry>& entries, HWND window) {
    for (const TreeEntry& entry : entries) {
        if (entry.data == static_cast<LPARAM>(desktop::FromHwnd(window))) {
            return &entry;
        }
    }
    return nullptr;
}

std::size_t CountFor(const std::vector<TreeEntry>& entries, HWND window) {
    std::size_t count = 0;
    for (const TreeEntry& entry : entries) {
        count += entry.data == static_cast<LPARAM>(desktop::FromHwnd(window));
    }
    return count;
}

// A control's place within its parent's client area, and its distances to the four edges.
struct Placement {
    int left, top, width, height, rightGap, bottomGap;
};

bool operator==(const Placement& a, const Placement& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
           a.rightGap == b.rightGap && a.bottomGap == b.bottomGap;
}

void PrintTo(const Placement& p, std::ostream* out) {
    *out << "{" << p.left << ", " << p.top << ", " << p.width << " x " << p.height << ", gaps "
         << p.rightGap << ", " << p.bottomGap << "}";
}

Placement PlacementOf(HWND control) {
    const HWND parent = GetParent(control);
    RECT client{}, rect{};
    GetClientRect(parent, &client);
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left,
            rect.top,
            rect.right - rect.left,
            rect.bottom - rect.top,
            client.right - rect.right,
            client.bottom - rect.bottom};
}

class MainWindowTest : public testing::Test {
  protected:
    void TearDown() override {
        KeepScreenshotIfFailed();
        program_.reset();
    }

    Program& Start(const ProgramOptions& options = {}) {
        program_.emplace(options);
        return *program_;
    }

    // What the scan gives for a program at this path on the desktop as it is now.
    std::vector<TreeEntry> Scan(const std::wstring& exePath) {
        TreeItemList items;
        ScanProcessWindows(desktop_, items, U16(exePath));
        return EntriesOf(items);
    }

    // Reads the program's list between two scans of our own, until the desktop holds still.
    std::pair<std::vector<TreeEntry>, std::vector<TreeEntry>>
    ListAndScan(const std::wstring& exePath) {
        for (int attempt = 0;; ++attempt) {
            const std::vector<TreeEntry> before = Scan(exePath);
            const std::vector<TreeEntry> list = program_->List().Entries();
            if (before == Scan(exePath) || attempt == 4) {
                return {list, before};
            }
        }
    }

    // A folder of the test's own, which outlives the program started from it.
    const TempDirectory& Folder() {
        if (!folder_) {
            folder_.emplace();
        }
        return *folder_;
    }

    desktop::Win32Desktop desktop_;
    std::optional<TempDirectory> folder_;
    std::optional<Program> program_;
};

} // namespace

TEST_F(MainWindowTest, MainWindowIsCaptionedAndOwnedByTheApplicationWindow) {
    Program& program = Start();
    const HWND main = program.WaitForMainWindow();
    EXPECT_EQ(WindowText(main), kMainCaption);
    const HWND owner = GetWindow(main, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(WindowText(owner), kApplicationTitle);
    EXPECT_EQ(ProcessOf(owner), program.ProcessId());
    EXPECT_EQ(program.ApplicationWindow(), owner);
    // It carries the task-bar button, which follows right after the main window's first paint.
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(owner) != FALSE; })) << "no task-bar button";
}

TEST_F(MainWindowTest, ListAtStartIsWhatAScanGives) {
    TargetProgram plain({{L"端到端目标 E2E target"}});
    TargetProgram hiddenMain({{L"E2E hidden main", false}, {L"E2E owned popup", true, true}});
    Program& program = Start();
    program.WaitForMainWindow();
    program.WaitUntilIdle();

    const auto [list, scan] = ListAndScan(ProgramPath());
    EXPECT_EQ(list, scan) << "list:\n" << Describe(list) << "scan:\n" << Describe(scan);
    EXPECT_EQ(program.List().Count(), static_cast<int>(list.size())) << "items have children";

    struct Expected {
        const TargetProgram& target;
        std::wstring title;
    };
    for (const Expected& expected :
         {Expected{plain, L"端到端目标 E2E target"}, Expected{hiddenMain, L"E2E hidden main"}}) {
        const HWND window = expected.target.Window(expected.title);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(CountFor(list, window), 1u) << Describe(list);
        EXPECT_EQ(EntryFor(list, window)->text, EntryText(TargetProgram::kExeName, expected.title,
                                                          expected.target.ProcessId(), window));
    }

    // explorer.exe has a main window here, so leaving it out is the exclusion at work.
    bool explorerHasWindow = false;
    for (const desktop::ProcessEntry& process : desktop_.Processes()) {
        if (process.exeName == u"explorer.exe") {
            explorerHasWindow |= FindProcessMainWindow(desktop_, process.id) != 0;
        }
    }
    EXPECT_TRUE(explorerHasWindow);
    for (const TreeEntry& entry : list) {
        EXPECT_NE(ProcessOf(desktop::ToHwnd(static_cast<desktop::WindowId>(entry.data))),
                  program.ProcessId())
            << "the program lists itself";
        EXPECT_EQ(entry.text.rfind(L"进程: explorer.exe,", 0), std::wstring::npos) << entry.text;
        EXPECT_EQ(entry.stateImage, 1) << entry.text;
    }
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_NE(CompareStringW(LOCALE_USER_DEFAULT, 0, list[i - 1].text.c_str(), -1,
                                 list[i].text.c_str(), -1),
                  CSTR_GREATER_THAN)
            << "not sorted at " << i << ":\n"
            << Describe(list);
    }
}

// The entry texts spelt out by hand, so that a fault in the text, the cut of long titles or the
// exclusions shows here too: the scan that the test above compares with is built from the
// program's own source.
TEST_F(MainWindowTest, EntriesReadAsWrittenOutByHand) {
    ASSERT_EQ(GetACP(), 936u) << "the Chinese titles are measured in GBK bytes";
    const auto number = [](auto value) { return std::to_wstring(value); };
    const auto handleNumber = [](HWND window) {
        return std::to_wstring(
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)));
    };

    // Titles of up to 100 bytes are shown whole; longer ones keep 98 characters and get "..",
    // so 60 Chinese characters (120 bytes) are all kept.
    struct Case {
        const wchar_t* title;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"Quobble plain target", L"Quobble plain target"},
        {L"A title of exactly one hundred single-byte characters, shown whole in its entry: "
         L"0123456789abcdefghi",
         L"A title of exactly one hundred single-byte characters, shown whole in its entry: "
         L"0123456789abcdefghi"},
        {L"A title of one hundred and one single-byte characters is cut to ninety-eight and two "
         L"dots: 0123456789",
         L"A title of one hundred and one single-byte characters is cut to ninety-eight and two "
         L"dots: 0123456.."},
        {L"这是一个恰好五十个汉字的窗口标题用来检查按字节计算的长度是否正好等于一百个字节所以不应"
         L"被截断显示出来",
         L"这是一个恰好五十个汉字的窗口标题用来检查按字节计算的长度是否正好等于一百个字节所以不应"
         L"被截断显示出来"},
        {L"这个窗口标题有六十个汉字共一百二十个字节超过了一百个字节的上限但按字符截取时九十八个字"
         L"符以内全部保留只在末尾再加上两个点",
         L"这个窗口标题有六十个汉字共一百二十个字节超过了一百个字节的上限但按字符截取时九十八个字"
         L"符以内全部保留只在末尾再加上两个点.."},
        // The cut at ninety-eight units would fall inside the emoji (two units): it goes whole.
        {L"A title whose cut at ninety-eight units would split an emoji keeps the characters "
         L"before it: 0123\U0001F600 and more",
         L"A title whose cut at ninety-eight units would split an emoji keeps the characters "
         L"before it: 0123.."},
    };
    std::vector<std::unique_ptr<TargetProgram>> targets;
    for (const Case& c : cases) {
        targets.push_back(std::make_unique<TargetProgram>(std::vector<TargetWindow>{{c.title}}));
    }

    // Copies of the target under other names: one that is listed, and names that never are (a
    // system process and this program's own file name, in other letter cases).
    const TempDirectory& folder = Folder();
    const wchar_t* const names[] = {L"Quobble_copy.exe", L"CTFMON.EXE", L"Explorer.EXE",
                                    L"PROJECT1.exe"};
    std::vector<std::unique_ptr<TargetProgram>> copies;
    for (const wchar_t* name : names) {
        const std::wstring exe = folder.File(name);
        ASSERT_TRUE(CopyFileW((ThisProgramDirectory() + TargetProgram::kExeName).c_str(),
                              exe.c_str(), FALSE));
        copies.push_back(std::make_unique<TargetProgram>(
            std::vector<TargetWindow>{{std::wstring(L"Started as ") + name}}, -1, exe));
    }

    Program& program = Start();
    program.WaitForMainWindow();
    program.WaitUntilIdle();
    const std::vector<TreeEntry> list = program.List().Entries();

    const HWND plain = targets[0]->Window(cases[0].title);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(CountFor(list, plain), 1u) << Describe(list);
    EXPECT_EQ(EntryFor(list, plain)->text,
              L"进程: target_window.exe, [Quobble plain target], 进程ID：" +
                  number(targets[0]->ProcessId()) + L", 窗体ID:" + handleNumber(plain));

    for (std::size_t i = 1; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const HWND window = targets[i]->Window(cases[i].title);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(CountFor(list, window), 1u) << Describe(list);
        EXPECT_EQ(EntryFor(list, window)->text,
                  std::wstring(L"进程: target_window.exe, [") + cases[i].shown + L"], 进程ID：" +
                      number(targets[i]->ProcessId()) + L", 窗体ID:" + handleNumber(window));
    }

    const HWND listedCopy = copies[0]->Window(L"Started as Quobble_copy.exe");
    ASSERT_EQ(CountFor(list, listedCopy), 1u) << Describe(list);
    EXPECT_EQ(EntryFor(list, listedCopy)->text,
              L"进程: Quobble_copy.exe, [Started as Quobble_copy.exe], 进程ID：" +
                  number(copies[0]->ProcessId()) + L", 窗体ID:" + handleNumber(listedCopy));
    for (std::size_t i = 1; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        const HWND window = copies[i]->Window(std::wstring(L"Started as ") + names[i]);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(CountFor(list, window), 0u) << Describe(list);
        for (const TreeEntry& entry : list) {
            EXPECT_EQ(entry.text.rfind(std::wstring(L"进程: ") + names[i] + L",", 0),
                      std::wstring::npos)
                << entry.text;
        }
    }
}

TEST_F(MainWindowTest, RefreshRemovesTicksAndGivesTheSameList) {
    TargetProgram first({{L"Refresh target one"}});
    TargetProgram second({{L"Refresh target two"}});
    Program& program = Start();
    program.WaitForMainWindow();
    program.WaitUntilIdle();
    const RemoteTree tree = program.List();
    const std::vector<TreeEntry> atStart = tree.Entries();
    ASSERT_GE(atStart.size(), 2u);

    tree.SetStateImage(atStart.front().item, 2);
    tree.SetStateImage(atStart.back().item, 2);
    ASSERT_EQ(tree.StateImage(atStart.front().item), 2);
    ASSERT_EQ(tree.StateImage(atStart.back().item), 2);

    program.Click(kRefresh);
    const std::vector<TreeEntry> afterRefresh = program.List().Entries();
    EXPECT_EQ(afterRefresh, Unticked(atStart)) << "at start:\n"
                                               << Describe(atStart) << "after Refresh:\n"
                                               << Describe(afterRefresh);
    program.Click(kRefresh);
    EXPECT_EQ(program.List().Entries(), afterRefresh);
}

TEST_F(MainWindowTest, ButtonsAndListHaveTheirCaptionsPlacesAndTabOrder) {
    Program& program = Start();
    const HWND main = program.WaitForMainWindow();
    program.WaitUntilIdle();
    EXPECT_EQ(ClientSize(main).cx, 591);
    EXPECT_EQ(ClientSize(main).cy, 473);

    struct Case {
        const wchar_t* caption; // nullptr: the list
        Placement designed;
        bool anchoredRight;
    };
    // Design places in a 591 x 473 client area; gaps to the anchored edges stay whatever the size.
    const Case cases[] = {
        {kRefresh, {508, 436, 75, 25, 8, 12}, true}, {kTack, {8, 436, 75, 25, 508, 12}, false},
        {nullptr, {8, 8, 573, 417, 10, 48}, false},  {kShowHide, {428, 436, 75, 25, 88, 12}, true},
        {kAbout, {88, 436, 75, 25, 428, 12}, false},
    };
    std::vector<HWND> tabOrder;
    for (const Case& c : cases) {
        const HWND control = c.caption ? program.Button(c.caption) : program.Tree();
        ASSERT_NE(control, nullptr) << (c.caption ? std::wstring(c.caption) : L"tree");
        tabOrder.push_back(control);
        const Placement p = PlacementOf(control);
        SCOPED_TRACE(c.caption ? std::wstring(c.caption) : std::wstring(L"tree"));
        EXPECT_EQ(p.width, c.designed.width);
        EXPECT_EQ(p.height, c.designed.height);
        EXPECT_EQ(p.bottomGap, c.designed.bottomGap);
        if (c.anchoredRight) {
            EXPECT_EQ(p.rightGap, c.designed.rightGap);
        } else {
            EXPECT_EQ(p.left, c.designed.left);
        }
        if (!c.caption) {
            EXPECT_EQ(p.top, c.designed.top);
            EXPECT_EQ(p.rightGap, c.designed.rightGap);
        }
    }
    // Tab goes round the controls in this order, as the dialog manager walks them.
    for (std::size_t i = 0; i < tabOrder.size(); ++i) {
        EXPECT_EQ(GetNextDlgTabItem(main, tabOrder[i], FALSE), tabOrder[(i + 1) % tabOrder.size()])
            << "after control " << i;
    }
}

TEST_F(MainWindowTest, ControlsKeepTheirGapsToTheAnchoredEdgesWhenTheWindowGrows) {
    Program& program = Start();
    const HWND main = program.WaitForMainWindow();
    program.WaitUntilIdle();
    const HWND controls[] = {program.Button(kRefresh), program.Button(kTack), program.Tree(),
                             program.Button(kShowHide), program.Button(kAbout)};
    constexpr int kWider = 200, kTaller = 120;
    // Refresh and S/H keep right and bottom gaps; Tack and About left and bottom; the list all.
    enum class Grows { kMovesRight, kStaysLeft, kStretches };
    const Grows grows[] = {Grows::kMovesRight, Grows::kStaysLeft, Grows::kStretches,
                           Grows::kMovesRight, Grows::kStaysLeft};
    std::vector<Placement> expected;
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        ASSERT_NE(controls[i], nullptr);
        Placement p = PlacementOf(controls[i]);
        switch (grows[i]) {
        case Grows::kMovesRight:
            p.left += kWider;
            p.top += kTaller;
            break;
        case Grows::kStaysLeft:
            p.top += kTaller;
            p.rightGap += kWider;
            break;
        case Grows::kStretches:
            p.width += kWider;
            p.height += kTaller;
            break;
        }
        expected.push_back(p);
    }
    const SIZE small = ClientSize(main);
    RECT frame{};
    GetWindowRect(main, &frame);
    SetWindowPos(main, nullptr, 0, 0, frame.right - frame.left + kWider,
                 frame.bottom - frame.top + kTaller, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The window manager answers the resize with configure events, and Wine applies them in the
    // program when it next reads its X events: one that is late from the window's placement can
    // shrink the window back for a moment. So wait for the whole layout at the new size, read
    // in one go, not for the client size alone.
    SIZE large{};
    std::vector<Placement> now;
    const bool settled = WaitUntil([&] {
        large = ClientSize(main);
        now.clear();
        for (HWND control : controls) {
            now.push_back(PlacementOf(control));
        }
        return large.cx == small.cx + kWider && large.cy == small.cy + kTaller && now == expected;
    });
    EXPECT_TRUE(settled) << "client " << large.cx << " x " << large.cy;
    EXPECT_EQ(large.cx, small.cx + kWider);
    EXPECT_EQ(large.cy, small.cy + kTaller);
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(now[i], expected[i]);
    }
}

TEST_F(MainWindowTest, AltRRefreshesTheList) {
    Program& program = Start();
    const HWND main = program.WaitForMainWindow();
    program.WaitUntilIdle();

    TargetProgram late({{L"Started after the list"}});
    const HWND lateWindow = late.Window(L"Started after the list");
    ASSERT_NE(lateWindow, nullptr);
    EXPECT_EQ(CountFor(program.List().Entries(), lateWindow), 0u) << "the list follows the desktop";

    ASSERT_TRUE(program.BringToFront(main));
    PressKeys({VK_MENU, 'R'});
    EXPECT_TRUE(WaitUntil([&] { return CountFor(program.List().Entries(), lateWindow) == 1; }))
        << Describe(program.List().Entries());
}

// Started minimised, the list is filled at the start (a press works before the window is ever
// opened), and no restore fills it again.
TEST_F(MainWindowTest, StartedMinimisedTheListIsFilledAtStartOnly) {
    TargetProgram target({{L"Waiting for the restore"}});
    const HWND targetWindow = target.Window(L"Waiting for the restore");
    Program& program = Start({ProgramPath(), SW_SHOWMINNOACTIVE});
    ASSERT_TRUE(WaitUntil([&] { return program.ApplicationWindow() && program.MainWindow(); }))
        << "the application and main windows were not created";
    program.WaitUntilIdle();
    const HWND main = program.MainWindow();
    EXPECT_FALSE(IsWindowVisible(main));
    const std::vector<TreeEntry> filled = program.List().Entries();
    EXPECT_EQ(CountFor(filled, targetWindow), 1u) << Describe(filled);

    // What a click on the task-bar button sends.
    PostMessageW(program.ApplicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
    program.WaitUntilIdle();
    EXPECT_EQ(program.List().Entries(), filled) << "the first restore changed the list";

    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
    PostMessageW(program.ApplicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
    program.WaitUntilIdle();
    EXPECT_EQ(program.List().Entries(), filled) << "a later restore changed the list";
}

TEST_F(MainWindowTest, LockedTitleListShowsTheErrorAndTheProgramGoesOn) {
    TargetProgram target({{L"Listed before the error"}});
    const TempDirectory& folder = Folder();
    const std::wstring exe = folder.File(L"Project1.exe");
    ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), exe.c_str(), FALSE));
    folder.Write(L"Config.txt", "Ossaline\r\n");
    const std::wstring config = folder.File(L"Config.txt");
    UniqueFileHandle lock(CreateFileW(config.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lock);
    const std::wstring message =
        L"Cannot open file \"" + config + L"\". " +
        std::wstring(desktop::Wide(desktop::SystemErrorText(ERROR_SHARING_VIOLATION)));

    // Our own scan meets the same lock and keeps what it appended, in process order.
    TreeItemList appended;
    EXPECT_THROW(ScanProcessWindows(desktop_, appended, U16(exe)), desktop::FileOpenError);
    const std::vector<TreeEntry> expected = EntriesOf(appended);
    ASSERT_NE(EntryFor(expected, target.Window(L"Listed before the error")), nullptr);

    Program& program = Start({exe});
    MessageBoxInfo box = program.WaitForMessageBox();
    EXPECT_EQ(box.caption, kApplicationTitle);
    EXPECT_EQ(box.text, message);
    program.CloseMessageBox(box);
    program.WaitForMainWindow();
    program.WaitUntilIdle();
    EXPECT_EQ(program.List().Entries(), expected)
        << "list:\n"
        << Describe(program.List().Entries()) << "appended before the error:\n"
        << Describe(expected);

    // Refresh meets the error again: the same box, and what was appended stays.
    program.PostClick(kRefresh);
    box = program.WaitForMessageBox();
    EXPECT_EQ(box.caption, kApplicationTitle);
    EXPECT_EQ(box.text, message);
    program.CloseMessageBox(box);
    program.WaitUntilIdle();
    EXPECT_EQ(program.List().Entries(), expected);

    // Unlocked, the next Refresh is a whole scan.
    lock.reset();
    program.Click(kRefresh);
    program.WaitUntilIdle();
    EXPECT_FALSE(program.FindMessageBox().has_value());
    const auto [list, scan] = ListAndScan(exe);
    EXPECT_EQ(list, scan) << "list:\n" << Describe(list) << "scan:\n" << Describe(scan);
}

TEST_F(MainWindowTest, AClickOnTheCheckBoxTicksAndUnticksTheEntry) {
    if (!LinuxShell::Available()) {
        GTEST_SKIP() << "real mouse clicks go through xdotool under Wine";
    }
    TargetProgram target({{L"Ticked by the mouse"}});
    const HWND targetWindow = target.Window(L"Ticked by the mouse");
    Program& program = Start();
    const HWND main = program.WaitForMainWindow();
    program.WaitUntilIdle();
    // Visible to Windows is not yet on the X screen: a click may reach no window until the
    // window manager has mapped it and given it the focus.
    ASSERT_TRUE(program.BringToFront(main));
    const RemoteTree tree = program.List();
    const std::vector<TreeEntry> entries = tree.Entries();
    const TreeEntry* entry = EntryFor(entries, targetWindow);
    ASSERT_NE(entry, nullptr) << Describe(entries);

    const POINT box = tree.CheckBoxCentre(entry->item);
    ASSERT_EQ(WindowFromPoint(box), tree.Handle()) << "something covers the list";
    ASSERT_TRUE(ClickWithMouse(box));
    EXPECT_TRUE(WaitUntil([&] { return tree.StateImage(entry->item) == 2; }));
    // Far enough apart in time not to make a double click.
    Sleep(GetDoubleClickTime() + 100);
    ASSERT_TRUE(ClickWithMouse(box));
    EXPECT_TRUE(WaitUntil([&] { return tree.StateImage(entry->item) == 1; }));
}

// At 318,273 where the whole window lies inside the work area of the monitor there; otherwise
// moved, not resized, just far enough to lie inside it. CTest runs it on the session's
// 1280 x 1024 screen, where it fits, and on a 1366 x 768 one, where its bottom edge would pass
// the screen's (EXPECTED_SCREEN names the screen, so that neither case passes by accident).
TEST_F(MainWindowTest, OpensAtItsDesignedPlaceOrMovedIntoTheWorkArea) {
    const char* screen = std::getenv("EXPECTED_SCREEN");
    ASSERT_NE(screen, nullptr) << "name the screen the test runs on: EXPECTED_SCREEN=WxH";
    const std::string expectedScreen = screen;
    ASSERT_EQ(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                  std::to_string(GetSystemMetrics(SM_CYSCREEN)),
              expectedScreen);

    Program& program = Start();
    const HWND main = program.WaitForMainWindow();
    program.WaitUntilIdle();
    EXPECT_EQ(ClientSize(main).cx, 591) << "resized";
    EXPECT_EQ(ClientSize(main).cy, 473) << "resized";
    RECT rect{};
    GetWindowRect(main, &rect);
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    const RECT designed{318, 273, 318 + width, 273 + height};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&designed, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    const bool fits = designed.left >= work.left && designed.top >= work.top &&
                      designed.right <= work.right && designed.bottom <= work.bottom;
    EXPECT_EQ(fits, expectedScreen == "1280x1024")
        << "work area " << work.left << "," << work.top << " - " << work.right << "," << work.bottom
        << ", window " << width << " x " << height;

    // Moved as little as it takes: here only up, so that its bottom edge meets the work area's.
    const POINT expected{designed.left, fits ? designed.top : work.bottom - height};
    // The window manager answers the first showing with configure events of its own: wait for
    // the place expected, then compare.
    WaitUntil([&] {
        GetWindowRect(main, &rect);
        return rect.left == expected.x && rect.top == expected.y;
    });
    EXPECT_EQ(rect.left, expected.x);
    EXPECT_EQ(rect.top, expected.y);
    EXPECT_EQ(rect.right - rect.left, width);
    EXPECT_EQ(rect.bottom - rect.top, height);
}
