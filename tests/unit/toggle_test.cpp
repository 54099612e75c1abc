#include "inventory/toggle.h"

#include "desktop/fake_desktop.h"
#include "inventory/window_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using desktop::FakeDesktop;
using desktop::ProcessId;
using desktop::WindowId;

namespace {

using State = TRzCheckState;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// How a target program answers the toggle's requests.
enum class Answers {
    kAtOnce,
    kLate,               // after delayMs
    kHung,               // not at all until it recovers
    kStopsAfterDecision, // stops just before the first request reaches any program
    kClosesDuringWait,   // answers after 200 ms, but its window closes at delayMs
    kClosedBefore,       // its window closed before the toggle
};

struct Target {
    bool visible = true;
    Answers answers = Answers::kAtOnce;
    int delayMs = 0;
};

struct EntrySetup {
    std::size_t window; // index into the case's targets
    State state = State::csChecked;
};

// A "&Refresh" of the main window: a scan that keeps what the toggle remembers.
void ScanProcessWindowsLike(FakeDesktop& desk, ToggleMemory& memory) {
    TreeItemList list;
    ScanProcessWindows(desk, list, u"C:\\Tools\\Project1.exe", memory);
}

// A list of these windows, each ticked.
TreeItemList TickedList(const std::vector<WindowId>& windows) {
    TreeItemList list;
    for (WindowId window : windows) {
        list.AddObject(u"entry", window);
        list.SetState(list.Count() - 1, State::csChecked);
    }
    return list;
}

// One program per window, so that a hung program stalls only its own window.
struct ToggleDesk {
    FakeDesktop desk;
    std::vector<WindowId> windows;
    std::vector<ProcessId> processes;
    TreeItemList list;
    ToggleMemory memory;

    ToggleDesk(const std::vector<Target>& targets, const std::vector<EntrySetup>& entries) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const ProcessId processId = static_cast<ProcessId>(100 + 4 * i);
            desk.AddProcess(processId, u"p.exe");
            const WindowId window = desk.AddWindow(processId, u"w", targets[i].visible);
            const microseconds delay = milliseconds(targets[i].delayMs);
            switch (targets[i].answers) {
            case Answers::kAtOnce:
                break;
            case Answers::kLate:
                desk.SetResponseDelay(processId, delay);
                break;
            case Answers::kHung:
                desk.SetHung(processId, true);
                break;
            case Answers::kStopsAfterDecision:
                desk.SetBeforeCall([this, processId] {
                    if (!desk.Requests().empty() && !desk.IsHung(processId)) {
                        desk.SetHung(processId, true);
                    }
                });
                break;
            case Answers::kClosesDuringWait:
                desk.SetResponseDelay(processId, milliseconds(200));
                desk.At(delay, [this, window] { desk.CloseWindow(window); });
                break;
            case Answers::kClosedBefore:
                desk.CloseWindow(window);
                break;
            }
            processes.push_back(processId);
            windows.push_back(window);
        }
        for (const EntrySetup& entry : entries) {
            list.AddObject(u"entry", windows.at(entry.window));
            list.SetState(list.Count() - 1, entry.state);
        }
    }

    std::size_t IndexOf(WindowId window) const {
        return static_cast<std::size_t>(std::find(windows.begin(), windows.end(), window) -
                                        windows.begin());
    }

    // Each window as 'v' (visible), 'h' (hidden) or 'x' (closed).
    std::string Visibility() const {
        std::string states;
        for (WindowId window : windows) {
            const desktop::FakeWindow* w = desk.Window(window);
            states += !w ? 'x' : w->visible ? 'v' : 'h';
        }
        return states;
    }

    // The windows asked to change in this way, as indexes, in the order of the requests; from:
    // the first request to look at.
    std::vector<std::size_t> Asked(bool visible, bool async, std::size_t from = 0) const {
        std::vector<std::size_t> asked;
        const auto& requests = desk.Requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            if (requests[i].visible == visible && requests[i].async == async) {
                asked.push_back(IndexOf(requests[i].window));
            }
        }
        return asked;
    }

    // How often each window has been hidden or shown.
    std::vector<std::size_t> Changes() const {
        std::vector<std::size_t> changes(windows.size());
        for (WindowId window : desk.VisibilityChanges()) {
            ++changes.at(IndexOf(window));
        }
        return changes;
    }

    // Lets time pass, then every program recover and answer what it was asked.
    void Settle() {
        desk.AdvanceBy(milliseconds(5000));
        for (ProcessId process : processes) {
            desk.SetHung(process, false);
        }
        desk.AdvanceBy(milliseconds(5000));
    }
};

std::vector<std::size_t> Sorted(std::vector<std::size_t> values) {
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace

TEST(ToggleTickedWindows, HidesAtOnceThenShowsInListOrder) {
    constexpr Target kVisible{true};
    constexpr Target kHidden{false};
    struct Case {
        const char* name;
        std::vector<Target> targets;
        std::vector<EntrySetup> entries;
        std::string whenReturned;             // each window when the toggle returns
        std::string settled;                  // and once every program has answered
        std::vector<std::size_t> hides;       // asked to hide, in any order, asynchronously
        std::vector<std::size_t> shows;       // asked to show, in this order, waiting on each
        std::vector<std::size_t> queuedShows; // asked to show without waiting, in this order
        double tookMs;                        // desktop time the toggle took
        microseconds pause = milliseconds(1);
    };
    const Case cases[] = {
        {"empty list", {kVisible, kHidden}, {}, "vh", "vh", {}, {}, {}, 0},
        {"nothing ticked",
         {kVisible, kHidden},
         {{0, State::csUnchecked}, {1, State::csUnchecked}},
         "vh",
         "vh",
         {},
         {},
         {},
         0},
        {"partly ticked and unknown entries are passed over",
         {kVisible, kVisible, kVisible},
         {{0, State::csPartiallyChecked}, {1, State::csUnknown}, {2}},
         "vvh",
         "vvh",
         {2},
         {},
         {},
         0},
        {"one visible", {kVisible}, {{0}}, "h", "h", {0}, {}, {}, 0},
        {"one hidden", {kHidden}, {{0}}, "v", "v", {}, {0}, {}, 0},
        {"mixed: one press hides one and shows the other",
         {kHidden, kVisible, kHidden, kVisible},
         {{0}, {1}, {2}, {3}},
         "vhvh",
         "vhvh",
         {1, 3},
         {0, 2},
         {},
         0},
        {"shows in list order, not window order",
         {kHidden, kHidden, kHidden, kVisible},
         {{2}, {0}, {3}, {1}},
         "vvvh",
         "vvvh",
         {3},
         {2, 0, 1},
         {},
         0},
        {"a window closed before: its show is queued and has no effect",
         {{true, Answers::kClosedBefore}, kVisible},
         {{0}, {1}},
         "xh",
         "xh",
         {1},
         {},
         {0},
         0},
        // A scan run twice lists a window twice; each entry flips it once.
        {"one window under two ticked entries is not asked",
         {kVisible, kHidden},
         {{0}, {1}, {0}},
         "vv",
         "vv",
         {},
         {1},
         {},
         0},
        {"one window under three ticked entries is asked once, at its last entry",
         {kHidden, kHidden},
         {{0}, {1}, {0}, {0}},
         "vv",
         "vv",
         {},
         {1, 0},
         {},
         0},
        {"late programs: the wait ends when the last has hidden its window",
         {{true, Answers::kLate, 10}, {true, Answers::kLate, 30}, kVisible, kHidden},
         {{0}, {1}, {2}, {3}},
         "hhhv",
         "hhhv",
         {0, 1, 2},
         {3},
         {},
         30},
        {"hung programs: one wait of the limit in all, their changes queued",
         {kVisible,
          {true, Answers::kHung},
          kHidden,
          {false, Answers::kHung},
          {true, Answers::kHung}},
         {{0}, {1}, {2}, {3}, {4}},
         "hvvhv",
         "hhvvh",
         {0, 1, 4},
         {2},
         {3},
         50},
        {"a program that stops between the decision and the hide",
         {{true, Answers::kStopsAfterDecision}, kVisible, kHidden},
         {{0}, {1}, {2}},
         "vhv",
         "hhv",
         {0, 1},
         {2},
         {},
         50},
        {"a program slower than the limit hides its window later",
         {{true, Answers::kLate, 80}, kVisible},
         {{0}, {1}},
         "vh",
         "hh",
         {0, 1},
         {},
         {},
         50},
        {"a window that closes during the wait ends it",
         {{true, Answers::kClosesDuringWait, 20}, kVisible},
         {{0}, {1}},
         "xh",
         "xh",
         {0, 1},
         {},
         {},
         20},
        {"a coarse system clock: the wait ends at the first pause after the hide",
         {{true, Answers::kLate, 20}},
         {{0}},
         "h",
         "h",
         {0},
         {},
         {},
         31.2,
         microseconds(15600)},
        {"a coarse system clock: the limit is passed by less than a pause",
         {{true, Answers::kHung}},
         {{0}},
         "v",
         "h",
         {0},
         {},
         {},
         62.4,
         microseconds(15600)},
        {"a late program's show is waited for after the hides",
         {kVisible, {false, Answers::kLate, 20}},
         {{0}, {1}},
         "hv",
         "hv",
         {0},
         {1},
         {},
         40}, // probe 20 ms, show 20 ms
        {"a show whose program misses the probe is queued",
         {{false, Answers::kLate, 80}, kHidden},
         {{0}, {1}},
         "hv",
         "vv",
         {},
         {1},
         {0},
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToggleDesk t(c.targets, c.entries);
        t.desk.SetPauseLength(c.pause);
        const TreeItemList before = t.list;

        ToggleTickedWindows(t.desk, t.list, t.memory);
        EXPECT_EQ(t.Visibility(), c.whenReturned);
        const double tookMs = std::chrono::duration<double, std::milli>(t.desk.Now()).count();
        EXPECT_NEAR(tookMs, c.tookMs, 0.001);
        EXPECT_EQ(t.desk.BlockingCallsOnHungWindows(), 0u);

        EXPECT_EQ(Sorted(t.Asked(false, true)), c.hides);
        EXPECT_TRUE(t.Asked(false, false).empty()) << "a hide waited on its program";
        EXPECT_EQ(t.Asked(true, false), c.shows);
        EXPECT_EQ(t.Asked(true, true), c.queuedShows);
        // Every hide is asked for before the first show, and no window is asked twice.
        const auto& requests = t.desk.Requests();
        const auto firstShow = std::find_if(requests.begin(), requests.end(),
                                            [](const auto& request) { return request.visible; });
        EXPECT_TRUE(std::none_of(firstShow, requests.end(), [](const auto& request) {
            return !request.visible;
        })) << "a hide after a show";
        std::vector<std::size_t> asked;
        for (const auto& request : requests) {
            asked.push_back(t.IndexOf(request.window));
        }
        asked = Sorted(asked);
        EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end())
            << "a window was asked twice";

        t.Settle();
        EXPECT_EQ(t.Visibility(), c.settled);
        EXPECT_EQ(t.list.Items().size(), before.Items().size());
        for (std::size_t i = 0; i < before.Items().size(); ++i) {
            EXPECT_EQ(t.list.Item(i).data, before.Item(i).data) << "entry " << i;
            EXPECT_EQ(t.list.Item(i).state, before.Item(i).state) << "entry " << i;
        }
    }
}

TEST(ToggleTickedWindows, ASecondPressDuringTheWaitRunsAfterItOnTheStatesItLeft) {
    // Window 3's program is slower than the wait's limit: both presses find it visible, and the
    // second takes it as hidden, as it was asked to be, and queues its show behind the hide.
    ToggleDesk t({{true}, {true, Answers::kLate, 30}, {false}, {true, Answers::kLate, 80}},
                 {{0}, {1}, {2}, {3}});
    // The program's message queue: the press arrives while the first toggle waits.
    std::vector<microseconds> pressesQueued;
    t.desk.At(milliseconds(10), [&] { pressesQueued.push_back(t.desk.Now()); });

    ToggleTickedWindows(t.desk, t.list, t.memory);
    const microseconds firstReturned = t.desk.Now();
    const std::size_t firstRequests = t.desk.Requests().size();
    ASSERT_EQ(pressesQueued.size(), 1u) << "the press did not arrive during the wait";
    EXPECT_LT(pressesQueued.front(), firstReturned);
    EXPECT_EQ(t.Visibility(), "hhvv");

    ToggleTickedWindows(t.desk, t.list, t.memory);
    for (std::size_t i = firstRequests; i < t.desk.Requests().size(); ++i) {
        EXPECT_GE(t.desk.Requests()[i].time, firstReturned) << "request " << i;
    }
    t.Settle();
    EXPECT_EQ(t.Visibility(), "vvhv");
    EXPECT_EQ(t.Asked(false, true), (std::vector<std::size_t>{0, 1, 3, 2}));
    EXPECT_EQ(t.Asked(true, false), (std::vector<std::size_t>{2, 0, 1}));
    EXPECT_EQ(t.Asked(true, true), (std::vector<std::size_t>{3}));
}

namespace {

// Lists the windows again, each ticked, as a "&Refresh" and new ticks would.
void Relist(ToggleDesk& t, const std::vector<std::size_t>& windows) {
    t.list.Clear();
    for (std::size_t window : windows) {
        t.list.AddObject(u"entry", t.windows.at(window));
        t.list.SetState(t.list.Count() - 1, State::csChecked);
    }
}

} // namespace

TEST(ToggleTickedWindows, APressTakesAWindowAsItWasAskedToBeUntilItsProgramHasDoneIt) {
    constexpr Target kVisible{true};
    constexpr Target kHidden{false};
    using Between = std::function<void(ToggleDesk&)>;
    struct Case {
        const char* name;
        std::vector<Target> targets;
        std::vector<EntrySetup> entries;
        // Before each press after the first: how long from the return of the one before.
        std::vector<int> gapsMs;
        Between between; // just before each press after the first
        // What the last press asked, how long it took in desktop time and what it left.
        std::vector<std::size_t> hides;       // asked to hide, in any order
        std::vector<std::size_t> shows;       // asked to show, waiting on each, in this order
        std::vector<std::size_t> queuedShows; // asked to show without waiting, in this order
        double tookMs;
        std::string whenReturned;
        std::string settled;              // once every program has answered
        std::vector<std::size_t> changes; // how often each window was hidden or shown in all
    };
    const Case cases[] = {
        {"a hide slower than the wait: the next press shows it, behind the hide",
         {{true, Answers::kLate, 80}, kVisible, kHidden},
         {{0}, {1}, {2}},
         {0},
         nullptr,
         {2},
         {1},
         {0},
         50, // the probe of the slow program
         "hvh",
         "vvh",
         {2, 2, 2}},
        {"a program busy for a second: two presses inside it",
         {{true, Answers::kLate, 1000}, kVisible, kHidden},
         {{0}, {1}, {2}},
         {300},
         nullptr,
         {2},
         {1},
         {0},
         50,
         "vvh",
         "vvh",
         {2, 2, 2}},
        {"a stopped program: its show is queued behind its hide",
         {{true, Answers::kHung}, kVisible},
         {{0}, {1}},
         {10},
         nullptr,
         {},
         {1},
         {0},
         0, // a program the system calls hung fails the probe at once
         "vv",
         "vv",
         {2, 2}},
        {"a slow program that stops before it gets to the hide: its show waits behind it",
         {{true, Answers::kLate, 80}, kVisible},
         {{0}, {1}},
         {0},
         [](ToggleDesk& t) { t.desk.SetHung(t.processes[0], true); },
         {},
         {1},
         {0},
         0,
         "vv",
         "vv",
         {2, 2}},
        {"a queued show counts as shown: the next press hides it",
         {{false, Answers::kLate, 80}, kVisible},
         {{0}, {1}},
         {0},
         nullptr,
         {0},
         {1},
         {},
         50,
         "hv",
         "hv",
         {2, 2}},
        {"three presses inside a busy second: hidden in the end, as after any three",
         {{true, Answers::kLate, 1000}},
         {{0}},
         {100, 100},
         nullptr,
         {0},
         {},
         {},
         50, // the wait for the hide
         "v",
         "h",
         {3}},
        {"a show and a hide on their way: the third press shows it again",
         {{false, Answers::kLate, 80}},
         {{0}},
         {0, 40}, // the second press finds the show on its way, the third the hide
         nullptr,
         {},
         {},
         {0},
         50,
         "h",
         "v",
         {3}},
        {"its program gets to the hide while answering the probe: shown like any hidden one",
         {{true, Answers::kLate, 80}, kVisible},
         {{0}, {1}},
         {0},
         // No longer busy, it answers at once after what it was asked before.
         [](ToggleDesk& t) { t.desk.SetResponseDelay(t.processes[0], microseconds(0)); },
         {},
         {0, 1},
         {},
         30, // until the probe's answer, behind the hide
         "vv",
         "vv",
         {2, 2}},
        {"the slow program hid its window between the presses: shown like any hidden one",
         {{true, Answers::kLate, 80}},
         {{0}},
         {100},
         nullptr,
         {},
         {},
         {0}, // its program still misses the probe
         50,
         "h",
         "v",
         {2}},
        {"its program hid it and then showed it itself: the press hides it again",
         {{true, Answers::kLate, 80}},
         {{0}},
         {100},
         [](ToggleDesk& t) {
             t.desk.SetResponseDelay(t.processes[0], microseconds(0));
             t.desk.ChangeByItsProgram(t.windows[0], true);
         },
         {0},
         {},
         {},
         // Its program answers at once, but the hide may still be on its way behind the probe:
         // the window is given the settle limit to report hidden before it is taken as shown.
         30,
         "h",
         "h",
         {3}},
        {"a window closed between the presses: its show is tried and has no effect",
         {{false, Answers::kLate, 80}, kVisible},
         {{0}, {1}},
         {0},
         [](ToggleDesk& t) { t.desk.CloseWindow(t.windows[0]); },
         {},
         {1},
         {0},
         0,
         "xv",
         "xv",
         {0, 2}},
        {"a refresh between the presses: what was asked belongs to the window",
         {{true, Answers::kLate, 80}, kVisible, kHidden},
         {{0}, {1}, {2}},
         {0},
         [](ToggleDesk& t) {
             Relist(t, {2, 1, 0});
         },
         {2},
         {1},
         {0},
         50,
         "hvh",
         "vvh",
         {2, 2, 2}},
        {"the slow window under three ticked entries at the next press: shown",
         {{true, Answers::kLate, 80}, kVisible},
         {{0}, {1}},
         {0},
         [](ToggleDesk& t) {
             Relist(t, {0, 1, 0, 0});
         },
         {},
         {1},
         {0},
         50,
         "hv",
         "vv",
         {2, 2}},
        {"the slow window under two ticked entries at the next press: left alone",
         {{true, Answers::kLate, 80}, kVisible},
         {{0}, {1}},
         {0},
         [](ToggleDesk& t) {
             Relist(t, {0, 1, 0});
         },
         {},
         {1},
         {},
         0,
         "vv",
         "hv",
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToggleDesk t(c.targets, c.entries);
        std::size_t lastRequests = 0;
        microseconds lastStart{};
        for (std::size_t press = 0; press <= c.gapsMs.size(); ++press) {
            if (press > 0) {
                t.desk.AdvanceBy(milliseconds(c.gapsMs[press - 1]));
                if (c.between) {
                    c.between(t);
                }
            }
            lastRequests = t.desk.Requests().size();
            lastStart = t.desk.Now();
            ToggleTickedWindows(t.desk, t.list, t.memory);
        }
        const double tookMs =
            std::chrono::duration<double, std::milli>(t.desk.Now() - lastStart).count();
        EXPECT_NEAR(tookMs, c.tookMs, 0.001);
        EXPECT_EQ(t.Visibility(), c.whenReturned);
        EXPECT_EQ(t.desk.BlockingCallsOnHungWindows(), 0u);
        EXPECT_EQ(Sorted(t.Asked(false, true, lastRequests)), c.hides);
        EXPECT_TRUE(t.Asked(false, false).empty()) << "a hide waited on its program";
        EXPECT_EQ(t.Asked(true, false, lastRequests), c.shows);
        EXPECT_EQ(t.Asked(true, true, lastRequests), c.queuedShows);

        t.Settle();
        EXPECT_EQ(t.Visibility(), c.settled);
        EXPECT_EQ(t.Changes(), c.changes);
    }
}

TEST(ToggleTickedWindows, TheWaitSleepsBetweenChecksAndAsksLittleOfTheDesktop) {
    // Three windows that never report hidden: the wait runs to its limit.
    ToggleDesk t({{true, Answers::kHung}, {true, Answers::kHung}, {true, Answers::kHung}},
                 {{0}, {1}, {2}});
    ToggleTickedWindows(t.desk, t.list, t.memory);
    EXPECT_EQ(t.desk.Now(), microseconds(kHideWaitLimit));
    EXPECT_EQ(t.desk.Pauses(), 50u) << "the time did not pass in pauses";
    // One walk of the windows with a question to each (the three), three marks and three hides
    // (the three being hidden need no question about windows they own), then a check of one
    // window per pause and one before the first: a still visible window makes checking the
    // others pointless.
    EXPECT_EQ(t.desk.Calls(), 3u + 3u + 3u + 1u + 50u + 51u);
}

TEST(ToggleTickedWindows, AHungWindowChangesWhenItsProgramRecovers) {
    ToggleDesk t({{true}, {false, Answers::kHung}, {false}}, {{0}, {1}, {2}});
    ToggleTickedWindows(t.desk, t.list, t.memory);
    EXPECT_EQ(t.Visibility(), "hhv");

    t.desk.SetHung(t.processes[1], false);
    EXPECT_EQ(t.Visibility(), "hvv");
    EXPECT_EQ(t.desk.BlockingCallsOnHungWindows(), 0u);

    // Answering again, it is toggled at once like the others.
    ToggleTickedWindows(t.desk, t.list, t.memory);
    EXPECT_EQ(t.Visibility(), "vhh");
    EXPECT_EQ(t.Asked(true, true), (std::vector<std::size_t>{1}));
    EXPECT_EQ(t.Asked(true, false), (std::vector<std::size_t>{2, 0}));
}

TEST(IsToggleHotKey, AcceptsExactlyAltWithF12) {
    // WM_HOTKEY's lParam: the modifier flags in the low word, the virtual key in the high word.
    const auto lParam = [](std::uint32_t modifiers, std::uint32_t virtualKey) {
        return static_cast<std::uintptr_t>(modifiers | (virtualKey << 16));
    };
    constexpr std::uint32_t alt = 0x1, control = 0x2, shift = 0x4, win = 0x8;
    constexpr std::uint32_t f11 = 0x7A, f12 = 0x7B;
    struct Case {
        const char* name;
        std::uintptr_t lParam;
        bool toggles;
    };
    const Case cases[] = {
        {"Alt+F12", lParam(alt, f12), true},
        {"F12 alone", lParam(0, f12), false},
        {"Alt+Shift+F12", lParam(alt | shift, f12), false},
        {"Ctrl+Alt+F12", lParam(control | alt, f12), false},
        {"Win+Alt+F12", lParam(win | alt, f12), false},
        {"Alt+F11", lParam(alt, f11), false},
        {"Alt with no key", lParam(alt, 0), false},
        {"words swapped", lParam(f12, alt), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsToggleHotKey(c.lParam), c.toggles) << c.name;
    }
}

// What a program with a dialog open looks like: its main window, a dialog it owns, a window the
// dialog owns, and a hidden owned window (a tooltip); another program's dialog beside them.
TEST(ToggleTickedWindows, WindowsOwnedByAHiddenWindowGoAndComeBackWithIt) {
    struct Case {
        const char* name;
        bool dialogTicked;                // the dialog has an entry of its own, ticked
        std::string afterHide, afterShow; // main, dialog, its window, tooltip, other's dialog
    };
    const Case cases[] = {
        {"only the main window ticked", false, "hhhhv", "vvvhv"},
        {"the dialog ticked too", true, "hhhhv", "vvvhv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desk;
        desk.AddProcess(10, u"editor.exe");
        desk.AddProcess(20, u"other.exe");
        const WindowId otherMain = desk.AddWindow(20, u"Other");
        const WindowId main = desk.AddWindow(10, u"Editor");
        const WindowId dialog = desk.AddWindow(10, u"Find", true, main);
        const WindowId dialogsOwn = desk.AddWindow(10, u"Find options", true, dialog);
        const WindowId tooltip = desk.AddWindow(10, u"", false, main);
        const WindowId othersDialog = desk.AddWindow(20, u"Other's dialog", true, otherMain);
        const std::vector<WindowId> watched = {main, dialog, dialogsOwn, tooltip, othersDialog};
        const auto states = [&] {
            std::string states;
            for (WindowId window : watched) {
                states += desk.Window(window)->visible ? 'v' : 'h';
            }
            return states;
        };
        TreeItemList list;
        list.AddObject(u"editor", main);
        list.SetState(0, State::csChecked);
        if (c.dialogTicked) {
            list.AddObject(u"find", dialog);
            list.SetState(1, State::csChecked);
        }
        ToggleMemory memory;

        ToggleTickedWindows(desk, list, memory);
        desk.AdvanceBy(milliseconds(100));
        EXPECT_EQ(states(), c.afterHide);
        for (const desktop::VisibilityRequest& request : desk.Requests()) {
            EXPECT_NE(request.window, tooltip) << "a hidden owned window was asked to change";
            EXPECT_NE(request.window, othersDialog) << "another program's dialog was asked";
        }
        const std::size_t firstShow = desk.Requests().size();

        // A rebuilt list keeps what the toggle remembers.
        list.Clear();
        list.AddObject(u"editor", main);
        list.SetState(0, State::csChecked);
        if (c.dialogTicked) {
            list.AddObject(u"find", dialog);
            list.SetState(1, State::csChecked);
        }
        ToggleTickedWindows(desk, list, memory);
        desk.AdvanceBy(milliseconds(100));
        EXPECT_EQ(states(), c.afterShow);
        // The owner first, then its windows from the bottom up (the system's order is top
        // first), so that each ends where it was.
        std::vector<WindowId> shown;
        for (std::size_t i = firstShow; i < desk.Requests().size(); ++i) {
            EXPECT_TRUE(desk.Requests()[i].visible);
            shown.push_back(desk.Requests()[i].window);
        }
        // A ticked dialog comes back by its own entry, with the window it owns.
        const std::vector<WindowId> expected =
            c.dialogTicked ? std::vector<WindowId>{main, dialog, dialogsOwn}
                           : std::vector<WindowId>{main, dialogsOwn, dialog};
        EXPECT_EQ(shown, expected);
        for (WindowId window : watched) {
            EXPECT_EQ(desk.Window(window)->mark, desktop::HiddenMark::none);
        }
    }
}

namespace {

// An editor with a dialog open, the dialog's own window, and a hidden owned window (a tooltip);
// another program with a dialog of its own.
struct EditorDesk {
    static constexpr ProcessId kEditor = 10, kOther = 20;
    FakeDesktop desk;
    WindowId main, dialog, dialogsOwn, tooltip, otherMain, othersDialog;

    EditorDesk() {
        desk.AddProcess(kEditor, u"editor.exe");
        desk.AddProcess(kOther, u"other.exe");
        otherMain = desk.AddWindow(kOther, u"Other");
        main = desk.AddWindow(kEditor, u"Editor");
        dialog = desk.AddWindow(kEditor, u"Save changes?", true, main);
        dialogsOwn = desk.AddWindow(kEditor, u"Help", true, dialog);
        tooltip = desk.AddWindow(kEditor, u"", false, main);
        othersDialog = desk.AddWindow(kOther, u"Other's dialog", true, otherMain);
    }

    std::vector<WindowId> Watched() const {
        return {main, dialog, dialogsOwn, tooltip, otherMain, othersDialog};
    }

    // Each watched window as 'v' (visible) or 'h' (hidden).
    std::string Visibility() const {
        std::string states;
        for (WindowId window : Watched()) {
            states += desk.Window(window)->visible ? 'v' : 'h';
        }
        return states;
    }

    // Each watched window's mark: 'n' none, 't' ticked, 'o' withOwner.
    std::string Marks() const {
        std::string marks;
        for (WindowId window : Watched()) {
            switch (desk.Window(window)->mark) {
            case desktop::HiddenMark::none:
                marks += 'n';
                break;
            case desktop::HiddenMark::ticked:
                marks += 't';
                break;
            case desktop::HiddenMark::withOwner:
                marks += 'o';
                break;
            }
        }
        return marks;
    }

    // A fresh list of these windows, each ticked.
    TreeItemList Ticked(const std::vector<WindowId>& windows) const { return TickedList(windows); }
};

} // namespace

// What the toggle hid, and what it hid with each owner, is read back from the windows, so a run
// that starts after the one that hid them (the program ended, crashed or was ended) brings the
// dialogs back with their owners, and never a window the toggle did not hide.
TEST(ToggleTickedWindows, TheMarksOnHiddenWindowsBringTheirDialogsBackInAnyRun) {
    enum class Run { kSame, kNew };
    using Step = std::function<void(EditorDesk&)>;
    struct Case {
        const char* name;
        Run showingRun;
        Step beforeHide; // may be null
        bool hideOther;  // the other program's window is ticked for the hide
        // Each of main, dialog, its window, tooltip, other, other's dialog.
        std::string afterHide, marksAfterHide;
        std::string afterShow, marksAfterShow;
    };
    const Case cases[] = {
        {"the same run", Run::kSame, nullptr, false, "hhhhvv", "toonnn", "vvvhvv", "nnnnnn"},
        {"a new run", Run::kNew, nullptr, false, "hhhhvv", "toonnn", "vvvhvv", "nnnnnn"},
        {"a dialog its program hid before the press stays hidden", Run::kNew,
         [](EditorDesk& e) { e.desk.ChangeByItsProgram(e.dialogsOwn, false); }, false, "hhhhvv",
         "tonnnn", "vvhhvv", "nnnnnn"},
        {"a window hidden with an owner that stays hidden stays hidden", Run::kNew, nullptr, true,
         "hhhhhh", "toonto", "vvvhhh", "nnnnto"},
        {"refused marks: the dialogs stay on the screen, the ticked window is hidden", Run::kNew,
         [](EditorDesk& e) { e.desk.SetMarkRefused(EditorDesk::kEditor, true); }, false, "hvvhvv",
         "nnnnnn", "vvvhvv", "nnnnnn"},
        {"a refused mark on the other program leaves only its dialog on the screen", Run::kNew,
         [](EditorDesk& e) { e.desk.SetMarkRefused(EditorDesk::kOther, true); }, true, "hhhhhv",
         "toonnn", "vvvhhv", "nnnnnn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDesk e;
        if (c.beforeHide) {
            c.beforeHide(e);
        }
        const std::vector<WindowId> hidden = c.hideOther
                                                 ? std::vector<WindowId>{e.main, e.otherMain}
                                                 : std::vector<WindowId>{e.main};
        ToggleMemory memory;
        ToggleTickedWindows(e.desk, e.Ticked(hidden), memory);
        e.desk.AdvanceBy(milliseconds(100));
        EXPECT_EQ(e.Visibility(), c.afterHide);
        EXPECT_EQ(e.Marks(), c.marksAfterHide);
        const std::size_t firstShow = e.desk.Requests().size();

        // A new run lists the windows again and knows nothing of what the last one did.
        ToggleMemory newRun;
        ToggleTickedWindows(e.desk, e.Ticked({e.main}),
                            c.showingRun == Run::kSame ? memory : newRun);
        e.desk.AdvanceBy(milliseconds(100));
        EXPECT_EQ(e.Visibility(), c.afterShow);
        EXPECT_EQ(e.Marks(), c.marksAfterShow);
        // The owner first, then what it owns from the bottom up; nothing else.
        std::vector<WindowId> shown;
        for (std::size_t i = firstShow; i < e.desk.Requests().size(); ++i) {
            EXPECT_TRUE(e.desk.Requests()[i].visible);
            shown.push_back(e.desk.Requests()[i].window);
        }
        std::vector<WindowId> expected = {e.main};
        if (c.marksAfterHide[2] == 'o') {
            expected.push_back(e.dialogsOwn);
        }
        if (c.marksAfterHide[1] == 'o') {
            expected.push_back(e.dialog);
        }
        EXPECT_EQ(shown, expected);
    }
}

// Two windows that own each other (a damaged window tree) belong to no window being hidden or
// shown: the press neither follows their chain for ever nor changes them.
TEST(ToggleTickedWindows, WindowsThatOwnEachOtherAreLeftAsTheyAre) {
    for (const bool mainVisible : {true, false}) {
        SCOPED_TRACE(mainVisible ? "hiding the ticked window" : "showing the ticked window");
        FakeDesktop desk;
        desk.AddProcess(10, u"program.exe");
        const WindowId main = desk.AddWindow(10, u"Main", mainVisible);
        // The ids go up by the same step, so the first of the two can be made owned by the next.
        const WindowId unrelated = desk.AddWindow(10, u"Unrelated");
        const WindowId step = unrelated - main;
        const WindowId first = desk.AddWindow(10, u"First", mainVisible, unrelated + step + step);
        const WindowId next = desk.AddWindow(10, u"Next", mainVisible, first);
        ASSERT_EQ(desk.Owner(first), next);
        if (!mainVisible) {
            // Hidden with an owner by an earlier run, as far as their marks tell.
            desk.SetMark(first, desktop::HiddenMark::withOwner);
            desk.SetMark(next, desktop::HiddenMark::withOwner);
        }
        const TreeItemList list = TickedList({main});
        ToggleMemory memory;

        ToggleTickedWindows(desk, list, memory);
        desk.AdvanceBy(milliseconds(100));
        EXPECT_EQ(desk.Window(main)->visible, !mainVisible);
        for (const desktop::VisibilityRequest& request : desk.Requests()) {
            EXPECT_EQ(request.window, main);
        }
        EXPECT_EQ(desk.Window(first)->visible, mainVisible);
        EXPECT_EQ(desk.Window(next)->visible, mainVisible);
    }
}

namespace {

// A program whose ticked window owns a progress window served by a second thread of the
// program, both hidden by a first press.
struct OwnerWithProgress {
    static constexpr ProcessId kProgram = 10;
    FakeDesktop desk;
    desktop::ThreadId second = 0;
    WindowId owner = 0;
    WindowId progress = 0;
    TreeItemList list;
    ToggleMemory memory;

    OwnerWithProgress() {
        desk.AddProcess(kProgram, u"program.exe");
        second = desk.AddThread(kProgram);
        owner = desk.AddWindow(kProgram, u"Owner");
        progress = desk.AddWindow(kProgram, u"Progress", true, owner, second);
        list.AddObject(u"owner", owner);
        list.SetState(0, State::csChecked);
        ToggleTickedWindows(desk, list, memory);
        desk.AdvanceBy(milliseconds(100));
    }

    // From the moment the window's show is asked, after its probe has passed, its thread is
    // busy.
    void BusyFromTheShowOf(WindowId window, desktop::ThreadId thread) {
        desk.SetBeforeCall([this, window, thread] {
            const auto& requests = desk.Requests();
            if (!requests.empty() && requests.back().window == window && requests.back().visible) {
                desk.SetThreadResponseDelay(thread, milliseconds(3000));
            }
        });
    }

    // Owner and progress window, each 'v' (visible) or 'h' (hidden).
    std::string States() const {
        return {desk.Window(owner)->visible ? 'v' : 'h',
                desk.Window(progress)->visible ? 'v' : 'h'};
    }
};

} // namespace

// A window owned by the ticked one and served by a second thread of its program (a progress
// window), hidden with it; how the two threads answer when the next press shows them.
TEST(ToggleTickedWindows, EachWindowShownIsJudgedByTheThreadThatServesIt) {
    enum class Thread { kMain, kSecond };
    enum class Answers { kAtOnce, kBusy, kHung, kBusyFromItsShow };
    struct Case {
        const char* name;
        Thread thread;   // the thread that does not answer at once, if any
        Answers answers; // how it answers the show press
        std::vector<std::string> shows, queuedShows; // "owner", "progress", in this order
        double tookMs;                               // desktop time the show press took
        std::string whenReturned;                    // owner, progress
    };
    // The owner's own thread answers at once throughout, so it is shown at once even when its
    // show is queued; its program would then wait on the thread of the window it owns.
    const Case cases[] = {
        {"both threads answer",
         Thread::kSecond,
         Answers::kAtOnce,
         {"owner", "progress"},
         {},
         0,
         "vv"},
        {"the second thread busy for seconds: both shows are queued",
         Thread::kSecond,
         Answers::kBusy,
         {},
         {"owner", "progress"},
         50,
         "vh"},
        {"the second thread hung: both shows are queued at once",
         Thread::kSecond,
         Answers::kHung,
         {},
         {"owner", "progress"},
         0,
         "vh"},
        {"the second thread busy from just after its probe: the show waits a bounded time",
         Thread::kSecond,
         Answers::kBusyFromItsShow,
         {"owner", "progress"},
         {},
         500, // the bound of a synchronous show
         "vh"},
        // The owned window's own thread answers: it is shown before its owner comes back.
        {"the main thread busy: both shows are queued",
         Thread::kMain,
         Answers::kBusy,
         {},
         {"owner", "progress"},
         50,
         "hv"},
        {"the main thread busy from just after its probe: the owned window is queued too",
         Thread::kMain,
         Answers::kBusyFromItsShow,
         {"owner"},
         {"progress"},
         500, // the bound of a synchronous show
         "hv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerWithProgress p;
        auto& [desk, second, owner, progress, list, memory] = p;
        const auto nameOf = [&](WindowId window) {
            return window == owner ? "owner" : window == progress ? "progress" : "other";
        };
        ASSERT_FALSE(desk.Window(owner)->visible);
        ASSERT_FALSE(desk.Window(progress)->visible);

        const desktop::ThreadId slow = c.thread == Thread::kMain
                                           ? FakeDesktop::MainThread(OwnerWithProgress::kProgram)
                                           : second;
        const WindowId slowWindow = c.thread == Thread::kMain ? owner : progress;
        switch (c.answers) {
        case Answers::kAtOnce:
            break;
        case Answers::kBusy:
            desk.SetThreadResponseDelay(slow, milliseconds(3000));
            break;
        case Answers::kHung:
            desk.SetThreadHung(slow, true);
            break;
        case Answers::kBusyFromItsShow:
            p.BusyFromTheShowOf(slowWindow, slow);
            break;
        }
        const std::size_t firstShow = desk.Requests().size();
        const microseconds start = desk.Now();
        ToggleTickedWindows(desk, list, memory);
        const double tookMs = std::chrono::duration<double, std::milli>(desk.Now() - start).count();
        EXPECT_NEAR(tookMs, c.tookMs, 0.001);
        EXPECT_EQ(desk.BlockingCallsOnHungWindows(), 0u);
        std::vector<std::string> shows, queuedShows;
        for (std::size_t i = firstShow; i < desk.Requests().size(); ++i) {
            const desktop::VisibilityRequest& request = desk.Requests()[i];
            EXPECT_TRUE(request.visible);
            (request.async ? queuedShows : shows).push_back(nameOf(request.window));
        }
        EXPECT_EQ(shows, c.shows);
        EXPECT_EQ(queuedShows, c.queuedShows);
        EXPECT_EQ(p.States(), c.whenReturned);
        EXPECT_EQ(desk.Window(owner)->mark, desktop::HiddenMark::none);
        EXPECT_EQ(desk.Window(progress)->mark, desktop::HiddenMark::none);

        // Once the thread answers again, both are on the screen, each shown once.
        desk.SetBeforeCall(nullptr);
        desk.AdvanceBy(milliseconds(5000));
        desk.SetThreadHung(slow, false);
        desk.SetThreadResponseDelay(slow, microseconds(0));
        EXPECT_TRUE(desk.Window(owner)->visible);
        EXPECT_TRUE(desk.Window(progress)->visible);
        // A press now finds both visible, the queued shows taken as done: it hides both.
        ToggleTickedWindows(desk, list, memory);
        desk.AdvanceBy(milliseconds(100));
        EXPECT_FALSE(desk.Window(owner)->visible);
        EXPECT_FALSE(desk.Window(progress)->visible);
    }
}

// A show still on its way counts as visible when the owner is hidden again, but only until the
// window's thread has answered: a window its own program hid since is not the toggle's to show.
TEST(ToggleTickedWindows, AnOwnedWindowsShowInFlightCountsUntilItsThreadHasAnswered) {
    struct Case {
        const char* name;
        bool threadDone;         // the thread has done the show before the next press
        bool hiddenByItsProgram; // after its thread has done the show
        std::string afterHide;   // owner, progress
        std::string afterShow;
    };
    const Case cases[] = {
        {"its program hid it since: it stays hidden", true, true, "hh", "vh"},
        {"shown: it goes and comes back with its owner", true, false, "hh", "vv"},
        {"its show still on its way: hidden behind it, back with its owner", false, false, "hh",
         "vv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerWithProgress p;
        auto& [desk, second, owner, progress, list, memory] = p;
        // The show of the owned window outlasts the bound: its thread got busy after the probe.
        p.BusyFromTheShowOf(progress, second);
        ToggleTickedWindows(desk, list, memory);
        desk.SetBeforeCall(nullptr);
        ASSERT_FALSE(desk.Window(progress)->visible);
        if (c.threadDone) {
            desk.AdvanceBy(milliseconds(5000));
            desk.SetThreadResponseDelay(second, microseconds(0));
            ASSERT_TRUE(desk.Window(progress)->visible);
        }
        if (c.hiddenByItsProgram) {
            desk.ChangeByItsProgram(progress, false);
        }

        ToggleTickedWindows(desk, list, memory);
        desk.AdvanceBy(milliseconds(5000));
        desk.SetThreadResponseDelay(second, microseconds(0));
        EXPECT_EQ(p.States(), c.afterHide);
        ToggleTickedWindows(desk, list, memory);
        desk.AdvanceBy(milliseconds(100));
        EXPECT_EQ(p.States(), c.afterShow);
        EXPECT_EQ(desk.Window(progress)->mark, desktop::HiddenMark::none);
    }
}

// A dialog hidden with its window must never stay hidden once that window is back on the screen
// by other means (its program's own tray icon, say): its program would be disabled by a dialog
// nobody can see. Whichever comes first brings it back: the report of the shown window, the next
// press, or the next scan, in this run or a new one.
TEST(ToggleTickedWindows, DialogsHiddenWithTheirWindowComeBackWhenItsProgramShowsIt) {
    enum class Then { kReport, kPressOfAnother, kScan, kNewRunsScan, kPressOfItself };
    struct Case {
        const char* name;
        Then then;
        // Each of main, dialog, its window, tooltip, other, other's dialog.
        std::string visibility, marks;
    };
    const Case cases[] = {
        {"the report of the shown window", Then::kReport, "vvvhvv", "nnnnnn"},
        {"a press of another window", Then::kPressOfAnother, "vvvhhh", "nnnnto"},
        {"a scan", Then::kScan, "vvvhvv", "nnnnnn"},
        {"a new run's first scan", Then::kNewRunsScan, "vvvhvv", "nnnnnn"},
        // Found visible, the window is hidden again, and its dialogs stay with it.
        {"a press that hides the window again", Then::kPressOfItself, "hhhhvv", "toonnn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDesk e;
        ToggleMemory memory;
        e.desk.OnWindowShown = [&](WindowId window) {
            // As the main window does: the cheap test, then the work from the message loop.
            if (HasWindowsHiddenWith(memory, window)) {
                ReturnWindowsHiddenWith(e.desk, memory, window);
            }
        };
        ToggleTickedWindows(e.desk, e.Ticked({e.main}), memory);
        e.desk.AdvanceBy(milliseconds(100));
        ASSERT_EQ(e.Visibility(), "hhhhvv");
        ASSERT_TRUE(e.desk.WatchesShownWindows());

        e.desk.ChangeByItsProgram(e.main, true);
        const std::size_t firstReturn = e.desk.Requests().size();
        ToggleMemory newRun;
        switch (c.then) {
        case Then::kReport:
            e.desk.DeliverShownWindows();
            break;
        case Then::kPressOfAnother:
            ToggleTickedWindows(e.desk, e.Ticked({e.otherMain}), memory);
            break;
        case Then::kScan:
            ScanProcessWindowsLike(e.desk, memory);
            break;
        case Then::kNewRunsScan:
            ScanProcessWindowsLike(e.desk, newRun);
            break;
        case Then::kPressOfItself:
            ToggleTickedWindows(e.desk, e.Ticked({e.main}), memory);
            break;
        }
        e.desk.AdvanceBy(milliseconds(100));
        EXPECT_EQ(e.Visibility(), c.visibility);
        EXPECT_EQ(e.Marks(), c.marks);
        if (c.visibility[1] == 'v') {
            // Above their owner, from the bottom up, as they stood.
            std::vector<WindowId> shown;
            for (std::size_t i = firstReturn; i < e.desk.Requests().size(); ++i) {
                if (e.desk.Requests()[i].visible) {
                    shown.push_back(e.desk.Requests()[i].window);
                }
            }
            EXPECT_EQ(shown, (std::vector<WindowId>{e.dialogsOwn, e.dialog}));
        }
        // The desktop reports shown windows only while some window is hidden with its owner.
        const ToggleMemory& used = c.then == Then::kNewRunsScan ? newRun : memory;
        EXPECT_EQ(e.desk.WatchesShownWindows(), !used.hiddenWithOwner.empty());
        EXPECT_EQ(used.hiddenWithOwner.empty(), c.marks.find('o') == std::string::npos);
    }
}

// The report of a window shown is cheap for every other window, and a window shown again whose
// hide is still on its way keeps what it hid with it.
TEST(ToggleTickedWindows, OnlyTheOwnerShownByItsProgramBringsItsDialogsBack) {
    EditorDesk e;
    ToggleMemory memory;
    ToggleTickedWindows(e.desk, e.Ticked({e.main}), memory);
    e.desk.AdvanceBy(milliseconds(100));
    ASSERT_EQ(e.Marks(), "toonnn");

    e.desk.ResetCalls();
    for (WindowId window : {e.otherMain, e.othersDialog, e.dialog, e.tooltip}) {
        EXPECT_FALSE(HasWindowsHiddenWith(memory, window));
    }
    EXPECT_TRUE(HasWindowsHiddenWith(memory, e.main));
    EXPECT_EQ(e.desk.Calls(), 0u);

    // Reported shown, but hidden again before the report is handled: nothing comes back.
    e.desk.ChangeByItsProgram(e.main, true);
    e.desk.ChangeByItsProgram(e.main, false);
    ReturnWindowsHiddenWith(e.desk, memory, e.main);
    EXPECT_EQ(e.Visibility(), "hhhhvv");
    EXPECT_EQ(e.Marks(), "toonnn");
}

// A scan reads the marks: one on the screen again is dropped (its program showed the window),
// unless the toggle's hide of that window is still on its way.
TEST(SettleMarkedWindows, DropsTheMarksOfShownWindowsButNotOfThoseBeingHidden) {
    EditorDesk e;
    e.desk.SetResponseDelay(EditorDesk::kEditor, milliseconds(1000));
    ToggleMemory memory;
    ToggleTickedWindows(e.desk, e.Ticked({e.main}), memory);
    ASSERT_EQ(e.Visibility(), "vvvhvv") << "the slow program hid its windows already";
    ASSERT_EQ(e.Marks(), "toonnn");

    ScanProcessWindowsLike(e.desk, memory);
    EXPECT_EQ(e.Marks(), "toonnn") << "the marks of windows being hidden were dropped";
    e.desk.AdvanceBy(milliseconds(2000));
    EXPECT_EQ(e.Visibility(), "hhhhvv");

    // The program shows its window and dialogs itself; a new run's scan drops the marks of the
    // dialogs. It reads a program's main window on the screen for nothing else: the mark stays
    // there until the toggle next hides or shows the window. (A program that does not answer
    // keeps them: its hides may still be on their way.)
    e.desk.SetResponseDelay(EditorDesk::kEditor, microseconds(0));
    for (WindowId window : {e.main, e.dialogsOwn, e.dialog}) {
        e.desk.ChangeByItsProgram(window, true);
    }
    ToggleMemory newRun;
    ScanProcessWindowsLike(e.desk, newRun);
    EXPECT_EQ(e.Marks(), "tnnnnn");
    EXPECT_TRUE(newRun.hiddenWithOwner.empty());
    EXPECT_FALSE(e.desk.WatchesShownWindows());
}

namespace {

// A program whose modal dialog is served by the main window's thread or by a second one.
struct ModalDesk {
    FakeDesktop desk;
    desktop::ThreadId dialogThread;
    WindowId main, dialog;
    TreeItemList list;
    ToggleMemory memory;

    explicit ModalDesk(bool dialogOnItsOwnThread) {
        desk.AddProcess(10, u"editor.exe");
        dialogThread = dialogOnItsOwnThread ? desk.AddThread(10) : FakeDesktop::MainThread(10);
        main = desk.AddWindow(10, u"Editor");
        dialog = desk.AddWindow(10, u"Saving", true, main, dialogThread);
        list = TickedList({main});
    }

    std::string Visibility() const {
        return std::string(1, desk.Window(main)->visible ? 'v' : 'h') +
               (desk.Window(dialog)->visible ? 'v' : 'h');
    }
};

} // namespace

// The user changes their mind while a program is busy: the last request for each window, its
// dialog included, is the one the user asked for last, so the program is never left with its
// window on the screen and its modal dialog hidden.
TEST(ToggleTickedWindows, TwoPressesOnABusyProgramLeaveItsWindowAndDialogAsAskedLast) {
    struct Case {
        const char* name;
        bool dialogOnItsOwnThread;
        bool wholeProgramBusy; // else only the dialog's thread
        int presses;
        std::string settled;
        bool hideWaitsOnOwned = false; // as Wine's: the main thread answers probes meanwhile
    };
    const Case cases[] = {
        {"hide and show while the program is busy", false, true, 2, "vv"},
        {"hide, show and hide while the program is busy", false, true, 3, "hh"},
        {"hide and show while the dialog's thread is busy", true, false, 2, "vv"},
        {"hide and show while a program with two threads is busy", true, true, 2, "vv"},
        {"hide and show while the dialog's thread is busy, the window's hide waiting on it", true,
         false, 2, "vv", true},
        {"hide, show and hide while the window's hide waits on the dialog's thread", true, false, 3,
         "hh", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDesk m(c.dialogOnItsOwnThread);
        m.desk.SetHideWaitsOnOwnedWindows(c.hideWaitsOnOwned);
        m.desk.SetThreadResponseDelay(m.dialogThread, milliseconds(2000));
        if (c.wholeProgramBusy) {
            m.desk.SetResponseDelay(10, milliseconds(2000));
        }
        for (int press = 0; press < c.presses; ++press) {
            ToggleTickedWindows(m.desk, m.list, m.memory);
            m.desk.AdvanceBy(milliseconds(200));
        }
        m.desk.AdvanceBy(milliseconds(5000));
        EXPECT_EQ(m.Visibility(), c.settled);
        // A window on the screen carries no mark; a hidden one the mark that brings it back.
        EXPECT_EQ(m.desk.Window(m.dialog)->mark,
                  c.settled == "vv" ? desktop::HiddenMark::none : desktop::HiddenMark::withOwner);
        // And the next press, once the program answers, flips both as one.
        ToggleTickedWindows(m.desk, m.list, m.memory);
        m.desk.AdvanceBy(milliseconds(5000));
        EXPECT_EQ(m.Visibility(), c.settled == "vv" ? "hh" : "vv");
    }
}

// The dialogs of a window come back in the order the user left them, the one on top on top again
// (shown last, so active), however the window system reordered them while they were hidden:
// hiding the active one makes it activate, and raise, another of the program's windows.
TEST(ToggleTickedWindows, DialogsComeBackInTheOrderTheyStoodWhenHidden) {
    struct Case {
        const char* name;
        bool newRun;
        bool scanFirst;
    };
    const Case cases[] = {
        {"the same run", false, false},
        {"a new run", true, false},
        {"a new run that scans first", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desk;
        desk.AddProcess(10, u"wordpad.exe");
        // Top first: the modal Font dialog, active, above the modeless Find.
        const WindowId main = desk.AddWindow(10, u"Document - WordPad");
        const WindowId find = desk.AddWindow(10, u"Find", true, main);
        const WindowId font = desk.AddWindow(10, u"Font", true, main);
        desk.Raise(find);
        desk.Raise(font);
        const TreeItemList list = TickedList({main});
        ToggleMemory memory;
        ToggleTickedWindows(desk, list, memory);
        desk.AdvanceBy(milliseconds(100));
        ASSERT_FALSE(desk.Window(font)->visible);

        desk.Raise(find); // what the system did as Font went
        const std::size_t firstShow = desk.Requests().size();
        ToggleMemory newRun;
        ToggleMemory& showing = c.newRun ? newRun : memory;
        if (c.scanFirst) {
            ScanProcessWindowsLike(desk, showing);
        }
        ToggleTickedWindows(desk, list, showing);
        std::vector<WindowId> shown;
        for (std::size_t i = firstShow; i < desk.Requests().size(); ++i) {
            shown.push_back(desk.Requests()[i].window);
        }
        EXPECT_EQ(shown, (std::vector<WindowId>{main, find, font}));
    }
}

// A press hides a busy program's window and modal dialog; the program is ended and started again
// before the program gets to the hides. The marks on the windows are the record of those hides:
// the new run's scan keeps them, whether it comes before the program answers or just as it does
// (Windows posts the hides, and a thread answers a probe before it gets to them), and the new
// run's press, before or after the program is done, brings both back.
TEST(ToggleTickedWindows, ANewRunFinishesTheHidesTheLastRunLeftOnTheirWay) {
    enum class Scan { kWhileBusy, kAsItAnswers };
    struct Case {
        const char* name;
        bool dialogOnItsOwnThread;
        bool postedAfterSent; // Windows' order; Wine's handles requests as they came
        Scan scan;
        bool pressWhileBusy;
    };
    const Case cases[] = {
        {"scan while busy, press after", false, false, Scan::kWhileBusy, false},
        {"scan while busy, press after, Windows' order", false, true, Scan::kWhileBusy, false},
        {"scan while busy, press while busy", false, true, Scan::kWhileBusy, true},
        {"scan as it answers, Windows' order", false, true, Scan::kAsItAnswers, false},
        {"dialog on its own thread, scan as it answers", true, true, Scan::kAsItAnswers, false},
        {"dialog on its own thread, scan and press while busy", true, false, Scan::kWhileBusy,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDesk m(c.dialogOnItsOwnThread);
        const desktop::ThreadId mainThread = FakeDesktop::MainThread(10);
        const auto setBusy = [&](bool busy) {
            m.desk.SetThreadHung(mainThread, busy);
            m.desk.SetThreadHung(m.dialogThread, busy);
        };
        if (c.postedAfterSent) {
            m.desk.SetPostedLag(mainThread, milliseconds(5));
            m.desk.SetPostedLag(m.dialogThread, milliseconds(5));
        }
        setBusy(true);
        ToggleTickedWindows(m.desk, m.list, m.memory);
        ASSERT_EQ(m.Visibility(), "vv") << "the busy program hid its windows";
        ASSERT_EQ(m.desk.Window(m.dialog)->mark, desktop::HiddenMark::withOwner);

        ToggleMemory newRun; // the program ended and started again
        if (c.scan == Scan::kAsItAnswers) {
            setBusy(false);
        }
        ScanProcessWindowsLike(m.desk, newRun);
        EXPECT_EQ(m.desk.Window(m.dialog)->mark, desktop::HiddenMark::withOwner)
            << "the new run dropped the mark of a dialog whose hide is on its way";
        if (c.pressWhileBusy) {
            // The window is as the last run asked: hidden, so the press shows it.
            ToggleTickedWindows(m.desk, m.list, newRun);
            setBusy(false);
            m.desk.AdvanceBy(milliseconds(100));
        } else {
            setBusy(false);
            m.desk.AdvanceBy(milliseconds(100));
            ASSERT_EQ(m.Visibility(), "hh");
            ToggleTickedWindows(m.desk, m.list, newRun);
            m.desk.AdvanceBy(milliseconds(100));
        }
        EXPECT_EQ(m.Visibility(), "vv");
        EXPECT_EQ(m.desk.Window(m.dialog)->mark, desktop::HiddenMark::none);
        EXPECT_EQ(m.desk.Window(m.main)->mark, desktop::HiddenMark::none);
    }
}

// A second press just as a busy program answers again. Where its requests are posted (Windows),
// the probe's answer comes before the program has got to the hide of the first press: the press
// waits for the window to report it, and shows the window, as the user asked.
TEST(ToggleTickedWindows, APressAsABusyProgramAnswersTakesTheHideStillBehindTheProbe) {
    struct Case {
        const char* name;
        int postedLagMs;
    };
    const Case cases[] = {
        {"Wine's order", 0},
        {"Windows' order", 5},
        {"Windows' order, a program slow to get to posted messages", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDesk m(false);
        m.desk.SetPostedLag(FakeDesktop::MainThread(10), milliseconds(c.postedLagMs));
        m.desk.SetHung(10, true);
        ToggleTickedWindows(m.desk, m.list, m.memory);
        m.desk.SetHung(10, false);
        ToggleTickedWindows(m.desk, m.list, m.memory);
        m.desk.AdvanceBy(milliseconds(100));
        EXPECT_EQ(m.Visibility(), "vv");
        EXPECT_EQ(m.desk.Window(m.dialog)->mark, desktop::HiddenMark::none);
    }
}

// After a show, the window that stood on top of a program's windows when they were hidden (the form
// the user worked in) is active, once every show of the press is done, whatever order the
// program's threads got to them in; no other window is activated, and a user who has gone to
// another program meanwhile is left there.
TEST(ToggleTickedWindows, TheWindowOnTopWhenHiddenIsActiveOnceEveryShowIsDone) {
    enum class Meanwhile { kNothing, kSystemActivatesTheOwner, kUserGoesElsewhere };
    struct Case {
        const char* name;
        int ownerDelayMs; // the main window's thread; the form has a thread of its own
        bool withForm;
        Meanwhile meanwhile;
        bool formActive; // else: the owner when no form, the other program when gone elsewhere
    };
    const Case cases[] = {
        {"both answer at once", 0, true, Meanwhile::kNothing, true},
        {"the window's thread is busy, the form's is not", 300, true, Meanwhile::kNothing, true},
        {"the system activates the window a moment after it is mapped", 0, true,
         Meanwhile::kSystemActivatesTheOwner, true},
        {"the user goes to another program meanwhile", 300, true, Meanwhile::kUserGoesElsewhere,
         false},
        {"a window without forms", 0, false, Meanwhile::kNothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desk;
        desk.AddProcess(10, u"wordpad.exe");
        desk.AddProcess(20, u"other.exe");
        const WindowId other = desk.AddWindow(20, u"Other program");
        const WindowId main = desk.AddWindow(10, u"Document - WordPad");
        const WindowId form =
            c.withForm ? desk.AddWindow(10, u"Find", true, main, desk.AddThread(10)) : 0;
        if (c.withForm) {
            desk.Raise(form); // the user works in it
        }
        const TreeItemList list = TickedList({main});
        ToggleMemory memory;
        ToggleTickedWindows(desk, list, memory);
        desk.AdvanceBy(milliseconds(100));
        ASSERT_FALSE(desk.Window(main)->visible);
        desk.ActivateBySystem(other); // the user is elsewhere when pressing the hot key

        desk.SetResponseDelay(10, milliseconds(c.ownerDelayMs));
        microseconds ownerShownAt{-1};
        desk.SetBeforeCall([&] {
            if (ownerShownAt.count() < 0 && desk.Window(main)->visible) {
                ownerShownAt = desk.Now();
            }
        });
        const microseconds pressed = desk.Now();
        if (c.meanwhile == Meanwhile::kSystemActivatesTheOwner) {
            desk.At(pressed + milliseconds(20), [&] { desk.ActivateBySystem(main); });
        } else if (c.meanwhile == Meanwhile::kUserGoesElsewhere) {
            desk.At(pressed + milliseconds(400), [&] { desk.ActivateBySystem(other); });
        }
        ToggleTickedWindows(desk, list, memory);
        // As the main window's timer does.
        for (int check = 0; check < 200 && FinishActivation(desk, memory); ++check) {
            desk.AdvanceBy(milliseconds(50));
        }
        EXPECT_FALSE(memory.activation.has_value()) << "still waiting after the limit";
        EXPECT_TRUE(desk.Window(main)->visible);
        const WindowId expected = c.meanwhile == Meanwhile::kUserGoesElsewhere ? other
                                  : c.formActive                               ? form
                                                                               : main;
        EXPECT_EQ(desk.Active(), expected);
        if (expected != other) {
            EXPECT_GE(desk.ActivatedAt(), ownerShownAt) << "activated before every show was done";
        }
    }
}

// Whatever brings dialogs back to an owner that its program showed (the report of the shown
// window, a press of another window, a "&Refresh", a new run's scan), they come back in the
// order they stood when hidden, not in the order the system put them in since.
TEST(ToggleTickedWindows, DialogsComeBackInTheOrderTheyStoodOnEveryPath) {
    enum class Path { kReport, kPressOfAnother, kRefresh, kNewRunsScan };
    const Path paths[] = {Path::kReport, Path::kPressOfAnother, Path::kRefresh, Path::kNewRunsScan};
    for (const Path path : paths) {
        SCOPED_TRACE(static_cast<int>(path));
        FakeDesktop desk;
        desk.AddProcess(10, u"wordpad.exe");
        desk.AddProcess(20, u"other.exe");
        const WindowId other = desk.AddWindow(20, u"Other program");
        const WindowId main = desk.AddWindow(10, u"Document - WordPad");
        const WindowId find = desk.AddWindow(10, u"Find", true, main);
        const WindowId font = desk.AddWindow(10, u"Font", true, main);
        desk.Raise(find);
        desk.Raise(font); // Font on top, Find below it
        ToggleMemory memory;
        desk.OnWindowShown = [&](WindowId window) {
            if (HasWindowsHiddenWith(memory, window)) {
                ReturnWindowsHiddenWith(desk, memory, window);
            }
        };
        ToggleTickedWindows(desk, TickedList({main}), memory);
        desk.AdvanceBy(milliseconds(100));
        ASSERT_FALSE(desk.Window(font)->visible);
        desk.Raise(find); // what the system did as Font went

        desk.ChangeByItsProgram(main, true);
        const std::size_t firstShow = desk.Requests().size();
        ToggleMemory newRun;
        switch (path) {
        case Path::kReport:
            desk.DeliverShownWindows();
            break;
        case Path::kPressOfAnother:
            ToggleTickedWindows(desk, TickedList({other}), memory);
            break;
        case Path::kRefresh:
            ScanProcessWindowsLike(desk, memory);
            break;
        case Path::kNewRunsScan:
            ScanProcessWindowsLike(desk, newRun);
            break;
        }
        std::vector<WindowId> shown;
        for (std::size_t i = firstShow; i < desk.Requests().size(); ++i) {
            if (desk.Requests()[i].visible) {
                shown.push_back(desk.Requests()[i].window);
            }
        }
        EXPECT_EQ(shown, (std::vector<WindowId>{find, font}));
        // Nothing is left hidden with its owner: the desktop stops reporting shown windows.
        EXPECT_FALSE(desk.WatchesShownWindows());
    }
}

// A press that shows a window and every dialog hidden with it leaves nothing hidden with its
// owner: the desktop stops reporting shown windows; a press that hides them starts it.
TEST(ToggleTickedWindows, TheShownWindowWatchIsHeldOnlyWhileDialogsAreHidden) {
    EditorDesk e;
    ToggleMemory memory;
    ToggleTickedWindows(e.desk, e.Ticked({e.main}), memory);
    e.desk.AdvanceBy(milliseconds(100));
    ASSERT_EQ(e.Visibility(), "hhhhvv");
    EXPECT_TRUE(e.desk.WatchesShownWindows());
    ToggleTickedWindows(e.desk, e.Ticked({e.main}), memory);
    e.desk.AdvanceBy(milliseconds(100));
    ASSERT_EQ(e.Visibility(), "vvvhvv");
    EXPECT_FALSE(e.desk.WatchesShownWindows());
}
