// The notification-area icon of the real Project1.exe and its menu, used with the real mouse and
// keyboard under Wine: minimising into the tray, coming back, the menu's two commands, the task
// bar's re-creation and a minimised start.
#include "desktop/win32_text.h"
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/failure_screenshot.h"
#include "tests/win32/e2e/tray.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <algorithm>
#include <optional>

using namespace e2e;
using namespace testing_support;

namespace {

// The window that receives the icon's notifications, the id the program gives its icon and the
// message it asks the shell to send for the icon's mouse actions.
constexpr wchar_t kIconWindowClass[] = L"TRzTrayIconWindow";
constexpr UINT kIconId = 1;
constexpr UINT kIconMessage = WM_APP + 1;

std::size_t CountFor(const std::vector<TreeEntry>& entries, HWND window) {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [&](const TreeEntry& entry) {
            return entry.data == static_cast<LPARAM>(desktop::FromHwnd(window));
        }));
}

bool Visible(HWND window) {
    return IsWindowVisible(window) != FALSE;
}

std::wstring Text(const std::optional<std::wstring>& tip) {
    return tip ? L"\"" + *tip + L"\"" : L"(no tooltip)";
}

// What Windows sends every top-level window of a program at log-off: the question to each, which
// each must answer yes, then whether the session ends. Both are handled when this returns.
void EndSession(DWORD processId, bool ends) {
    const std::vector<HWND> windows = TopLevelWindowsOf(processId);
    for (HWND window : windows) {
        DWORD_PTR answer = FALSE;
        ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                        SMTO_NORMAL, kPatienceMs, &answer));
        EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE))
            << ClassName(window) << " \"" << WindowText(window) << "\" refused";
    }
    for (HWND window : windows) {
        DWORD_PTR ignored = 0;
        ASSERT_TRUE(SendMessageTimeoutW(window, WM_ENDSESSION, ends ? TRUE : FALSE,
                                        ENDSESSION_LOGOFF, SMTO_NORMAL, kPatienceMs, &ignored));
    }
}

enum class Minimise { SystemCommand, ShowWindow };

void MinimiseMainWindow(HWND main, Minimise how) {
    if (how == Minimise::SystemCommand) {
        // What the minimise box and the system menu send.
        PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else {
        ShowWindow(main, SW_MINIMIZE);
    }
}

class TrayTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!LinuxShell::Available()) {
            GTEST_SKIP() << "the icon is used with real mouse actions through xdotool under Wine";
        }
    }

    void TearDown() override {
        KeepScreenshotIfFailed();
        if (program_) {
            CloseMenusOf(program_->ProcessId());
        }
        program_.reset();
    }

    // Starts the program and finds the icon it adds.
    Program& Start(int showCommand = -1) {
        program_.reset();
        iconsBefore_ = TrayIcons();
        program_.emplace(ProgramOptions{ProgramPath(), showCommand});
        icon_ = WaitForNewTrayIcon(iconsBefore_);
        if (!icon_) {
            ADD_FAILURE() << "the program added no icon to the notification area";
        }
        return *program_;
    }

    // Started normally: the main window is up, the list filled and the tip set.
    HWND StartShown() {
        Program& program = Start();
        const HWND main = program.WaitForMainWindow();
        program.WaitUntilIdle();
        return main;
    }

    // The icons that the program has in the tray now.
    std::vector<HWND> ProgramIcons() const {
        std::vector<HWND> icons;
        for (HWND icon : TrayIcons()) {
            if (std::find(iconsBefore_.begin(), iconsBefore_.end(), icon) == iconsBefore_.end()) {
                icons.push_back(icon);
            }
        }
        return icons;
    }

    // The message-only window that the icon's notifications go to.
    HWND IconWindow() const {
        for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, kIconWindowClass, nullptr); window;
             window = FindWindowExW(HWND_MESSAGE, window, kIconWindowClass, nullptr)) {
            if (ProcessOf(window) == program_->ProcessId()) {
                return window;
            }
        }
        return nullptr;
    }

    // In the notification area: neither the main window nor the task-bar window shows.
    bool InTray(HWND main) const {
        return !Visible(main) && !Visible(program_->ApplicationWindow());
    }
    bool Shown(HWND main) const { return Visible(main) && Visible(program_->ApplicationWindow()); }

    HWND OpenMenu() {
        EXPECT_TRUE(RightClickWithMouse(CentreOf(icon_)));
        return WaitForMenuOf(program_->ProcessId());
    }

    void Restore(HWND main) {
        ASSERT_TRUE(DoubleClickWithMouse(CentreOf(icon_)));
        ASSERT_TRUE(WaitUntil([&] { return Shown(main); })) << "the double-click restored nothing";
        program_->WaitUntilIdle();
    }

    std::optional<Program> program_;
    std::vector<HWND> iconsBefore_;
    HWND icon_ = nullptr;
};

} // namespace

TEST_F(TrayTest, MinimisingLeavesOnlyTheIconAndADoubleClickBringsBackTheSameList) {
    for (const Minimise how : {Minimise::SystemCommand, Minimise::ShowWindow}) {
        SCOPED_TRACE(how == Minimise::SystemCommand ? "WM_SYSCOMMAND SC_MINIMIZE"
                                                    : "ShowWindow SW_MINIMIZE");
        TargetProgram early({{L"Listed before minimising"}});
        const HWND main = StartShown();
        ASSERT_NE(icon_, nullptr);
        ASSERT_TRUE(Shown(main));
        const RemoteTree tree = program_->List();
        std::vector<TreeEntry> before = tree.Entries();
        ASSERT_EQ(CountFor(before, early.Window(L"Listed before minimising")), 1u)
            << Describe(before);
        tree.SetStateImage(before.front().item, 2);
        before = tree.Entries();
        ASSERT_EQ(before.front().stateImage, 2);
        const std::optional<std::wstring> tip = TrayIconTip(icon_);
        EXPECT_EQ(Text(tip), Text(kMainCaption));

        MinimiseMainWindow(main, how);
        ASSERT_TRUE(WaitUntil([&] { return InTray(main); }))
            << "main window visible: " << Visible(main)
            << ", task-bar window visible: " << Visible(program_->ApplicationWindow());
        program_->WaitUntilIdle();
        EXPECT_TRUE(InTray(main)) << "a window came back by itself";
        EXPECT_EQ(ProgramIcons(), std::vector<HWND>{icon_});
        EXPECT_TRUE(Visible(icon_));

        // A second scan would list this window too.
        TargetProgram late({{L"Started while in the tray"}});
        Restore(main);
        EXPECT_EQ(tree.Entries(), before) << "before:\n"
                                          << Describe(before) << "after the restore:\n"
                                          << Describe(tree.Entries());
        EXPECT_EQ(Text(TrayIconTip(icon_)), Text(tip));
        EXPECT_EQ(ProgramIcons(), std::vector<HWND>{icon_});
        program_.reset();
    }
}

TEST_F(TrayTest, DoubleClickWhileShownBringsTheProgramToTheFront) {
    TargetProgram other({{L"In front of the program"}});
    const HWND main = StartShown();
    ASSERT_NE(icon_, nullptr);
    const std::vector<TreeEntry> before = program_->List().Entries();
    const HWND otherWindow = other.Window(L"In front of the program");
    ASSERT_TRUE(program_->BringToFront(otherWindow));

    ASSERT_TRUE(DoubleClickWithMouse(CentreOf(icon_)));
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }))
        << "foreground: " << WindowText(GetForegroundWindow());
    program_->WaitUntilIdle();
    EXPECT_TRUE(Shown(main));
    EXPECT_EQ(program_->List().Entries(), before);
    EXPECT_EQ(OpenMenuOf(program_->ProcessId()), nullptr);
}

TEST_F(TrayTest, OnlyReleasingTheRightButtonOpensTheMenuAtThePointer) {
    const HWND main = StartShown();
    ASSERT_NE(icon_, nullptr);
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return InTray(main); }));
    program_->WaitUntilIdle();
    const POINT centre = CentreOf(icon_);

    // The press alone: nothing can mark its end, so give it well over a double-click's time.
    ASSERT_TRUE(PressRightButton(centre));
    Sleep(GetDoubleClickTime() + 500);
    program_->WaitUntilIdle();
    EXPECT_EQ(OpenMenuOf(program_->ProcessId()), nullptr) << "the press opened the menu";
    ASSERT_TRUE(ReleaseRightButton());
    HWND menu = WaitForMenuOf(program_->ProcessId());
    ASSERT_NE(menu, nullptr) << "the release opened no menu";

    // Its top left corner at the pointer, in the program's own thread.
    POINT pointer{};
    GetCursorPos(&pointer);
    RECT rect{};
    GetWindowRect(menu, &rect);
    EXPECT_EQ(rect.left, pointer.x);
    EXPECT_EQ(rect.top, pointer.y);
    EXPECT_EQ(GetWindowThreadProcessId(menu, nullptr),
              GetWindowThreadProcessId(program_->MainWindow(), nullptr));
    ASSERT_TRUE(CloseMenusOf(program_->ProcessId()));
    program_->WaitUntilIdle();
    EXPECT_TRUE(InTray(main)) << "Escape chose an item";

    // A single left click, then a right click: the icon's notifications arrive in order, so
    // when the menu of the right click is up, whatever the left click did has been done.
    ASSERT_TRUE(ClickWithMouse(centre));
    ASSERT_TRUE(RightClickWithMouse(centre));
    menu = WaitForMenuOf(program_->ProcessId());
    ASSERT_NE(menu, nullptr) << "a right click opened no menu";
    EXPECT_TRUE(InTray(main)) << "the single left click restored the program";
}

TEST_F(TrayTest, RestoreItemRestoresFromTheTrayAndBringsAShownProgramToTheFront) {
    enum class Choose { KeyR, ClickFirstItem };
    struct Case {
        const char* name;
        bool minimisedFirst;
        Choose choose;
    };
    const Case cases[] = {
        {"in the tray, R", true, Choose::KeyR},
        {"in the tray, click", true, Choose::ClickFirstItem},
        {"shown, R", false, Choose::KeyR},
        {"shown, click", false, Choose::ClickFirstItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetProgram other({{L"Foreground before the menu"}});
        const HWND main = StartShown();
        ASSERT_NE(icon_, nullptr);
        const std::vector<TreeEntry> before = program_->List().Entries();
        if (c.minimisedFirst) {
            PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            ASSERT_TRUE(WaitUntil([&] { return InTray(main); }));
        } else {
            ASSERT_TRUE(program_->BringToFront(other.Window(L"Foreground before the menu")));
        }

        const HWND menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        if (c.choose == Choose::KeyR) {
            PressKeys({'R'});
        } else {
            // The first item's row: the menu's frame, then items of at least the menu height.
            RECT rect{};
            GetWindowRect(menu, &rect);
            const POINT item{(rect.left + rect.right) / 2, rect.top +
                                                               GetSystemMetrics(SM_CYFIXEDFRAME) +
                                                               GetSystemMetrics(SM_CYMENUSIZE) / 2};
            ASSERT_TRUE(ClickWithMouse(item));
        }
        EXPECT_TRUE(WaitUntil([&] { return OpenMenuOf(program_->ProcessId()) == nullptr; }));
        // The item brings the main window to the front and hides nothing.
        EXPECT_TRUE(WaitUntil([&] { return Shown(main) && GetForegroundWindow() == main; }))
            << "shown: " << Shown(main) << ", foreground: " << WindowText(GetForegroundWindow());
        program_->WaitUntilIdle();
        EXPECT_EQ(program_->List().Entries(), before);
        EXPECT_FALSE(program_->HasEnded());
        program_.reset();
    }
}

TEST_F(TrayTest, ExitItemEndsWithoutAQuestionLeavesHiddenWindowsHiddenAndRemovesTheIcon) {
    TargetProgram target({{L"Hidden by the program"}});
    const HWND targetWindow = target.Window(L"Hidden by the program");
    const HWND main = StartShown();
    ASSERT_NE(icon_, nullptr);
    const RemoteTree tree = program_->List();
    const std::vector<TreeEntry> entries = tree.Entries();
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const TreeEntry& e) {
        return e.data == static_cast<LPARAM>(desktop::FromHwnd(targetWindow));
    });
    ASSERT_NE(entry, entries.end()) << Describe(entries);
    tree.SetStateImage(entry->item, 2);
    program_->Click(kShowHide);
    ASSERT_TRUE(WaitUntil([&] { return !Visible(targetWindow); }));
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return InTray(main); }));

    ASSERT_NE(OpenMenu(), nullptr);
    PressKeys({'X'});
    std::optional<MessageBoxInfo> question;
    EXPECT_TRUE(WaitUntil([&] {
        question = program_->FindMessageBox();
        return question || program_->HasEnded();
    }));
    EXPECT_FALSE(question.has_value()) << "asked: " << question->text;
    ASSERT_TRUE(program_->HasEnded());
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(program_->ProcessHandle(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(Visible(targetWindow)) << "the hidden window came back";
    EXPECT_TRUE(WaitUntil([&] { return ProgramIcons().empty(); }))
        << ProgramIcons().size() << " icons left";
}

TEST_F(TrayTest, TaskbarCreatedLeavesExactlyOneIconWithTheSameTip) {
    struct Case {
        const char* name;
        bool shellLostTheIcon; // as after a restart of the shell
    };
    for (const Case& c :
         {Case{"the shell kept the icon", false}, Case{"the shell lost it", true}}) {
        SCOPED_TRACE(c.name);
        const HWND main = StartShown();
        ASSERT_NE(icon_, nullptr);
        const std::optional<std::wstring> tip = TrayIconTip(icon_);
        ASSERT_EQ(Text(tip), Text(kMainCaption));
        if (c.shellLostTheIcon) {
            NOTIFYICONDATAW data{};
            data.cbSize = sizeof data;
            data.hWnd = IconWindow();
            data.uID = kIconId;
            ASSERT_NE(data.hWnd, nullptr);
            ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
            ASSERT_TRUE(WaitUntil([&] { return ProgramIcons().empty(); }));
        }

        PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        // Posted messages reach the program in order: once this minimise has been handled,
        // so has the broadcast.
        PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(WaitUntil([&] { return InTray(main); }));
        program_->WaitUntilIdle();
        const std::vector<HWND> icons = ProgramIcons();
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(Text(TrayIconTip(icons.front())), Text(tip));
        // And it still answers: a double-click brings the program back.
        icon_ = icons.front();
        Restore(main);
        program_.reset();
    }
}

// Started minimised (a Startup shortcut set to "Minimized"), the list is filled all the same, so
// that a press works before the window is ever opened; opening it does not fill it again.
TEST_F(TrayTest, StartedMinimisedTheListIsFilledAtOnceAndOnlyOnce) {
    TargetProgram early({{L"Running before the start"}});
    Program& program = Start(SW_SHOWMINNOACTIVE);
    ASSERT_NE(icon_, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return program.MainWindow() && program.ApplicationWindow(); }));
    program.WaitUntilIdle();
    const HWND main = program.MainWindow();
    EXPECT_TRUE(InTray(main)) << "main window visible: " << Visible(main)
                              << ", task-bar window visible: "
                              << Visible(program.ApplicationWindow());
    const std::vector<TreeEntry> filled = program.List().Entries();
    EXPECT_EQ(CountFor(filled, early.Window(L"Running before the start")), 1u) << Describe(filled);
    // Never shown yet, the icon already names the program on hover.
    EXPECT_EQ(Text(TrayIconTip(icon_)), Text(kMainCaption));

    Restore(main);
    EXPECT_EQ(program.List().Entries(), filled) << "after the first restore:\n"
                                                << Describe(program.List().Entries());
    EXPECT_EQ(Text(TrayIconTip(icon_)), Text(kMainCaption));

    TargetProgram late({{L"Started after the first restore"}});
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return InTray(main); }));
    Restore(main);
    EXPECT_EQ(program.List().Entries(), filled) << "after the second restore:\n"
                                                << Describe(program.List().Entries());
}

TEST_F(TrayTest, EndingTheSessionIsAllowedAndTakesTheIconAwayAtOnce) {
    const HWND main = StartShown();
    ASSERT_NE(icon_, nullptr);
    ASSERT_NO_FATAL_FAILURE(EndSession(program_->ProcessId(), /*ends=*/true));
    // Wine takes away the icons of a program that has ended; this one must go while it runs.
    EXPECT_TRUE(WaitUntil([&] { return ProgramIcons().empty(); }));
    EXPECT_FALSE(program_->HasEnded()) << "the program ended, so the icon may be Wine's doing";
    EXPECT_TRUE(IsWindow(main));
}

TEST_F(TrayTest, DoubleClickWhileTheMenuIsOpenDoesNothingAndTheChosenItemRunsAfterItCloses) {
    const HWND main = StartShown();
    ASSERT_NE(icon_, nullptr);
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return InTray(main); }));
    program_->WaitUntilIdle();
    ASSERT_NE(OpenMenu(), nullptr);

    // A click outside the menu would close it first: the double-click's notification, as the
    // shell sends it, reaches the icon's window through the menu's own message loop. A sent
    // message returns once the program has handled it.
    const HWND iconWindow = IconWindow();
    ASSERT_NE(iconWindow, nullptr);
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(SendMessageTimeoutW(iconWindow, kIconMessage, kIconId, WM_LBUTTONDBLCLK,
                                    SMTO_NORMAL, kPatienceMs, &ignored));
    EXPECT_TRUE(InTray(main)) << "the double-click restored the program from inside the menu";
    EXPECT_NE(OpenMenuOf(program_->ProcessId()), nullptr) << "the double-click closed the menu";

    PressKeys({'R'});
    EXPECT_TRUE(WaitUntil([&] { return OpenMenuOf(program_->ProcessId()) == nullptr; }));
    EXPECT_TRUE(WaitUntil([&] { return Shown(main) && GetForegroundWindow() == main; }))
        << "shown: " << Shown(main) << ", foreground: " << WindowText(GetForegroundWindow());
}

TEST_F(TrayTest, ACancelledEndOfTheSessionLeavesTheIconAndTheProgramReachable) {
    const HWND main = StartShown();
    ASSERT_NE(icon_, nullptr);
    // Another program refused, so the session goes on after all.
    ASSERT_NO_FATAL_FAILURE(EndSession(program_->ProcessId(), /*ends=*/false));
    // The program has handled both: an icon it removed would be gone by now.
    EXPECT_EQ(ProgramIcons(), std::vector<HWND>{icon_});
    EXPECT_TRUE(Shown(main));

    // And it still goes into the tray and comes back through the icon.
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return InTray(main); }));
    program_->WaitUntilIdle();
    Restore(main);
    EXPECT_EQ(ProgramIcons(), std::vector<HWND>{icon_});
    EXPECT_FALSE(program_->HasEnded());
}
