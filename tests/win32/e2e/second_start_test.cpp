// Starting the real Project1.exe while it already runs: the later start brings the running copy
// to the front, from the notification area too, and ends without a window or an icon of its
// own; a copy that has stopped responding does not hold it up; two starts at once leave one copy.
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/failure_screenshot.h"
#include "tests/win32/e2e/tray.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

using namespace e2e;
using namespace testing_support;

namespace {

bool Visible(HWND window) {
    return IsWindowVisible(window) != FALSE;
}

// What a later start did while it ran: whether it ended, how, and every top-level window it
// was seen with.
struct LaterStart {
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    std::set<HWND> windows;
};

// Starts the program once more and watches it until it ends or the patience runs out.
LaterStart StartAgain() {
    ChildProcess process(ProgramPath(), {});
    LaterStart seen;
    seen.ended = WaitUntil([&] {
        for (HWND window : TopLevelWindowsOf(process.Id())) {
            seen.windows.insert(window);
        }
        return process.WaitForEnd(0);
    });
    if (seen.ended) {
        seen.exitCode = process.ExitCode();
    }
    return seen;
}

std::vector<HWND> NewIcons(const std::vector<HWND>& before) {
    std::vector<HWND> icons;
    for (HWND icon : TrayIcons()) {
        if (std::find(before.begin(), before.end(), icon) == before.end()) {
            icons.push_back(icon);
        }
    }
    return icons;
}

class SecondStartTest : public testing::Test {
  protected:
    void TearDown() override {
        KeepScreenshotIfFailed();
        program_.reset();
    }

    // The first copy, shown with its list filled, and the icon it added.
    HWND StartFirst() {
        iconsBefore_ = TrayIcons();
        program_.emplace();
        const HWND main = program_->WaitForMainWindow();
        program_->WaitUntilIdle();
        icon_ = WaitForNewTrayIcon(iconsBefore_);
        EXPECT_NE(icon_, nullptr) << "the first copy added no icon";
        return main;
    }

    bool InTray(HWND main) const {
        return !Visible(main) && !Visible(program_->ApplicationWindow());
    }
    bool Shown(HWND main) const { return Visible(main) && Visible(program_->ApplicationWindow()); }

    void MinimiseToTray(HWND main) {
        PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(WaitUntil([&] { return InTray(main); }));
        program_->WaitUntilIdle();
    }

    // The later start ended at once, cleanly, and never had a window; the tray still holds the
    // first copy's icon alone.
    void ExpectHandedOver(const LaterStart& later) {
        EXPECT_TRUE(later.ended) << "the later start is still running";
        EXPECT_EQ(later.exitCode, 0u);
        EXPECT_TRUE(later.windows.empty())
            << "the later start made " << later.windows.size() << " top-level windows";
        EXPECT_EQ(NewIcons(iconsBefore_), std::vector<HWND>{icon_});
    }

    std::optional<Program> program_;
    std::vector<HWND> iconsBefore_;
    HWND icon_ = nullptr;
};

} // namespace

TEST_F(SecondStartTest, BringsTheCopyBackFromTheNotificationAreaAndEnds) {
    const HWND main = StartFirst();
    const std::vector<TreeEntry> list = program_->List().Entries();
    MinimiseToTray(main);

    const LaterStart later = StartAgain();
    ExpectHandedOver(later);
    EXPECT_TRUE(WaitUntil([&] { return Shown(main); }))
        << "main window visible: " << Visible(main)
        << ", task-bar window visible: " << Visible(program_->ApplicationWindow());
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }))
        << "foreground: " << WindowText(GetForegroundWindow());
    program_->WaitUntilIdle();
    EXPECT_EQ(program_->List().Entries(), list) << "the restore changed the list";
    EXPECT_FALSE(program_->HasEnded());
}

TEST_F(SecondStartTest, BringsTheShownCopyToTheFront) {
    TargetProgram other({{L"In front of the first copy"}});
    const HWND main = StartFirst();
    const HWND otherWindow = other.Window(L"In front of the first copy");
    ASSERT_NE(otherWindow, nullptr);
    ASSERT_TRUE(MakeSteadyForeground(otherWindow));

    ExpectHandedOver(StartAgain());
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }))
        << "foreground: " << WindowText(GetForegroundWindow());
    EXPECT_TRUE(Shown(main));
}

// A copy whose thread does not read its messages (here: suspended) is asked by a posted
// message, which it reads once it runs again; the later start does not wait for that.
TEST_F(SecondStartTest, ACopyThatStopsRespondingDoesNotHoldUpTheLaterStart) {
    const HWND main = StartFirst();
    MinimiseToTray(main);
    const DWORD threadId = GetWindowThreadProcessId(main, nullptr);
    UniqueKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
    ASSERT_TRUE(thread);
    ASSERT_NE(SuspendThread(thread.get()), static_cast<DWORD>(-1));

    const LaterStart later = StartAgain();
    const bool stillInTray = InTray(main);
    ResumeThread(thread.get());
    ExpectHandedOver(later);
    EXPECT_TRUE(stillInTray) << "the copy came back while it was stopped";
    EXPECT_TRUE(WaitUntil([&] { return Shown(main); })) << "the copy did not come back later";
}

TEST_F(SecondStartTest, TwoStartsAtOnceLeaveOneCopy) {
    iconsBefore_ = TrayIcons();
    std::vector<std::unique_ptr<ChildProcess>> starts;
    for (int i = 0; i < 2; ++i) {
        starts.push_back(std::make_unique<ChildProcess>(ProgramPath(), StartOptions{}));
    }
    const int ended = WaitForAny({starts[0]->Handle(), starts[1]->Handle()});
    ASSERT_NE(ended, -1) << "both starts are still running";
    const ChildProcess& gone = *starts[static_cast<std::size_t>(ended)];
    const ChildProcess& copy = *starts[static_cast<std::size_t>(1 - ended)];
    EXPECT_EQ(gone.ExitCode(), 0u);

    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (HWND window : TopLevelWindowsOf(copy.Id())) {
            if (WindowText(window) == kMainCaption && Visible(window)) {
                main = window;
            }
        }
        return main != nullptr;
    })) << "the remaining copy shows no main window";
    EXPECT_FALSE(copy.WaitForEnd(0));
    EXPECT_EQ(NewIcons(iconsBefore_).size(), 1u);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(copy.WaitForEnd(kPatienceMs));
}
