// Nothing the toggle hides is out of reach, end to end against target programs: a hidden window
// of a program with another window stays listed, in this run and the next; a dialog hidden with
// its window comes back when its program shows that window itself; two presses while a program
// with a modal dialog does not answer leave both on the screen; dialogs come back in the order
// they stood, the active one on top; and a form hidden through its title-list entry stays listed
// once its title has left the list.
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/toggle_support.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/temp_directory.h"
#include "tests/win32/support/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace e2e;
using namespace testing_support;

namespace {

// How long a window is given to reach the state it is to end in, once nothing holds it up: far
// beyond what it takes, and short enough that a test of a window that never gets there ends soon.
constexpr DWORD kSettleMs = 5000;

// A target program that does not answer stands for one that stops for this long (saving, say):
// the presses must return within it.
constexpr DWORD kStopMs = 2000;

// A dialog owned by the window made just before it, or by the window titled `owner`.
TargetWindow Dialog(const std::wstring& title, bool modal, const std::wstring& owner = {}) {
    TargetWindow dialog{title};
    dialog.ownedByPrevious = owner.empty();
    dialog.ownerTitle = owner;
    dialog.modal = modal;
    return dialog;
}

// Each window's program has handled a hide since the counts were read, and the window is on
// the screen now.
bool HiddenSinceAndVisible(const std::vector<HWND>& windows,
                           const std::vector<ShowCounts>& before) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (ShowCountsOf(windows[i]).hides <= before[i].hides || !Visible(windows[i])) {
            return false;
        }
    }
    return true;
}

// "visible, hidden 1 and shown 2 times": for a failure's message.
std::string StateOf(HWND window) {
    const ShowCounts counts = ShowCountsOf(window);
    return std::string(Visible(window) ? "visible" : "hidden") + ", hidden " +
           std::to_string(counts.hides) + " and shown " + std::to_string(counts.shows) + " times";
}

std::vector<ShowCounts> CountsOf(const std::vector<HWND>& windows) {
    std::vector<ShowCounts> counts;
    for (HWND window : windows) {
        counts.push_back(ShowCountsOf(window));
    }
    return counts;
}

class HiddenWindowsTest : public ProgramTest {};

// Runs of a copy of Project1.exe in a folder of the test's own, beside a Config.txt of the test's.
class TitleListCopyTest : public ProgramTest {
  protected:
    void SetUp() override {
        if (!CopyFileW(ProgramPath().c_str(), Exe().c_str(), FALSE)) {
            FAIL() << "cannot copy Project1.exe";
        }
    }
    std::wstring Exe() const { return folder_.File(L"Project1.exe"); }
    void WriteTitleList(const std::string& bytes) const { folder_.Write(L"Config.txt", bytes); }

    Program& StartCopy() {
        program_.emplace(ProgramOptions{Exe()});
        program_->WaitForMainWindow();
        program_->WaitUntilIdle();
        return *program_;
    }

  private:
    // Removed after TearDown has ended the program.
    TempDirectory folder_;
};

} // namespace

// Two documents of one editor: the first, the one listed, is hidden. The second is listed now, and
// the hidden one beside it as an entry of its own, in this run and the next, which can show it.
TEST_F(HiddenWindowsTest, AHiddenWindowOfAProgramWithAnotherWindowStaysListedInEveryRun) {
    // Made last, the first document stands above the second.
    TargetProgram editor({{L"Second document"}, {L"First document"}});
    const HWND first = editor.Window(L"First document");
    const HWND second = editor.Window(L"Second document");
    // The window system may restack new windows a moment after they are made (on a busy
    // machine it has): wait for the order the fixture needs, then hold it.
    ASSERT_TRUE(WaitUntil([&] { return EnumeratedBefore(first, second); }))
        << "the fixture needs the first above";
    const auto entryText = [&](HWND window) {
        return EntryText(TargetProgram::kExeName, WindowText(window), editor.ProcessId(), window);
    };
    {
        Program& firstRun = Start();
        const std::vector<TreeEntry> listed = firstRun.List().Entries();
        ASSERT_TRUE(EntryOf(listed, first).has_value()) << Describe(listed);
        ASSERT_FALSE(EntryOf(listed, second).has_value()) << "one entry per program:\n"
                                                          << Describe(listed);
        TickWindows(firstRun.List(), {first});
        firstRun.Click(kShowHide);
        ASSERT_TRUE(WaitUntil([&] { return !Visible(first); }));
        ASSERT_TRUE(Visible(second));

        firstRun.Click(kRefresh);
        const std::vector<TreeEntry> refreshed = firstRun.List().Entries();
        const std::optional<TreeEntry> secondEntry = EntryOf(refreshed, second);
        ASSERT_TRUE(secondEntry.has_value()) << Describe(refreshed);
        EXPECT_EQ(secondEntry->text, entryText(second));
        const std::optional<TreeEntry> firstEntry = EntryOf(refreshed, first);
        EXPECT_TRUE(firstEntry.has_value()) << "the hidden window dropped out of the list:\n"
                                            << Describe(refreshed);
        if (firstEntry) {
            EXPECT_EQ(firstEntry->text, entryText(first));
            EXPECT_EQ(firstEntry->stateImage, 1);
        }
        firstRun.End();
        ASSERT_TRUE(firstRun.HasEnded());
    }
    ASSERT_FALSE(Visible(first));

    Program& secondRun = Start();
    const std::vector<TreeEntry> listed = secondRun.List().Entries();
    EXPECT_TRUE(EntryOf(listed, second).has_value()) << Describe(listed);
    ASSERT_TRUE(EntryOf(listed, first).has_value())
        << "the next run does not list the hidden window:\n"
        << Describe(listed);
    TickWindows(secondRun.List(), {first});
    secondRun.Click(kShowHide);
    EXPECT_TRUE(WaitUntil([&] { return Visible(first); })) << "the hidden window was not shown";
    EXPECT_TRUE(Visible(second));
}

// What finds the dialog of a window that its program showed itself, while the dialog was still
// hidden with that window.
enum class FoundBy { kRefresh, kPressForAnotherWindow, kNextRun, kNextRunMinimised };

const char* NameOf(FoundBy way) {
    switch (way) {
    case FoundBy::kRefresh:
        return "Refresh";
    case FoundBy::kPressForAnotherWindow:
        return "PressForAnotherWindow";
    case FoundBy::kNextRun:
        return "NextRun";
    case FoundBy::kNextRunMinimised:
        return "NextRunMinimised";
    }
    return "Unknown";
}

void PrintTo(FoundBy way, std::ostream* out) {
    *out << NameOf(way);
}

class ShownByItsProgramTest : public ProgramTest, public testing::WithParamInterface<FoundBy> {};

// A program with a modal dialog open is hidden; then its own tray icon (anything but the toggle)
// shows its main window again, disabled by the dialog. The dialog comes back above it, unmarked.
TEST_P(ShownByItsProgramTest, ADialogHiddenWithItsWindowComesBackAboveIt) {
    TargetProgram target({{L"Disabled by its dialog"}, Dialog(L"Its modal dialog", true)});
    TargetProgram other({{L"Ticked later"}});
    const HWND owner = target.Window(L"Disabled by its dialog");
    const HWND dialog = target.Window(L"Its modal dialog");
    const HWND otherWindow = other.Window(L"Ticked later");
    ASSERT_EQ(GetWindow(dialog, GW_OWNER), owner);
    ASSERT_FALSE(IsWindowEnabled(owner)) << "the fixture needs the owner disabled";
    ASSERT_TRUE(EnumeratedBefore(dialog, owner));

    Program& firstRun = Start();
    TickWindows(firstRun.List(), {owner});
    firstRun.Click(kShowHide);
    ASSERT_TRUE(WaitUntil([&] { return !Visible(owner) && !Visible(dialog); }));
    ASSERT_TRUE(HasHiddenMark(dialog));
    const bool nextRun =
        GetParam() == FoundBy::kNextRun || GetParam() == FoundBy::kNextRunMinimised;
    if (nextRun) {
        firstRun.End();
        ASSERT_TRUE(firstRun.HasEnded());
    }

    // Its program's own tray icon, say.
    ShowWindow(owner, SW_SHOW);
    ASSERT_TRUE(Visible(owner));
    ASSERT_FALSE(Visible(dialog));

    switch (GetParam()) {
    case FoundBy::kRefresh:
        firstRun.Click(kRefresh);
        break;
    case FoundBy::kPressForAnotherWindow: {
        const RemoteTree tree = firstRun.List();
        const std::optional<TreeEntry> ownerEntry = EntryOf(tree.Entries(), owner);
        ASSERT_TRUE(ownerEntry.has_value()) << Describe(tree.Entries());
        tree.SetStateImage(ownerEntry->item, 1);
        TickWindows(tree, {otherWindow});
        firstRun.Click(kShowHide);
        ASSERT_TRUE(WaitUntil([&] { return !Visible(otherWindow); }));
        break;
    }
    case FoundBy::kNextRun:
        Start();
        break;
    case FoundBy::kNextRunMinimised: {
        // Started from a shortcut set to "Minimized": its window never opens.
        program_.emplace(ProgramOptions{ProgramPath(), SW_SHOWMINNOACTIVE});
        const HWND main = program_->WaitForMainWindow(/*visible=*/false);
        program_->WaitUntilIdle();
        EXPECT_FALSE(Visible(main));
        break;
    }
    }
    EXPECT_TRUE(WaitUntil([&] { return Visible(dialog); }, kSettleMs))
        << "the dialog stayed hidden, its owner disabled on the screen";
    EXPECT_TRUE(EnumeratedBefore(dialog, owner)) << "the dialog came back below its owner";
    EXPECT_FALSE(HasHiddenMark(dialog));
    EXPECT_TRUE(Visible(owner));
}

INSTANTIATE_TEST_SUITE_P(Ways, ShownByItsProgramTest,
                         testing::Values(FoundBy::kRefresh, FoundBy::kPressForAnotherWindow,
                                         FoundBy::kNextRun, FoundBy::kNextRunMinimised),
                         [](const testing::TestParamInfo<FoundBy>& info) {
                             return NameOf(info.param);
                         });

// A program with a modal dialog stops answering; the user presses "&S/H" twice, having changed
// their mind. Once it answers again, both its window and its dialog are on the screen.
TEST_F(HiddenWindowsTest, TwoPressesWhileAProgramWithAModalDialogDoesNotAnswerLeaveBothShown) {
    TargetProgram target({{L"Stops answering"}, Dialog(L"Its modal dialog", true)});
    const HWND owner = target.Window(L"Stops answering");
    const HWND dialog = target.Window(L"Its modal dialog");
    ASSERT_FALSE(IsWindowEnabled(owner));
    Program& program = Start();
    TickWindows(program.List(), {owner});
    const std::vector<ShowCounts> before = CountsOf({owner, dialog});

    target.Hang();
    ASSERT_TRUE(program.ClickWithin(kShowHide, kStopMs)) << "the hide waited on the program";
    ASSERT_TRUE(program.ClickWithin(kShowHide, kStopMs)) << "the show waited on the program";
    target.Resume();

    EXPECT_TRUE(WaitUntil(
        [&] {
            return HiddenSinceAndVisible({owner, dialog}, before);
        },
        kSettleMs))
        << "window: " << StateOf(owner) << "; dialog: " << StateOf(dialog);
    // Hidden once and shown once each, by the two presses.
    const std::vector<ShowCounts> after = CountsOf({owner, dialog});
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].hides, before[i].hides + 1) << "window " << i;
        EXPECT_EQ(after[i].shows, before[i].shows + 1) << "window " << i;
    }
}

// The same with the dialog served by a second thread of its program, that thread busy through a
// press that hides and one that shows.
TEST_F(HiddenWindowsTest, AHideAndAShowWhileTheDialogsThreadIsBusyLeaveBothShown) {
    TargetWindow onItsThread = Dialog(L"Its modal dialog on a thread of its own", true);
    onItsThread.ownThread = true;
    TargetProgram target({{L"Its window"}, onItsThread});
    const HWND owner = target.Window(L"Its window");
    const HWND dialog = target.Window(L"Its modal dialog on a thread of its own");
    ASSERT_EQ(GetWindow(dialog, GW_OWNER), owner);
    ASSERT_NE(GetWindowThreadProcessId(owner, nullptr), GetWindowThreadProcessId(dialog, nullptr));
    ASSERT_FALSE(IsWindowEnabled(owner));
    Program& program = Start();
    TickWindows(program.List(), {owner});
    const std::vector<ShowCounts> before = CountsOf({owner, dialog});

    target.BeginBusy(dialog, kStopMs);
    ASSERT_TRUE(program.ClickWithin(kShowHide, kStopMs)) << "the hide waited on the busy thread";
    ASSERT_TRUE(program.ClickWithin(kShowHide, kStopMs)) << "the show waited on the busy thread";
    ASSERT_FALSE(target.BusyEnded(0)) << "the presses took longer than the thread was busy";

    ASSERT_TRUE(target.BusyEnded(kPatienceMs));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return HiddenSinceAndVisible({owner, dialog}, before);
        },
        kSettleMs))
        << "window: " << StateOf(owner) << "; dialog: " << StateOf(dialog);
}

// A window with a modeless dialog and, above it and active, a modal one. Hiding the active dialog
// makes the window system activate, and raise, the other before it is hidden too; after the hide
// and the show, the modal dialog is on top and active again.
TEST_F(HiddenWindowsTest, DialogsComeBackInTheOrderTheyStoodTheActiveOneOnTop) {
    TargetProgram target({{L"Has two dialogs"},
                          Dialog(L"Modeless dialog", false),
                          Dialog(L"Modal dialog", true, L"Has two dialogs")});
    const HWND owner = target.Window(L"Has two dialogs");
    const HWND modeless = target.Window(L"Modeless dialog");
    const HWND modal = target.Window(L"Modal dialog");
    ASSERT_EQ(GetWindow(modeless, GW_OWNER), owner);
    ASSERT_EQ(GetWindow(modal, GW_OWNER), owner);
    ASSERT_FALSE(IsWindowEnabled(owner));
    Program& program = Start();
    TickWindows(program.List(), {owner});
    // The user works in the modal dialog, which its activation raises to the top.
    ASSERT_TRUE(MakeSteadyForeground(modal)) << "the modal dialog did not become active";
    ASSERT_TRUE(WaitUntil([&] { return EnumeratedBefore(modal, modeless); }));

    program.Click(kShowHide);
    ASSERT_TRUE(
        WaitUntil([&] { return !Visible(owner) && !Visible(modeless) && !Visible(modal); }));
    // Hiding the active dialog activated the other and raised it above (Wine did in every run
    // seen here); raised here too, so that the order read at the show is the wrong one each time.
    SetWindowPos(modeless, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(EnumeratedBefore(modeless, modal)) << "the fixture needs the dialogs reordered";

    program.Click(kShowHide);
    ASSERT_TRUE(WaitUntil([&] { return Visible(owner) && Visible(modeless) && Visible(modal); },
                          kSettleMs));
    EXPECT_TRUE(WaitUntil([&] { return EnumeratedBefore(modal, modeless); }, kSettleMs))
        << "the modeless dialog came back above the modal one";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == modal; }, kSettleMs))
        << "the active window is \"" << Utf8Bytes(WindowText(GetForegroundWindow())) << "\"";
}

// A press hides a busy program's window and its modal dialog; before the program gets to the
// hides, this program is ended and started again (as administrator, say). The new run kept the
// marks of the hides on their way, and its scan serves its presses: its first press, once the
// busy program is done or while it is still busy, leaves both on the screen.
class NewRunTest : public ProgramTest, public testing::WithParamInterface<bool> {};

TEST_P(NewRunTest, ANewRunStartedBeforeABusyProgramHidItsWindowsShowsThemAll) {
    const bool pressWhileBusy = GetParam();
    TargetProgram target({{L"Busy saving"}, Dialog(L"Saving dialog", true)});
    const HWND owner = target.Window(L"Busy saving");
    const HWND dialog = target.Window(L"Saving dialog");
    ASSERT_FALSE(IsWindowEnabled(owner));
    {
        Program& firstRun = Start();
        TickWindows(firstRun.List(), {owner});
        target.Hang();
        ASSERT_TRUE(firstRun.ClickWithin(kShowHide, kStopMs)) << "the hide waited on the program";
        firstRun.End();
        ASSERT_TRUE(firstRun.HasEnded());
    }
    ASSERT_TRUE(Visible(owner) && Visible(dialog)) << "the busy program hid its windows";

    Program& secondRun = Start();
    TickWindows(secondRun.List(), {owner});
    if (pressWhileBusy) {
        // The window is as the last run asked: hidden, so the press shows it.
        ASSERT_TRUE(secondRun.ClickWithin(kShowHide, kStopMs)) << "the press waited on it";
        target.Resume();
    } else {
        target.Resume();
        ASSERT_TRUE(WaitUntil([&] { return !Visible(owner) && !Visible(dialog); }, kSettleMs))
            << "window: " << StateOf(owner) << "; dialog: " << StateOf(dialog);
        EXPECT_TRUE(HasHiddenMark(dialog)) << "the new run dropped the mark of the dialog";
        secondRun.Click(kShowHide);
    }
    // Both hidden, then both shown, whatever the order they got there.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Visible(owner) && Visible(dialog) && ShowCountsOf(owner).hides > 0 &&
                   ShowCountsOf(dialog).hides > 0;
        },
        kSettleMs))
        << "window: " << StateOf(owner) << "; dialog: " << StateOf(dialog);
    EXPECT_TRUE(WaitUntil([&] { return EnumeratedBefore(dialog, owner); }))
        << "the dialog came back below its window";
}

INSTANTIATE_TEST_SUITE_P(Presses, NewRunTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WhileBusy" : "OnceDone");
                         });

class WorkedInFormTest : public ProgramTest, public testing::WithParamInterface<bool> {};

TEST_P(WorkedInFormTest, TheFormTheUserWorkedInComesBackOnTopAndActive) {
    TargetProgram target({{L"Document window"}, Dialog(L"Find form", false)});
    const HWND owner = target.Window(L"Document window");
    const HWND find = target.Window(L"Find form");
    ASSERT_EQ(GetWindow(find, GW_OWNER), owner);
    Program& program = Start();
    TickWindows(program.List(), {owner});
    ASSERT_TRUE(MakeSteadyForeground(find)) << "the form did not become active";

    const bool byHotKey = GetParam();
    const auto press = [&] {
        if (byHotKey) {
            PressKeys({VK_MENU, VK_F12});
        } else {
            program.Click(kShowHide);
        }
    };
    press(); // from inside the form, when by the hot key
    ASSERT_TRUE(WaitUntil([&] { return !Visible(owner) && !Visible(find); }));
    ASSERT_TRUE(WaitForPostedMessages(program));
    press();
    ASSERT_TRUE(WaitUntil([&] { return Visible(owner) && Visible(find); }, kSettleMs));
    EXPECT_TRUE(WaitUntil([&] { return EnumeratedBefore(find, owner); }))
        << "the form came back below its window";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == find; }, kSettleMs))
        << "the active window is \"" << Utf8Bytes(WindowText(GetForegroundWindow())) << "\"";
}

INSTANTIATE_TEST_SUITE_P(Presses, WorkedInFormTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HotKey" : "Button");
                         });

// A form that the process walk passes over (an owned one) is named in Config.txt and hidden
// through its own entry; then its line leaves the file. It carries the ticked mark and is
// hidden: it is listed after "&Refresh" and in a new run, in the same format, and its entry
// shows it.
TEST_F(TitleListCopyTest, AFormHiddenThroughItsOwnEntryStaysListedOnceItsTitleLeavesTheFile) {
    TargetProgram target({{L"Owner of a named form"}, Dialog(L"Named owned form", false)});
    const HWND owner = target.Window(L"Owner of a named form");
    const HWND form = target.Window(L"Named owned form");
    ASSERT_EQ(GetWindow(form, GW_OWNER), owner) << "the fixture needs an owned form";
    ASSERT_TRUE(Visible(owner) && Visible(form));
    const std::wstring formText =
        EntryText(TargetProgram::kExeName, L"Named owned form", target.ProcessId(), form);
    // Listed, with the state image given, once only.
    const auto expectListed = [&](const std::vector<TreeEntry>& entries, int stateImage) {
        const auto count = std::count_if(entries.begin(), entries.end(), [&](const TreeEntry& e) {
            return e.data == EntryData(form);
        });
        EXPECT_EQ(count, 1) << Describe(entries);
        const std::optional<TreeEntry> entry = EntryOf(entries, form);
        if (entry) {
            EXPECT_EQ(entry->text, formText);
            EXPECT_EQ(entry->stateImage, stateImage);
        }
        return entry.has_value();
    };

    WriteTitleList("Named owned form\r\n");
    {
        Program& firstRun = StartCopy();
        ASSERT_TRUE(expectListed(firstRun.List().Entries(), 1)) << "the title list missed it";
        TickWindows(firstRun.List(), {form});
        firstRun.Click(kShowHide);
        ASSERT_TRUE(WaitUntil([&] { return !Visible(form); }));
        ASSERT_TRUE(HasHiddenMark(form));
        ASSERT_TRUE(Visible(owner)) << "only the form was ticked";

        WriteTitleList("No window has this title\r\n");
        firstRun.Click(kRefresh);
        EXPECT_TRUE(expectListed(firstRun.List().Entries(), 1))
            << "the hidden form dropped out of the list after Refresh";
        firstRun.End();
        ASSERT_TRUE(firstRun.HasEnded());
    }
    ASSERT_FALSE(Visible(form));

    Program& secondRun = StartCopy();
    const std::vector<TreeEntry> listed = secondRun.List().Entries();
    ASSERT_TRUE(expectListed(listed, 1)) << "the next run does not list the hidden form";
    EXPECT_TRUE(EntryOf(listed, owner).has_value()) << Describe(listed);
    TickWindows(secondRun.List(), {form});
    secondRun.Click(kShowHide);
    EXPECT_TRUE(WaitUntil([&] { return Visible(form); }, kSettleMs)) << "the form stayed hidden";
    EXPECT_FALSE(HasHiddenMark(form));
    EXPECT_TRUE(Visible(owner));
}
