// The hide/show toggle over the ticked entries, and the filter for its hot key.
#pragma once

#include "desktop/desktop.h"
#include "inventory/tree_items.h"

#include <cstdint>

constexpr std::uint32_t kHotKeyModifiers = 0x0001; // MOD_ALT, and no other modifier
constexpr std::uint32_t kHotKeyVirtualKey = 0x7B;  // VK_F12

// True when a WM_HOTKEY lParam carries exactly Alt with F12.
bool IsToggleHotKey(std::uintptr_t lParam);

// Hides each ticked window that is visible and shows each ticked one that is hidden, in list
// order. A window whose program does not respond gets its change queued instead, so the toggle
// never waits on it.
void ToggleTickedWindows(desktop::Desktop& desktop, const TreeItems& items);
