// The hide/show toggle over the ticked entries, and the filter for its hot key.
#pragma once

#include "desktop/desktop.h"
#include "inventory/tree_items.h"

#include <chrono>
#include <cstdint>

constexpr std::uint32_t kHotKeyModifiers = 0x0001; // MOD_ALT, and no other modifier
constexpr std::uint32_t kHotKeyVirtualKey = 0x7B;  // VK_F12

// How long, in all, the toggle waits for hidden windows to report hidden before it goes on.
constexpr std::chrono::milliseconds kHideWaitLimit{50};

// True when a WM_HOTKEY lParam carries exactly Alt with F12.
bool IsToggleHotKey(std::uintptr_t lParam);

// Flips each ticked window on its own state, decided for all of them before any changes.
// Hiding is urgent: every hide is requested at once, without waiting on any program, and then
// the toggle waits, up to kHideWaitLimit in all, until those windows report hidden; a program
// that has not done so by then hides its window when it next processes messages. Then the
// windows to show are shown one by one in list order, so the lowest in the list ends on top; a
// window whose program does not respond gets its show queued instead, never waited on.
// A window under several ticked entries flips once for each of them, so it is asked at most
// once: to change when the count is odd, not at all when it is even.
void ToggleTickedWindows(desktop::Desktop& desktop, const TreeItems& items);
