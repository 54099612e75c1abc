// Starting the real Project1.exe while it already runs: the later start brings the running copy
// to the front, from the notification area too, and ends without a window or an icon of its
// own; a copy that has stopped responding does not hold it up; two starts at once leave one copy.
// A copy whose mutex denies the start full access (as one run as administrator does to a start
// run normally) still counts; a name held by another program delays the start but does not stop
// it; a start while the copy is ending waits for it and takes its place.
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/failure_screenshot.h"
#include "tests/win32/e2e/tray.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <set>

using namespace e2e;
using namespace testing_support;

namespace {

// The names one copy holds and the message a start posts to bring it forward (app/Project1.cpp,
// toolkit/running_copy.cpp): what two copies of any version say to each other.
constexpr const wchar_t* kMutexName = L"Local\\Tarnwick-Quobble-Running";
constexpr const wchar_t* kCopyWindowClass = L"TarnwickQuobbleCopy";
constexpr UINT kComeToFront = WM_APP + 1;
// The patience of a start with a copy that shows no window (app/Project1.cpp).
constexpr DWORD kStartPatienceMs = 5000;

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

// Stands in for a copy run as administrator, as a start run normally meets it: a thread of the
// test holds the mutex, made with security that grants no more than SYNCHRONIZE (Wine checks it
// as Windows does: CreateMutex, which asks for full access, fails with ERROR_ACCESS_DENIED), and
// serves a copy's window that counts the requests to come to the front.
class ElevatedCopyStandIn {
  public:
    ElevatedCopyStandIn() {
        thread_.reset(CreateThread(nullptr, 0, &ElevatedCopyStandIn::Run, this, 0, &threadId_));
        WaitForSingleObject(ready_.get(), kPatienceMs);
    }
    ElevatedCopyStandIn(const ElevatedCopyStandIn&) = delete;
    ElevatedCopyStandIn& operator=(const ElevatedCopyStandIn&) = delete;
    ~ElevatedCopyStandIn() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_.get(), kPatienceMs);
    }

    bool StandsIn() const { return standsIn_; }
    int Requests() const { return requests_; }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kComeToFront) {
            auto* self =
                reinterpret_cast<ElevatedCopyStandIn*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            ++self->requests_;
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static DWORD WINAPI Run(void* argument) {
        auto& self = *static_cast<ElevatedCopyStandIn*>(argument);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x00100000;;;WD)",
                                                             SDDL_REVISION_1, &descriptor, nullptr);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        const UniqueKernelHandle mutex(CreateMutexW(&attributes, TRUE, kMutexName));
        const bool created = mutex && GetLastError() != ERROR_ALREADY_EXISTS;
        LocalFree(descriptor);
        // And a start that asks for full access is refused.
        const UniqueKernelHandle again(CreateMutexW(nullptr, FALSE, kMutexName));
        const bool denied = !again && GetLastError() == ERROR_ACCESS_DENIED;

        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &ElevatedCopyStandIn::WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kCopyWindowClass;
        RegisterClassExW(&windowClass);
        const UniqueWindow window(CreateWindowExW(0, kCopyWindowClass, L"", 0, 0, 0, 0, 0,
                                                  HWND_MESSAGE, nullptr, nullptr, nullptr));
        SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&self));
        self.standsIn_ = created && denied && window;
        SetEvent(self.ready_.get());
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            DispatchMessageW(&message);
        }
        return 0;
    }

    UniqueKernelHandle ready_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueKernelHandle thread_;
    DWORD threadId_ = 0;
    std::atomic<bool> standsIn_{false};
    std::atomic<int> requests_{0};
};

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

TEST_F(SecondStartTest, ACopyWhoseMutexDeniesTheStartIsAskedToTheFront) {
    ElevatedCopyStandIn copy;
    ASSERT_TRUE(copy.StandsIn()) << "the stand-in's mutex does not deny full access";
    iconsBefore_ = TrayIcons();

    const LaterStart later = StartAgain();
    EXPECT_TRUE(later.ended) << "the start runs beside the copy";
    EXPECT_EQ(later.exitCode, 0u);
    EXPECT_TRUE(later.windows.empty())
        << "the start made " << later.windows.size() << " top-level windows";
    EXPECT_TRUE(NewIcons(iconsBefore_).empty());
    EXPECT_TRUE(WaitUntil([&] { return copy.Requests() == 1; }))
        << "the copy was asked to the front " << copy.Requests() << " times";
}

// Another program holds a mutex of the program's name and has no copy's window: the start waits
// its patience for a copy to show one, then starts.
TEST_F(SecondStartTest, ANameHeldByAnotherProgramDelaysTheStartButDoesNotStopIt) {
    const UniqueKernelHandle mutex(CreateMutexW(nullptr, TRUE, kMutexName));
    ASSERT_TRUE(mutex);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    const DWORD began = GetTickCount();
    const HWND main = StartFirst();
    EXPECT_GE(GetTickCount() - began, kStartPatienceMs - 500);
    EXPECT_TRUE(Shown(main));
    EXPECT_FALSE(program_->HasEnded());
}

// The copy is ending (its loop is over, its forms are going) when the user starts the program
// again. The test holds the copy there: it waits until the About box, the first form to go, is
// gone, and suspends the copy's thread before its process can end (the main form and the icon
// go next). The later start must not ask
// that copy to come forward, since it never will: it waits and takes the copy's place.
TEST_F(SecondStartTest, AStartWhileTheCopyEndsTakesItsPlace) {
    const HWND main = StartFirst();
    // The About box's window is made when it is first shown.
    program_->PostClick(kAbout);
    HWND about = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (HWND window : TopLevelWindowsOf(program_->ProcessId())) {
            if (WindowText(window) == L"About" && Visible(window)) {
                about = window;
            }
        }
        return about != nullptr;
    }));
    PostMessageW(about, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !Visible(about); }));
    program_->WaitUntilIdle();
    const DWORD threadId = GetWindowThreadProcessId(main, nullptr);
    const UniqueKernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
    ASSERT_TRUE(thread);

    PostMessageW(main, WM_CLOSE, 0, 0);
    const DWORD began = GetTickCount();
    while (IsWindow(about) && GetTickCount() - began < kPatienceMs) {
    }
    const bool held = SuspendThread(thread.get()) != static_cast<DWORD>(-1);
    ASSERT_TRUE(held && !program_->HasEnded()) << "the copy ended before the test could hold it";

    ChildProcess later(ProgramPath(), {});
    const bool endedWhileTheCopyWasHeld = later.WaitForEnd(2000);
    ResumeThread(thread.get());
    EXPECT_FALSE(endedWhileTheCopyWasHeld) << "the start was lost to the copy that was ending";
    EXPECT_TRUE(WaitUntil([&] { return program_->HasEnded(); })) << "the copy did not end";

    HWND laterMain = nullptr;
    EXPECT_TRUE(WaitUntil([&] {
        for (HWND window : TopLevelWindowsOf(later.Id())) {
            if (WindowText(window) == kMainCaption && Visible(window)) {
                laterMain = window;
            }
        }
        return laterMain != nullptr || later.WaitForEnd(0);
    }));
    ASSERT_NE(laterMain, nullptr) << "the later start shows no main window";
    EXPECT_TRUE(WaitUntil([&] { return NewIcons(iconsBefore_).size() == 1; }))
        << NewIcons(iconsBefore_).size() << " new icons";
    PostMessageW(laterMain, WM_CLOSE, 0, 0);
    EXPECT_TRUE(later.WaitForEnd(kPatienceMs));
}
