// The hide/show toggle of the real Project1.exe over real windows of other programs: the three
// ways to tick an entry, "&S/H", Alt+F12 pressed while another program has the focus, and the
// toggle beside a held hot key, a closed, a hung, a busy and a lost target, Refresh, a killed
// program, a target with a hidden helper window above its own (also one made between two runs),
// two presses of Alt+F12 in quick succession, two presses while a program is busy, and Alt+F12
// held down while the keyboard repeats F12.
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/toggle_support.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace e2e;
using namespace testing_support;

namespace {

// target_window.exe holding Alt+F12 for itself, started before the program under test.
class HotKeyHolder {
  public:
    HotKeyHolder()
        : ready_(UniqueName(L"holder-ready"), true), quit_(UniqueName(L"holder-quit"), true),
          hotKey_(UniqueName(L"holder-hot-key"), false),
          process_(ThisProgramDirectory() + TargetProgram::kExeName,
                   StartOptions{{L"--hold-hot-key", L"--hot-key-event", hotKey_.Name(),
                                 L"--ready-event", ready_.Name(), L"--quit-event", quit_.Name(),
                                 L"--hidden", L"--window", L"Holds Alt+F12"},
                                -1,
                                {}}) {
        const HANDLE waits[] = {ready_.Handle(), process_.Handle()};
        if (WaitForMultipleObjects(2, waits, FALSE, kPatienceMs) != WAIT_OBJECT_0) {
            throw std::runtime_error("the holder did not get Alt+F12 (exit code " +
                                     std::to_string(process_.ExitCode()) + ")");
        }
    }
    ~HotKeyHolder() {
        quit_.Set();
        process_.WaitForEnd(kPatienceMs);
    }

    // True once Alt+F12 has reached the holder since the last call.
    bool WaitForHotKey() { return hotKey_.Wait(); }

  private:
    NamedEvent ready_, quit_, hotKey_;
    ChildProcess process_;
};

class ToggleTest : public ProgramTest {
  protected:
    // Presses Alt+F12 while the focus window's program has the focus, as a user in another
    // program would.
    void PressHotKeyIn(HWND focus, const std::vector<WORD>& keys = {VK_MENU, VK_F12}) {
        ASSERT_TRUE(MakeSteadyForeground(focus)) << "the focus did not settle";
        PressKeys(keys);
    }
};

enum class TickBy { kTreeMessage, kMouseClick, kSpaceKey };

const char* NameOf(TickBy way) {
    switch (way) {
    case TickBy::kTreeMessage:
        return "TreeMessage";
    case TickBy::kMouseClick:
        return "MouseClick";
    case TickBy::kSpaceKey:
        return "SpaceKey";
    }
    return "Unknown";
}

std::string TickByName(const testing::TestParamInfo<TickBy>& info) {
    return NameOf(info.param);
}

void PrintTo(TickBy way, std::ostream* out) {
    *out << NameOf(way);
}

class TickAndToggleTest : public ToggleTest, public testing::WithParamInterface<TickBy> {
  protected:
    // Ticks the entry the way a user would, and waits until its box shows the tick.
    void Tick(const RemoteTree& tree, const TreeEntry& entry) {
        const HWND main = program_->MainWindow();
        switch (GetParam()) {
        case TickBy::kTreeMessage:
            tree.SetStateImage(entry.item, 2);
            break;
        case TickBy::kMouseClick: {
            // Visible to Windows is not yet on the X screen: a click may reach no window until
            // the window manager has mapped it and given it the focus.
            ASSERT_TRUE(MakeSteadyForeground(main));
            const POINT box = tree.CheckBoxCentre(entry.item);
            ASSERT_EQ(WindowFromPoint(box), tree.Handle()) << "something covers the list";
            ASSERT_TRUE(ClickWithMouse(box));
            break;
        }
        case TickBy::kSpaceKey: {
            SendMessageW(tree.Handle(), TVM_SELECTITEM, TVGN_CARET,
                         reinterpret_cast<LPARAM>(entry.item));
            ASSERT_TRUE(MakeSteadyForeground(main));
            // Tab walks the controls until the list has the focus, as a user would.
            for (int presses = 0; FocusOf(main) != tree.Handle() && presses < 8; ++presses) {
                const HWND before = FocusOf(main);
                PressKeys({VK_TAB});
                WaitUntil([&] { return FocusOf(main) != before; });
            }
            ASSERT_EQ(FocusOf(main), tree.Handle()) << "Tab did not reach the list";
            ASSERT_EQ(SendMessageW(tree.Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0),
                      reinterpret_cast<LRESULT>(entry.item));
            PressKeys({VK_SPACE});
            break;
        }
        }
        ASSERT_TRUE(WaitUntil([&] { return tree.StateImage(entry.item) == 2; }))
            << "the entry shows no tick";
    }
};

} // namespace

TEST_P(TickAndToggleTest, ShowHideHidesATickedWindowAndShowsItAgain) {
    if (GetParam() == TickBy::kMouseClick && !LinuxShell::Available()) {
        GTEST_SKIP() << "real mouse clicks go through xdotool under Wine";
    }
    TargetProgram ticked({{L"Ticked for the toggle"}});
    TargetProgram bystander({{L"Left unticked"}});
    const HWND tickedWindow = ticked.Window(L"Ticked for the toggle");
    const HWND bystanderWindow = bystander.Window(L"Left unticked");
    Program& program = Start();
    const RemoteTree tree = program.List();
    const std::optional<TreeEntry> entry = EntryOf(tree.Entries(), tickedWindow);
    ASSERT_TRUE(entry.has_value()) << Describe(tree.Entries());
    ASSERT_TRUE(EntryOf(tree.Entries(), bystanderWindow).has_value());

    Tick(tree, *entry);
    if (HasFatalFailure()) {
        return;
    }
    const std::vector<TreeEntry> ticks = tree.Entries();

    program.Click(kShowHide);
    EXPECT_FALSE(Visible(tickedWindow));
    EXPECT_TRUE(Visible(bystanderWindow));
    EXPECT_EQ(tree.Entries(), ticks) << "the toggle changed the list";

    program.Click(kShowHide);
    EXPECT_TRUE(Visible(tickedWindow));
    EXPECT_TRUE(Visible(bystanderWindow));
    EXPECT_EQ(tree.Entries(), ticks) << "the toggle changed the list";
}

INSTANTIATE_TEST_SUITE_P(Ways, TickAndToggleTest,
                         testing::Values(TickBy::kTreeMessage, TickBy::kMouseClick,
                                         TickBy::kSpaceKey),
                         TickByName);

TEST_F(ToggleTest, OnePressHidesTheVisibleTickedWindowAndShowsTheHiddenOne) {
    TargetProgram shown({{L"Shown before the press"}});
    TargetProgram hidden({{L"Hidden before the press", false}});
    const HWND shownWindow = shown.Window(L"Shown before the press");
    const HWND hiddenWindow = hidden.Window(L"Hidden before the press");
    ASSERT_FALSE(Visible(hiddenWindow));
    Program& program = Start();
    TickWindows(program.List(), {shownWindow, hiddenWindow});

    program.Click(kShowHide);
    EXPECT_FALSE(Visible(shownWindow));
    EXPECT_TRUE(Visible(hiddenWindow));
    program.Click(kShowHide);
    EXPECT_TRUE(Visible(shownWindow));
    EXPECT_FALSE(Visible(hiddenWindow));
}

TEST_F(ToggleTest, OnlyAltF12PressedInAnotherProgramToggles) {
    TargetProgram ticked({{L"Toggled by the hot key"}});
    TargetProgram focus({{L"Has the focus"}});
    const HWND tickedWindow = ticked.Window(L"Toggled by the hot key");
    const HWND focusWindow = focus.Window(L"Has the focus");
    Program& program = Start();
    TickWindows(program.List(), {tickedWindow});

    struct Case {
        const char* keys;
        std::vector<WORD> pressed;
        bool toggles;
    };
    const Case cases[] = {
        {"F12", {VK_F12}, false},
        {"Alt+F12", {VK_MENU, VK_F12}, true},
        {"Alt+Shift+F12", {VK_MENU, VK_SHIFT, VK_F12}, false},
        {"Ctrl+Alt+F12", {VK_CONTROL, VK_MENU, VK_F12}, false},
        {"Alt+F11", {VK_MENU, VK_F11}, false},
        {"Alt+F12", {VK_MENU, VK_F12}, true},
    };
    bool expectVisible = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        PressHotKeyIn(focusWindow, c.pressed);
        ASSERT_TRUE(WaitForPostedMessages(program));
        expectVisible ^= c.toggles;
        EXPECT_EQ(Visible(tickedWindow), expectVisible);
        EXPECT_TRUE(Visible(focusWindow));
    }
}

TEST_F(ToggleTest, AltF12TogglesWhileTheProgramIsMinimisedToTheTray) {
    TargetProgram ticked({{L"Toggled from the tray"}});
    TargetProgram focus({{L"Has the focus"}});
    const HWND tickedWindow = ticked.Window(L"Toggled from the tray");
    const HWND focusWindow = focus.Window(L"Has the focus");
    Program& program = Start();
    const HWND main = program.MainWindow();
    TickWindows(program.List(), {tickedWindow});

    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !Visible(main) && !Visible(program.ApplicationWindow()); }))
        << "the program did not go to the tray";

    PressHotKeyIn(focusWindow);
    EXPECT_TRUE(WaitUntil([&] { return !Visible(tickedWindow); }));
    PressHotKeyIn(focusWindow);
    EXPECT_TRUE(WaitUntil([&] { return Visible(tickedWindow); }));
    ASSERT_TRUE(WaitForPostedMessages(program));
    EXPECT_FALSE(Visible(main)) << "the hot key brought the program back from the tray";
}

TEST_F(ToggleTest, WhenAnotherProgramHoldsAltF12OnlyShowHideToggles) {
    HotKeyHolder holder;
    TargetProgram ticked({{L"Ticked beside a held hot key"}});
    TargetProgram focus({{L"Has the focus"}});
    const HWND tickedWindow = ticked.Window(L"Ticked beside a held hot key");
    Program& program = Start();
    EXPECT_FALSE(program.FindMessageBox().has_value()) << "the refused hot key was reported";
    TickWindows(program.List(), {tickedWindow});

    PressHotKeyIn(focus.Window(L"Has the focus"));
    EXPECT_TRUE(holder.WaitForHotKey()) << "Alt+F12 did not reach the program that holds it";
    ASSERT_TRUE(WaitForPostedMessages(program));
    EXPECT_TRUE(Visible(tickedWindow));
    EXPECT_FALSE(program.FindMessageBox().has_value());

    program.Click(kShowHide);
    EXPECT_FALSE(Visible(tickedWindow));
}

TEST_F(ToggleTest, AClosedTickedWindowIsPassedOverInSilenceAndStaysListed) {
    // Titles chosen so that the closed window's entry comes first in the sorted list.
    std::optional<TargetProgram> closing(std::in_place,
                                         std::vector<TargetWindow>{{L"A window that closes"}});
    TargetProgram staying({{L"B window that stays"}});
    const HWND closingWindow = closing->Window(L"A window that closes");
    const HWND stayingWindow = staying.Window(L"B window that stays");
    Program& program = Start();
    const RemoteTree tree = program.List();
    TickWindows(tree, {closingWindow, stayingWindow});
    const std::vector<TreeEntry> ticked = tree.Entries();

    closing.reset();
    ASSERT_FALSE(IsWindow(closingWindow));
    program.Click(kShowHide);
    EXPECT_FALSE(Visible(stayingWindow)) << "the toggle stopped at the closed window";
    EXPECT_FALSE(program.FindMessageBox().has_value());
    EXPECT_EQ(tree.Entries(), ticked) << "list before:\n"
                                      << Describe(ticked) << "after:\n"
                                      << Describe(tree.Entries());
    program.Click(kShowHide);
    EXPECT_TRUE(Visible(stayingWindow));
}

TEST_F(ToggleTest, RefreshAfterHidingListsTheHiddenWindowUntickedAndLeavesItHidden) {
    TargetProgram target({{L"Hidden before the refresh"}});
    const HWND window = target.Window(L"Hidden before the refresh");
    Program& program = Start();
    TickWindows(program.List(), {window});
    program.Click(kShowHide);
    ASSERT_FALSE(Visible(window));

    program.Click(kRefresh);
    const std::vector<TreeEntry> refreshed = program.List().Entries();
    const std::optional<TreeEntry> entry = EntryOf(refreshed, window);
    ASSERT_TRUE(entry.has_value()) << Describe(refreshed);
    EXPECT_EQ(entry->stateImage, 1);
    EXPECT_FALSE(Visible(window));

    // Nothing is ticked now, so the toggle leaves it alone.
    program.Click(kShowHide);
    EXPECT_FALSE(Visible(window));
}

TEST_F(ToggleTest, WindowsHiddenByAKilledProgramStayHiddenAndANewRunShowsThem) {
    TargetProgram first({{L"Hidden by the first run"}});
    TargetProgram second({{L"Also hidden by the first run"}});
    const std::vector<HWND> windows = {first.Window(L"Hidden by the first run"),
                                       second.Window(L"Also hidden by the first run")};
    Program& firstRun = Start();
    TickWindows(firstRun.List(), windows);
    firstRun.Click(kShowHide);
    for (HWND window : windows) {
        ASSERT_FALSE(Visible(window));
    }

    ASSERT_TRUE(TerminateProcess(firstRun.ProcessHandle(), 1));
    ASSERT_EQ(WaitForSingleObject(firstRun.ProcessHandle(), kPatienceMs), WAIT_OBJECT_0);
    for (HWND window : windows) {
        EXPECT_TRUE(IsWindow(window));
        EXPECT_FALSE(Visible(window)) << "the end of the program showed a window";
    }

    Program& secondRun = Start();
    const std::vector<TreeEntry> listed = secondRun.List().Entries();
    for (HWND window : windows) {
        const std::optional<TreeEntry> entry = EntryOf(listed, window);
        ASSERT_TRUE(entry.has_value()) << Describe(listed);
        EXPECT_EQ(entry->stateImage, 1);
    }
    TickWindows(secondRun.List(), windows);
    secondRun.Click(kShowHide);
    for (HWND window : windows) {
        EXPECT_TRUE(Visible(window));
    }
}

// Programs keep hidden top-level helper windows, and one made after the main window lies above
// it: the program is listed with the window that the user sees, and the toggle hides that one.
TEST_F(ToggleTest, AProgramWithAHiddenHelperAboveItsWindowIsListedWithItsWindow) {
    TargetProgram target({{L"Seen by the user"}, {L"Hidden helper", false}});
    const HWND window = target.Window(L"Seen by the user");
    const HWND helper = target.Window(L"Hidden helper");
    ASSERT_TRUE(EnumeratedBefore(helper, window)) << "the fixture needs the helper above";
    Program& program = Start();
    const std::vector<TreeEntry> listed = program.List().Entries();
    ASSERT_TRUE(EntryOf(listed, window).has_value()) << Describe(listed);
    EXPECT_FALSE(EntryOf(listed, helper).has_value()) << Describe(listed);

    TickWindows(program.List(), {window});
    program.Click(kShowHide);
    EXPECT_FALSE(Visible(window));
    program.Click(kShowHide);
    EXPECT_TRUE(Visible(window));
    EXPECT_FALSE(Visible(helper)) << "the toggle showed the helper";
}

// The next run finds a window that an earlier run hid, although its program has made a hidden
// helper window above it since.
TEST_F(ToggleTest, AWindowHiddenByOneRunIsListedByTheNextBelowAHelperMadeMeanwhile) {
    TargetWindow later{L"Helper made while hidden", false};
    later.later = true;
    TargetProgram target({{L"Hidden by the first run"}, later});
    const HWND window = target.Window(L"Hidden by the first run");
    {
        Program& firstRun = Start();
        TickWindows(firstRun.List(), {window});
        firstRun.Click(kShowHide);
        ASSERT_FALSE(Visible(window));
        firstRun.End();
        ASSERT_TRUE(firstRun.HasEnded());
    }
    target.MakeLaterWindows();
    const HWND helper = target.Window(L"Helper made while hidden");
    ASSERT_NE(helper, nullptr);
    ASSERT_TRUE(EnumeratedBefore(helper, window)) << "the fixture needs the helper above";
    ASSERT_FALSE(Visible(window));

    Program& secondRun = Start();
    const std::vector<TreeEntry> listed = secondRun.List().Entries();
    const std::optional<TreeEntry> entry = EntryOf(listed, window);
    ASSERT_TRUE(entry.has_value()) << Describe(listed);
    EXPECT_EQ(entry->stateImage, 1);
    EXPECT_FALSE(EntryOf(listed, helper).has_value()) << Describe(listed);
    TickWindows(secondRun.List(), {window});
    secondRun.Click(kShowHide);
    EXPECT_TRUE(Visible(window));
    EXPECT_FALSE(Visible(helper)) << "the toggle showed the helper";
}

// A program whose visible form is owned by an application window, the one a scan lists: the
// form goes with that window and, after a restart of the program, comes back with it.
TEST_F(ToggleTest, AFormHiddenWithItsApplicationWindowComesBackInTheNextRun) {
    TargetProgram target({{L"Application window"}, {L"Its form", true, true}});
    const HWND application = target.Window(L"Application window");
    const HWND form = target.Window(L"Its form");
    ASSERT_EQ(GetWindow(form, GW_OWNER), application);
    {
        Program& firstRun = Start();
        TickWindows(firstRun.List(), {application});
        firstRun.Click(kShowHide);
        ASSERT_TRUE(WaitUntil([&] { return !Visible(application) && !Visible(form); }));
        EXPECT_TRUE(HasHiddenMark(application));
        EXPECT_TRUE(HasHiddenMark(form));
        firstRun.End();
        ASSERT_TRUE(firstRun.HasEnded());
    }
    EXPECT_FALSE(Visible(form)) << "the end of the program showed the form";

    Program& secondRun = Start();
    TickWindows(secondRun.List(), {application});
    secondRun.Click(kShowHide);
    EXPECT_TRUE(WaitUntil([&] { return Visible(application) && Visible(form); }))
        << "the form did not come back with its application window";
    EXPECT_FALSE(HasHiddenMark(application));
    EXPECT_FALSE(HasHiddenMark(form));

    // Hidden by someone else while its window is visible, the form is not the toggle's to show.
    ShowWindow(form, SW_HIDE);
    ASSERT_FALSE(Visible(form));
    secondRun.Click(kShowHide);
    ASSERT_TRUE(WaitUntil([&] { return !Visible(application); }));
    secondRun.Click(kShowHide);
    EXPECT_TRUE(WaitUntil([&] { return Visible(application); }));
    ASSERT_TRUE(WaitForPostedMessages(secondRun));
    EXPECT_FALSE(Visible(form)) << "the toggle showed a window it did not hide";
}

// A window owned by the ticked one and served by a second thread of its program (a progress
// window, say), that thread busy when the press shows them: the press does not wait for it.
TEST_F(ToggleTest, AnOwnedWindowOfABusySecondThreadHoldsUpNeitherThePressNorItsOwner) {
    TargetWindow owned{L"Served by a second thread", true, true};
    owned.ownThread = true;
    TargetProgram target({{L"Served by the main thread"}, owned});
    const HWND owner = target.Window(L"Served by the main thread");
    const HWND progress = target.Window(L"Served by a second thread");
    ASSERT_EQ(GetWindow(progress, GW_OWNER), owner);
    ASSERT_NE(GetWindowThreadProcessId(owner, nullptr),
              GetWindowThreadProcessId(progress, nullptr));
    Program& program = Start();
    TickWindows(program.List(), {owner});
    program.Click(kShowHide);
    ASSERT_TRUE(WaitUntil([&] { return !Visible(owner) && !Visible(progress); }));

    // Long beside a press, so that a press that waits on the thread cannot pass for one that
    // did not.
    const ShowCounts ownerBefore = ShowCountsOf(owner);
    target.BeginBusy(progress, 3000);
    program.Click(kShowHide);
    // Read before anything else: the press has returned while the thread is still busy.
    EXPECT_FALSE(target.BusyEnded(0)) << "the press waited for the busy thread";
    // The owner's program got its show at once. Showing it, that program brings the window it
    // owns along in the z-order by asking the busy thread (Wine does), so the owner reaches the
    // screen when that thread is done.
    EXPECT_TRUE(WaitUntil([&] { return ShowCountsOf(owner).shows == ownerBefore.shows + 1; }))
        << "the owner's program did not get its show";
    EXPECT_FALSE(target.BusyEnded(0)) << "the owner's show came only after the busy thread";
    EXPECT_FALSE(Visible(progress)) << "the busy thread showed its window while busy";

    ASSERT_TRUE(target.BusyEnded(kPatienceMs));
    EXPECT_TRUE(WaitUntil([&] { return Visible(owner) && Visible(progress); }))
        << "the windows did not come back when the thread was done";
    EXPECT_FALSE(HasHiddenMark(owner));
    EXPECT_FALSE(HasHiddenMark(progress));
    // Each was shown once.
    EXPECT_EQ(ShowCountsOf(owner).shows, ownerBefore.shows + 1);
}

TEST_F(ToggleTest, AHungTargetDelaysOnlyItsOwnWindow) {
    TargetProgram before({{L"A responds"}});
    TargetProgram hung({{L"B stops responding"}});
    TargetProgram after({{L"C responds"}});
    TargetProgram focus({{L"Has the focus"}});
    const HWND beforeWindow = before.Window(L"A responds");
    const HWND hungWindow = hung.Window(L"B stops responding");
    const HWND afterWindow = after.Window(L"C responds");
    Program& program = Start();
    TickWindows(program.List(), {beforeWindow, hungWindow, afterWindow});
    const ShowCounts hungCounts = ShowCountsOf(hungWindow);
    hung.Hang();

    // The press returns although one ticked program does not answer.
    ASSERT_TRUE(program.ClickWithin(kShowHide, kPatienceMs))
        << "the toggle waited on the hung program";
    EXPECT_FALSE(Visible(beforeWindow));
    EXPECT_FALSE(Visible(afterWindow));
    EXPECT_TRUE(Visible(hungWindow)) << "a hung window changed before its program pumped again";

    // The hot key is still answered, and the responsive windows come back.
    PressHotKeyIn(focus.Window(L"Has the focus"));
    EXPECT_TRUE(WaitUntil([&] { return Visible(beforeWindow) && Visible(afterWindow); }));
    EXPECT_TRUE(Visible(hungWindow));

    // The second press took the hung window as hidden, as the first had asked, and queued its
    // show behind the hide: once its program pumps, it hides and shows again.
    hung.Resume();
    const ShowCounts hiddenAndShown{hungCounts.hides + 1, hungCounts.shows + 1};
    EXPECT_TRUE(WaitUntil([&] { return ShowCountsOf(hungWindow) == hiddenAndShown; }));
    EXPECT_TRUE(Visible(hungWindow));
    EXPECT_TRUE(Visible(beforeWindow));
    EXPECT_TRUE(Visible(afterWindow));
}

// One key going down or up, then a pause before the next.
struct KeyStep {
    WORD key;
    bool up;
    DWORD pauseMs;
};

void SendKeySteps(const std::vector<KeyStep>& steps) {
    for (const KeyStep& step : steps) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = step.key;
        input.ki.dwFlags = step.up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof input);
        if (step.pauseMs) {
            Sleep(step.pauseMs);
        }
    }
}

// F12 held down with Alt: after the usual delay before the keyboard repeats a key (half a
// second), the system repeats the key down about every 40 ms with no key up between.
std::vector<KeyStep> HeldF12(int repeats) {
    std::vector<KeyStep> steps{{VK_F12, false, 500}};
    for (int i = 0; i < repeats; ++i) {
        steps.push_back({VK_F12, false, 40});
    }
    steps.push_back({VK_F12, true, 0});
    return steps;
}

std::vector<KeyStep> WithAlt(std::vector<std::vector<KeyStep>> presses) {
    std::vector<KeyStep> steps{{VK_MENU, false, 0}};
    for (const std::vector<KeyStep>& press : presses) {
        steps.insert(steps.end(), press.begin(), press.end());
    }
    steps.push_back({VK_MENU, true, 0});
    return steps;
}

TEST_F(ToggleTest, AltF12HeldDownTogglesOnceAndEachSeparatePressToggles) {
    const std::vector<KeyStep> quickPress{{VK_F12, false, 0}, {VK_F12, true, 0}};
    struct Case {
        const wchar_t* title;
        std::vector<KeyStep> steps;
        int toggles;
    };
    const Case cases[] = {
        {L"Held with 12 repeats", WithAlt({HeldF12(12)}), 1},
        {L"Two quick presses, Alt held", WithAlt({quickPress, quickPress}), 2},
        {L"Held, released, held again", WithAlt({HeldF12(6), HeldF12(6)}), 2},
        {L"Held with 25 repeats", WithAlt({HeldF12(25)}), 1},
    };
    // A window of its own for each case, ticked only for it, so that each first press hides a
    // window that has never been shown by the toggle: one that the toggle showed may take the
    // foreground when it is hidden again, and under Wine a change of the foreground drops the
    // injected Alt that is still held, after which F12 no longer makes the hot key.
    // One program each: the list holds one window per program.
    std::vector<std::unique_ptr<TargetProgram>> ticked;
    for (const Case& c : cases) {
        ticked.push_back(std::make_unique<TargetProgram>(std::vector<TargetWindow>{{c.title}}));
    }
    TargetProgram focus({{L"Has the focus"}});
    const HWND focusWindow = focus.Window(L"Has the focus");
    Program& program = Start();
    const RemoteTree tree = program.List();

    std::optional<TreeEntry> previous;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(Utf8Bytes(c.title));
        const HWND window = ticked[i]->Window(c.title);
        if (previous) {
            tree.SetStateImage(previous->item, 1);
        }
        previous = EntryOf(tree.Entries(), window);
        ASSERT_TRUE(previous.has_value()) << "not listed";
        TickWindows(tree, {window});
        ASSERT_TRUE(Visible(window));
        const ShowCounts before = ShowCountsOf(window);
        ASSERT_TRUE(MakeSteadyForeground(focusWindow)) << "the focus did not settle";
        SendKeySteps(c.steps);
        ASSERT_TRUE(WaitForPostedMessages(program));
        // Each toggle flips the window once: hidden first, then shown, and so on.
        const ShowCounts expected{before.hides + (c.toggles + 1) / 2, before.shows + c.toggles / 2};
        EXPECT_TRUE(WaitUntil([&] { return ShowCountsOf(window) == expected; }));
        const ShowCounts after = ShowCountsOf(window);
        EXPECT_EQ(after.hides - before.hides, expected.hides - before.hides);
        EXPECT_EQ(after.shows - before.shows, expected.shows - before.shows);
        EXPECT_EQ(Visible(window), c.toggles % 2 == 0);
    }
}

// Ten ticked windows of ten programs, every other one hidden; the first listed program is the
// one that becomes busy.
class TenTargetsTest : public ToggleTest {
  protected:
    static constexpr int kTargets = 10;

    void SetUp() override {
        for (int i = 0; i < kTargets; ++i) {
            const std::wstring title = L"Ten targets " + std::to_wstring(i);
            targets_.push_back(std::make_unique<TargetProgram>(
                std::vector<TargetWindow>{TargetWindow{title, i % 2 == 0}}));
            windows_.push_back(targets_.back()->Window(title));
        }
        Program& program = Start();
        TickWindows(program.List(), windows_);
    }

    std::vector<bool> Visibility() const {
        std::vector<bool> visible;
        for (HWND window : windows_) {
            visible.push_back(Visible(window));
        }
        return visible;
    }

    std::vector<ShowCounts> Counts() const {
        std::vector<ShowCounts> counts;
        for (HWND window : windows_) {
            counts.push_back(ShowCountsOf(window));
        }
        return counts;
    }

    std::vector<std::unique_ptr<TargetProgram>> targets_;
    std::vector<HWND> windows_;
};

TEST_F(TenTargetsTest, AProgramBusyInAMessageHandlerHoldsUpNeitherThePressNorTheOthers) {
    const std::vector<bool> before = Visibility();
    const std::vector<ShowCounts> countsBefore = Counts();
    ASSERT_TRUE(before[0]) << "the busy program's window is to be hidden";
    // Long beside a press (tens of ms), so that a stall of the desktop's own (a slow focus
    // change under load) cannot pass for waiting on the busy program; a press that waits on it
    // waits the whole second.
    targets_[0]->BeginBusy(windows_[0], 1000);

    program_->Click(kShowHide);
    // Read before anything else: the press has returned while the program is still busy.
    EXPECT_FALSE(targets_[0]->BusyEnded(0)) << "the press waited for the busy program";
    const std::vector<bool> whenReturned = Visibility();
    for (int i = 1; i < kTargets; ++i) {
        EXPECT_EQ(whenReturned[i], !before[i]) << "window " << i;
    }
    EXPECT_TRUE(whenReturned[0]) << "the busy program hid its window while busy";

    ASSERT_TRUE(targets_[0]->BusyEnded(kPatienceMs));
    EXPECT_TRUE(WaitUntil([&] { return !Visible(windows_[0]); }))
        << "the busy program's window stayed visible";
    // Each window changed exactly once.
    const std::vector<ShowCounts> countsAfter = Counts();
    for (int i = 0; i < kTargets; ++i) {
        const ShowCounts expected{countsBefore[i].hides + (before[i] ? 1 : 0),
                                  countsBefore[i].shows + (before[i] ? 0 : 1)};
        EXPECT_EQ(countsAfter[i], expected) << "window " << i;
    }
}

TEST_F(TenTargetsTest, AltF12PressedTwiceInQuickSuccessionLeavesEveryWindowAsItWas) {
    TargetProgram focus({{L"Has the focus"}});
    const std::vector<bool> before = Visibility();
    const std::vector<ShowCounts> countsBefore = Counts();

    ASSERT_TRUE(MakeSteadyForeground(focus.Window(L"Has the focus")));
    PressKeys({VK_MENU, VK_F12});
    PressKeys({VK_MENU, VK_F12});
    ASSERT_TRUE(WaitForPostedMessages(*program_));

    // A window whose hide took longer than the toggle waits finishes it later.
    EXPECT_TRUE(WaitUntil([&] { return Visibility() == before; }));
    // Both presses toggled, the second on the states the first left: every window was hidden
    // once and shown once, none asked twice for the same change.
    const std::vector<ShowCounts> countsAfter = Counts();
    for (int i = 0; i < kTargets; ++i) {
        const ShowCounts expected{countsBefore[i].hides + 1, countsBefore[i].shows + 1};
        EXPECT_EQ(countsAfter[i], expected) << "window " << i;
    }
}

TEST_F(TenTargetsTest, TwoPressesWhileAProgramIsBusyLeaveEveryWindowAsItWas) {
    TargetProgram focus({{L"Has the focus"}});
    const std::vector<bool> before = Visibility();
    const std::vector<ShowCounts> countsBefore = Counts();
    ASSERT_TRUE(before[0]) << "the busy program's window is to be hidden by the first press";
    ASSERT_TRUE(MakeSteadyForeground(focus.Window(L"Has the focus")));
    targets_[0]->BeginBusy(windows_[0], 1000);

    // Alt+F12 in another program, then "&S/H", both inside the busy second.
    PressKeys({VK_MENU, VK_F12});
    ASSERT_TRUE(WaitForPostedMessages(*program_));
    program_->Click(kShowHide);
    // Read before anything else: both presses have returned while the program is still busy.
    EXPECT_FALSE(targets_[0]->BusyEnded(0)) << "a press waited for the busy program";
    EXPECT_TRUE(Visible(windows_[0])) << "the busy program changed its window while busy";
    const std::vector<bool> whenReturned = Visibility();
    for (int i = 1; i < kTargets; ++i) {
        EXPECT_EQ(whenReturned[i], before[i]) << "window " << i;
    }

    // Once it is done, it hides its window as the first press asked and then shows it as the
    // second did: every window was hidden once and shown once.
    ASSERT_TRUE(targets_[0]->BusyEnded(kPatienceMs));
    const ShowCounts hiddenAndShown{countsBefore[0].hides + 1, countsBefore[0].shows + 1};
    EXPECT_TRUE(WaitUntil([&] { return ShowCountsOf(windows_[0]) == hiddenAndShown; }))
        << "the busy program's window was not hidden and shown once each";
    EXPECT_EQ(Visibility(), before);
    const std::vector<ShowCounts> countsAfter = Counts();
    for (int i = 0; i < kTargets; ++i) {
        const ShowCounts expected{countsBefore[i].hides + 1, countsBefore[i].shows + 1};
        EXPECT_EQ(countsAfter[i], expected) << "window " << i;
    }
}
