// The hide/show toggle over the ticked entries, and the filter for its hot key.
#pragma once

#include "desktop/desktop.h"
#include "inventory/tree_items.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

constexpr std::uint32_t kHotKeyModifiers = 0x0001; // MOD_ALT, and no other modifier
constexpr std::uint32_t kHotKeyVirtualKey = 0x7B;  // VK_F12

// How long, in all, the toggle waits for hidden windows to report hidden before it goes on.
constexpr std::chrono::milliseconds kHideWaitLimit{50};

// True when a WM_HOTKEY lParam carries exactly Alt with F12.
bool IsToggleHotKey(std::uintptr_t lParam);

// The visibility last asked of each window whose request may not have taken effect yet. A
// queued request runs only when the window's program next processes messages; until then the
// window still reports its old state, so a press that read only that state would ask for the
// same change again. Kept per window, not per entry, so it outlives a rebuilt list.
class RequestsInFlight {
  public:
    std::optional<bool> Asked(desktop::WindowId window) const;
    void Ask(desktop::WindowId window, bool visible) { asked_[window] = visible; }
    void Forget(desktop::WindowId window) { asked_.erase(window); }
    std::size_t Count() const { return asked_.size(); }

  private:
    std::unordered_map<desktop::WindowId, bool> asked_;
};

// What the toggle keeps from one press to the next, for the life of the main window. Only what
// is harmless to lose when the program ends: which windows the toggle hid, and with which owner,
// is kept on the windows themselves (desktop::HiddenMark), where every later run reads it.
struct ToggleMemory {
    RequestsInFlight inFlight;
};

// Flips each ticked window on its own state, decided for all of them before any changes. A
// window with a request in flight is in the state it was asked for; a request is taken to have
// taken effect once the window reports that state, or once its program answers a probe (it has
// then processed every request sent before, so what the window reports is true, even if the user
// or the program changed it since). A new request for a window whose program has not answered
// is queued behind the pending one, never waited on.
// Hiding is urgent: every hide is requested at once, without waiting on any program, and then
// the toggle waits, up to kHideWaitLimit in all, until those windows report hidden; a program
// that has not done so by then hides its window when it next processes messages. Then the
// windows to show are shown one by one in list order, so the lowest in the list ends on top.
// Each window shown, owned windows included, is judged by the thread that serves it: one that
// does not answer a probe gets its show queued, never waited on, and a thread that stops
// between the probe and the show is waited on no longer than desktop::kVisibleWaitLimit.
// A window under several ticked entries flips once for each of them, so it is asked at most
// once: to change when the count is odd, not at all when it is even.
// Each ticked window it hides gets the ticked mark, and loses it when the toggle shows it (a
// refused mark does not keep the window on the screen).
// The visible windows that a hidden window owns, directly or through one another, are hidden
// with it, unless they are ticked themselves: each gets the withOwner mark first, and a window
// that refuses the mark stays on the screen, since nothing else would bring it back. Whenever
// the toggle shows a window, in this run or a later one, the hidden windows marked withOwner
// that it owns come back with it, bottom first, above it, and lose their mark. A window without
// that mark (one its own program hid) is never shown with its owner.
void ToggleTickedWindows(desktop::Desktop& desktop, const TreeItems& items, ToggleMemory& memory);
