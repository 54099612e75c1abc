// Helpers for driving the hide/show toggle of Project1.exe: ticking the entries of given
// windows, a foreground that holds still for a key press, and a barrier for posted messages.
#pragma once

#include "tests/win32/e2e/driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace e2e {

bool Visible(HWND window);

// True when the system's enumeration of top-level windows meets the first before the second.
bool EnumeratedBefore(HWND first, HWND second);

// True while the window carries the mark that the toggle leaves on a window it hides (a window
// property, which any program of the desktop can read).
bool HasHiddenMark(HWND window);

// What the tree holds as an entry's data for this window.
LPARAM EntryData(HWND window);

std::optional<TreeEntry> EntryOf(const std::vector<TreeEntry>& entries, HWND window);

// Ticks the entry of each window through tree messages; throws when a window is not listed or
// its box does not take the tick.
void TickWindows(const RemoteTree& tree, const std::vector<HWND>& windows);

// Returns once the program has handled every message posted to it before the call (a WM_HOTKEY
// that the system posted for a key press among them). It posts a selection change to the list
// behind them and waits for it, so it clears the list's selection.
bool WaitForPostedMessages(const Program& program);

// A test of one run of the program at a time (or one after another); a failure leaves a
// screenshot.
class ProgramTest : public testing::Test {
  protected:
    void TearDown() override;

    // Starts the program and waits until its list is filled.
    Program& Start();

    std::optional<Program> program_;
};

} // namespace e2e
