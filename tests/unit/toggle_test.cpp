#include "inventory/toggle.h"

#include "desktop/fake_desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using desktop::FakeDesktop;
using desktop::ProcessId;
using desktop::WindowId;

namespace {

using State = TRzCheckState;

struct WindowSetup {
    bool visible = true;
    bool hung = false;
    bool closed = false;
};

struct EntrySetup {
    std::size_t window; // index into the case's windows
    State state;
};

constexpr WindowSetup kVisible{true, false, false};
constexpr WindowSetup kHidden{false, false, false};
constexpr WindowSetup kHungHidden{false, true, false};
constexpr WindowSetup kHungVisible{true, true, false};
constexpr WindowSetup kClosed{true, false, true};

// One program per window, so that a hung program stalls only its own window.
struct ToggleDesk {
    FakeDesktop desk;
    std::vector<WindowId> windows;
    std::vector<ProcessId> processes;
    TreeItemList list;

    ToggleDesk(const std::vector<WindowSetup>& windowSetups,
               const std::vector<EntrySetup>& entries) {
        for (std::size_t i = 0; i < windowSetups.size(); ++i) {
            const ProcessId processId = static_cast<ProcessId>(100 + 4 * i);
            desk.AddProcess(processId, u"p.exe");
            const WindowId window = desk.AddWindow(processId, u"w", windowSetups[i].visible);
            if (windowSetups[i].hung) {
                desk.SetHung(processId, true);
            }
            if (windowSetups[i].closed) {
                desk.CloseWindow(window);
            }
            processes.push_back(processId);
            windows.push_back(window);
        }
        for (const EntrySetup& entry : entries) {
            list.AddObject(u"entry", windows.at(entry.window));
            list.SetState(list.Count() - 1, entry.state);
        }
    }

    // The windows whose visibility changed, as indexes, in the order of the changes.
    std::vector<std::size_t> Changes() const {
        std::vector<std::size_t> changes;
        for (WindowId changed : desk.VisibilityChanges()) {
            for (std::size_t i = 0; i < windows.size(); ++i) {
                if (windows[i] == changed) {
                    changes.push_back(i);
                }
            }
        }
        return changes;
    }
};

} // namespace

TEST(ToggleTickedWindows, FlipsEachTickedWindowOnItsOwnState) {
    struct Case {
        const char* name;
        std::vector<WindowSetup> windows;
        std::vector<EntrySetup> entries;
        int presses;
        std::vector<bool> visibleAfter; // per window; closed windows must stay closed
        std::vector<std::size_t> changes;
    };
    const Case cases[] = {
        {"empty list", {kVisible, kHidden}, {}, 1, {true, false}, {}},
        {"nothing ticked",
         {kVisible, kHidden},
         {{0, State::csUnchecked}, {1, State::csUnchecked}},
         1,
         {true, false},
         {}},
        {"one visible", {kVisible}, {{0, State::csChecked}}, 1, {false}, {0}},
        {"one visible, pressed twice", {kVisible}, {{0, State::csChecked}}, 2, {true}, {0, 0}},
        {"one hidden", {kHidden}, {{0, State::csChecked}}, 1, {true}, {0}},
        {"mixed: one press hides one and shows the other",
         {kVisible, kHidden},
         {{0, State::csChecked}, {1, State::csChecked}},
         1,
         {false, true},
         {0, 1}},
        {"list order, not window order",
         {kHidden, kHidden, kHidden},
         {{2, State::csChecked}, {0, State::csChecked}, {1, State::csChecked}},
         1,
         {true, true, true},
         {2, 0, 1}},
        {"partly ticked and unknown entries are passed over",
         {kVisible, kVisible, kVisible},
         {{0, State::csPartiallyChecked}, {1, State::csUnknown}, {2, State::csChecked}},
         1,
         {true, true, false},
         {2}},
        {"a closed window has no effect",
         {kClosed, kVisible},
         {{0, State::csChecked}, {1, State::csChecked}},
         1,
         {true, false},
         {1}},
        // A scan run twice lists a window twice; each entry flips it on the state it finds.
        {"one window under two ticked entries",
         {kVisible},
         {{0, State::csChecked}, {0, State::csChecked}},
         1,
         {true},
         {0, 0}},
        {"a hung window waits; the others change at once",
         {kVisible, kHungHidden, kHidden, kHungVisible},
         {{0, State::csChecked},
          {1, State::csChecked},
          {2, State::csChecked},
          {3, State::csChecked}},
         1,
         {false, false, true, true},
         {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToggleDesk t(c.windows, c.entries);
        for (int press = 0; press < c.presses; ++press) {
            ToggleTickedWindows(t.desk, t.list);
        }
        for (std::size_t i = 0; i < c.windows.size(); ++i) {
            const desktop::FakeWindow* window = t.desk.Window(t.windows[i]);
            if (c.windows[i].closed) {
                EXPECT_EQ(window, nullptr) << "window " << i;
                continue;
            }
            ASSERT_NE(window, nullptr) << "window " << i;
            EXPECT_EQ(window->visible, c.visibleAfter[i]) << "window " << i;
        }
        EXPECT_EQ(t.Changes(), c.changes);
        EXPECT_EQ(t.desk.BlockingCallsOnHungWindows(), 0u);
        // The list, its order and the ticks stay as they were.
        ASSERT_EQ(t.list.Count(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(t.list.Item(i).data, t.windows[c.entries[i].window]);
            EXPECT_EQ(t.list.Item(i).state, c.entries[i].state);
        }
    }
}

TEST(ToggleTickedWindows, AHungWindowChangesWhenItsProgramRecovers) {
    ToggleDesk t({kVisible, kHungHidden, kHidden},
                 {{0, State::csChecked}, {1, State::csChecked}, {2, State::csChecked}});
    ToggleTickedWindows(t.desk, t.list);
    EXPECT_FALSE(t.desk.Window(t.windows[1])->visible);
    EXPECT_EQ(t.Changes(), (std::vector<std::size_t>{0, 2}));

    t.desk.SetHung(t.processes[1], false);
    EXPECT_TRUE(t.desk.Window(t.windows[1])->visible);
    EXPECT_EQ(t.Changes(), (std::vector<std::size_t>{0, 2, 1}));
    EXPECT_EQ(t.desk.BlockingCallsOnHungWindows(), 0u);

    // Answering again, it is toggled at once like the others.
    ToggleTickedWindows(t.desk, t.list);
    EXPECT_EQ(t.Changes(), (std::vector<std::size_t>{0, 2, 1, 0, 1, 2}));
    EXPECT_FALSE(t.desk.Window(t.windows[1])->visible);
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
