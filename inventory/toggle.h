// The hide/show toggle over the ticked entries, and the filter for its hot key.
#pragma once

#include "desktop/desktop.h"
#include "inventory/tree_items.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

constexpr std::uint32_t kHotKeyModifiers = 0x0001; // MOD_ALT, and no other modifier
constexpr std::uint32_t kHotKeyVirtualKey = 0x7B;  // VK_F12

// How long, in all, the toggle waits for hidden windows to report hidden before it goes on.
constexpr std::chrono::milliseconds kHideWaitLimit{50};

// How long a window whose program has answered a probe is given to reach the state the toggle
// asked of it before its report is taken as it stands (the request was overtaken).
constexpr std::chrono::milliseconds kRequestSettleLimit{30};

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

// A window that the toggle hid with its owner, to come back above it.
struct HiddenWithOwner {
    desktop::WindowId window = 0;
    desktop::WindowId owner = 0; // its direct owner
    std::uint32_t place = 0;     // as in its mark
};

// The window that a press means to activate once every window it showed is on the screen: the
// one that stood on top of its program's windows when they were hidden.
struct PendingActivation {
    desktop::WindowId window = 0;
    std::vector<desktop::WindowId> shown; // every window the press asked to show
    std::chrono::microseconds deadline{};
    bool activated = false; // and held until the deadline
};

// How long a press's activation waits for windows whose programs are busy.
constexpr std::chrono::milliseconds kActivationWaitLimit{5000};
// How long an activation is held against the system's activating another of the windows shown:
// a window manager may focus a window a moment after it is mapped (Wine's X11 desktop does).
constexpr std::chrono::milliseconds kActivationHold{500};

// What the toggle keeps from one press to the next, for the life of the main window. Only what
// is harmless to lose when the program ends: which windows the toggle hid, and with which owner,
// is kept on the windows themselves (desktop::WindowMark), where every later run reads it.
struct ToggleMemory {
    RequestsInFlight inFlight;
    // The windows hidden with their owners, topmost first: read from their marks by each scan,
    // kept up to date by every press. Lets a press, and the report of a window shown by its
    // program, find them without asking every window of the desktop.
    std::vector<HiddenWithOwner> hiddenWithOwner;
    // Lost, the window shown stays where it is, not active.
    std::optional<PendingActivation> activation;
};

// A window that carries the toggle's mark, as a walk of the desktop found it.
struct MarkedWindow {
    desktop::WindowId window = 0;
    desktop::ProcessId processId = 0;
    desktop::WindowId owner = 0;
    bool visible = false; // its visible style
    desktop::WindowMark mark;
};

// Flips each ticked window on its own state, decided for all of them before any changes. A
// window with a request in flight is in the state it was asked for; a request is taken to have
// taken effect once the window reports that state, or once its program has answered a probe and
// then either the window reports that state or, kRequestSettleLimit later, the program answers a
// second probe (what the window reports is then true, even if the user or the program changed it
// since). A new request for a window whose program has not answered is queued behind the
// pending one, never waited on.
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
// Before anything else, a press brings back the windows hidden with an owner that is on the
// screen again and that the press does not hide (their program showed it), and drops the mark of
// those found on the screen (as SettleMarkedWindows does).
// The desktop reports windows shown by other programs while any window is hidden with its
// owner (ToggleMemory::hiddenWithOwner), and only then.
// No show activates a window: once every window the press showed is on the screen, whichever
// order their threads got to them in, the press activates the one that stood on top of the
// windows of the last one shown when they were hidden (the dialog the user worked in), and no
// other (FinishActivation, at once or later).
void ToggleTickedWindows(desktop::Desktop& desktop, const TreeItems& items, ToggleMemory& memory);

// After a scan's walk (`marked`, in the system's order): a marked window on the screen loses its
// mark (its program showed it), unless a hide of the toggle's is still on its way to it. The mark
// itself is the record of that hide, whichever run asked for it: a window with no request on
// record is judged as one with a hide on its way, and one whose program does not answer keeps
// its mark and stays in flight for the presses that follow. A window
// hidden with its owner whose owner is on the screen again comes back above it, in the order they
// stood; the windows still hidden with their owners are remembered.
void SettleMarkedWindows(desktop::Desktop& desktop, ToggleMemory& memory,
                         const std::vector<MarkedWindow>& marked);

// True when windows hidden with their owners have this one at the top of their chain of owners:
// the cheap test, with no question to the desktop, for each window the desktop reports shown.
bool HasWindowsHiddenWith(const ToggleMemory& memory, desktop::WindowId owner);

// The desktop reports that its program showed the window: the windows hidden with it come back.
void ReturnWindowsHiddenWith(desktop::Desktop& desktop, ToggleMemory& memory,
                             desktop::WindowId shown);

// Activates the window the last press meant to, once every window it showed is on the screen (or
// closed), or forgets it after kActivationWaitLimit. Then, for kActivationHold, activates it again
// should the system activate another of those windows (not when anything else is activated: the
// user has gone elsewhere). True while it still waits or holds: the caller asks again a little
// later.
bool FinishActivation(desktop::Desktop& desktop, ToggleMemory& memory);
