#include "inventory/toggle.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using desktop::WindowId;

struct Flip {
    WindowId window = 0;
    std::size_t lastEntry = 0; // position of the window's last ticked entry in the list
    std::size_t entries = 0;   // its ticked entries
};

// The ticked windows, each once, in the order of their last ticked entries.
std::vector<Flip> TickedWindows(const TreeItems& items) {
    std::vector<Flip> flips;
    std::unordered_map<WindowId, std::size_t> positions;
    const std::size_t count = items.Count();
    for (std::size_t i = 0; i < count; ++i) {
        const TreeItem item = items.Item(i);
        if (item.state != TRzCheckState::csChecked) {
            continue;
        }
        const auto [position, added] = positions.emplace(item.data, flips.size());
        if (added) {
            flips.push_back({item.data, i, 0});
        }
        Flip& flip = flips[position->second];
        flip.lastEntry = i;
        ++flip.entries;
    }
    std::stable_sort(flips.begin(), flips.end(),
                     [](const Flip& a, const Flip& b) { return a.lastEntry < b.lastEntry; });
    return flips;
}

// The state a window is in for this press, with its request in flight if any.
struct Decision {
    WindowId window = 0;
    bool visible = false;
    // Its program has not answered since it was last asked: a new request must queue behind.
    bool stalled = false;
};

// `reported` is what the window reports now.
Decision Decide(desktop::Desktop& desktop, RequestsInFlight& inFlight, WindowId window,
                bool reported) {
    const std::optional<bool> asked = inFlight.Asked(window);
    if (!asked || *asked == reported) {
        inFlight.Forget(window);
        return {window, reported, false};
    }
    // Still on its way, or overtaken by a change made since. A program that answers the probe
    // has done what it was asked before it (one thread's requests reach it in order), so the
    // window's report, read again, is true. A closed window has nothing on its way.
    if (desktop.IsResponding(window)) {
        inFlight.Forget(window);
        return {window, desktop.IsVisible(window), false};
    }
    if (desktop.WindowProcessId(window) == 0) {
        inFlight.Forget(window);
        return {window, reported, false};
    }
    return {window, *asked, true};
}

// Returns when every window reports hidden or the limit has passed, whichever comes first: the
// number of windows, from the first, that reported hidden. The windows are checked in turn, and
// only up to the first still visible: each check is a call to the window system, which the
// programs hiding their windows are busy with meanwhile.
std::size_t WaitUntilHidden(desktop::Desktop& desktop, const std::vector<WindowId>& windows) {
    const auto deadline = desktop.Now() + kHideWaitLimit;
    std::size_t hidden = 0;
    for (;;) {
        while (hidden < windows.size() && !desktop.IsVisible(windows[hidden])) {
            ++hidden;
        }
        if (hidden == windows.size() || desktop.Now() >= deadline) {
            return hidden;
        }
        desktop.Pause();
    }
}

struct TopLevelWindow {
    WindowId window = 0;
    bool visible = false;
};

// Every top-level window, in the system's order (topmost first), with its visibility: the one
// walk of the desktop that a press makes. Visibility is the only question asked of each, and
// every further question asked of few.
std::vector<TopLevelWindow> TopLevelWindows(desktop::Desktop& desktop) {
    std::vector<TopLevelWindow> windows;
    desktop.EnumWindows([&](WindowId window) {
        windows.push_back({window, desktop.HasVisibleStyle(window)});
        return true;
    });
    return windows;
}

// An owner chain longer than this is taken for a loop (a damaged window tree), not followed.
constexpr int kMaxOwnerChain = 16;

// The first of `targets` up the chain of owners from the window, through the windows in
// `owners` (each mapped to its direct owner, the window among them); 0 when the chain leaves
// them first.
WindowId OwnerAmong(const std::unordered_map<WindowId, WindowId>& owners, WindowId window,
                    const std::unordered_set<WindowId>& targets) {
    WindowId owner = owners.at(window);
    for (int step = 0; step < kMaxOwnerChain; ++step) {
        if (targets.count(owner) != 0) {
            return owner;
        }
        const auto next = owners.find(owner);
        if (next == owners.end()) {
            return 0;
        }
        owner = next->second;
    }
    return targets.count(owner) != 0 ? owner : 0;
}

struct OwnedWindow {
    WindowId window = 0;
    WindowId owner = 0; // its direct owner
};

// The visible windows owned, directly or through one another, by a window being hidden, in the
// system's order (topmost first). Windows ticked themselves are left to their own entries. A
// window with a show on its way counts as visible: it would come back after its owner has gone.
// Only the visible windows are asked for their owners: most windows of a desktop are hidden.
std::vector<OwnedWindow> OwnedWindowsToHide(desktop::Desktop& desktop, RequestsInFlight& inFlight,
                                            const std::vector<TopLevelWindow>& topLevel,
                                            const std::unordered_set<WindowId>& hiding,
                                            const std::unordered_set<WindowId>& ticked) {
    std::vector<WindowId> ownedWindows;
    std::unordered_map<WindowId, WindowId> owners;
    for (const auto& [window, visible] : topLevel) {
        if (hiding.count(window) != 0) {
            continue;
        }
        if (inFlight.Asked(window) == true) {
            // Shown, or its thread has done what it was asked and the window was hidden since.
            if (visible || desktop.IsResponding(window)) {
                inFlight.Forget(window);
                if (!visible) {
                    continue;
                }
            }
        } else if (!visible) {
            continue;
        }
        const WindowId owner = desktop.Owner(window);
        if (owner != 0) {
            ownedWindows.push_back(window);
            owners.emplace(window, owner);
        }
    }
    std::vector<OwnedWindow> toHide;
    for (WindowId window : ownedWindows) {
        if (ticked.count(window) != 0) {
            continue;
        }
        // Up the chain of visible owned windows to one being hidden, if any.
        if (OwnerAmong(owners, window, hiding) != 0) {
            toHide.push_back({window, owners.at(window)});
        }
    }
    return toHide;
}

// Hides the owned windows, each marked first so that whichever run shows its owner brings it
// back. A window that refuses the mark stays on the screen, and so do the windows it owns: a
// dialog left in view is better than one that nothing will ever show again.
void HideOwnedWindows(desktop::Desktop& desktop, RequestsInFlight& inFlight,
                      const std::vector<OwnedWindow>& owned) {
    std::unordered_map<WindowId, WindowId> owners;
    std::unordered_set<WindowId> refused;
    for (const OwnedWindow& o : owned) {
        owners.emplace(o.window, o.owner);
        if (!desktop.SetMark(o.window, desktop::HiddenMark::withOwner)) {
            refused.insert(o.window);
        }
    }
    for (const OwnedWindow& o : owned) {
        bool left = refused.count(o.window) != 0;
        auto up = owners.find(o.owner);
        for (int step = 0; !left && step < kMaxOwnerChain && up != owners.end(); ++step) {
            left = refused.count(up->first) != 0;
            up = owners.find(up->second);
        }
        if (left) {
            if (refused.count(o.window) == 0) {
                desktop.SetMark(o.window, desktop::HiddenMark::none);
            }
            continue;
        }
        // Queued behind the hide of its owner in its program, and behind a show still on its way.
        desktop.SetVisibleAsync(o.window, false);
        inFlight.Forget(o.window);
    }
}

// The hidden windows that the toggle hid with their owners, in this run or an earlier one, by
// the window being shown whose show brings them back, each list in the system's order (topmost
// first). A window being shown itself is left to its own entry, and the windows it owns come
// back with it. Only the windows hidden when the press began are asked for their mark: the
// press hides none that it shows.
std::unordered_map<WindowId, std::vector<WindowId>>
OwnedWindowsToShow(desktop::Desktop& desktop, const std::vector<TopLevelWindow>& topLevel,
                   const std::unordered_set<WindowId>& showing) {
    std::vector<WindowId> marked;
    std::unordered_map<WindowId, WindowId> owners;
    for (const auto& [window, visible] : topLevel) {
        if (!visible && desktop.Mark(window) == desktop::HiddenMark::withOwner) {
            marked.push_back(window);
            owners.emplace(window, desktop.Owner(window));
        }
    }
    std::unordered_map<WindowId, std::vector<WindowId>> toShow;
    for (WindowId window : marked) {
        if (showing.count(window) != 0) {
            continue;
        }
        // Up the chain of windows hidden with their owners to the one being shown, if any.
        if (const WindowId owner = OwnerAmong(owners, window, showing); owner != 0) {
            toShow[owner].push_back(window);
        }
    }
    return toShow;
}

// Shows the window: directly where its thread has just answered a probe, so that windows shown
// one after another stand in that order; the wait is bounded all the same, since the thread can
// stop answering meanwhile. Otherwise the show is queued. Either way, a show not done yet is in
// flight. True when the window has been shown.
bool Show(desktop::Desktop& desktop, RequestsInFlight& inFlight, WindowId window, bool direct) {
    if (direct && desktop.SetVisible(window, true)) {
        return true;
    }
    if (!direct) {
        desktop.SetVisibleAsync(window, true);
    }
    inFlight.Ask(window, true);
    return false;
}

struct Decisions {
    std::vector<Decision> toHide, toShow;
    std::unordered_set<WindowId> ticked; // every ticked window, flipped or not
};

// Each ticked window's state for this press, from the walk's reading of it.
Decisions DecideTicked(desktop::Desktop& desktop, RequestsInFlight& inFlight,
                       const TreeItems& items, const std::vector<TopLevelWindow>& topLevel) {
    std::unordered_map<WindowId, bool> visibility;
    for (const auto& [window, visible] : topLevel) {
        visibility.emplace(window, visible);
    }
    Decisions decisions;
    for (const Flip& flip : TickedWindows(items)) {
        decisions.ticked.insert(flip.window);
        if (flip.entries % 2 == 0) {
            continue; // flipped back by its own next entry
        }
        // A window that the walk did not meet (closed, or put inside another) is asked itself.
        const auto found = visibility.find(flip.window);
        const bool reported =
            found != visibility.end() ? found->second : desktop.IsVisible(flip.window);
        const Decision decision = Decide(desktop, inFlight, flip.window, reported);
        (decision.visible ? decisions.toHide : decisions.toShow).push_back(decision);
    }
    return decisions;
}

std::unordered_set<WindowId> WindowsOf(const std::vector<Decision>& decisions) {
    std::unordered_set<WindowId> windows;
    for (const Decision& decision : decisions) {
        windows.insert(decision.window);
    }
    return windows;
}

// Hides the windows and the windows they own, all at once, then waits until they report hidden
// or the limit has passed.
void HideAtOnce(desktop::Desktop& desktop, RequestsInFlight& inFlight,
                const std::vector<Decision>& toHide, const std::vector<OwnedWindow>& ownedToHide) {
    // Marked before the hides are asked for, while the window system is idle (three times
    // quicker than once programs are hiding windows); a later run finds the windows it hid by
    // the mark. A window that refuses it is hidden all the same.
    for (const Decision& hide : toHide) {
        desktop.SetMark(hide.window, desktop::HiddenMark::ticked);
    }
    // An asynchronous request never blocks, so a busy program cannot hold up the others. Each
    // stays in flight until its window reports hidden. A stalled window is not waited for: it
    // reports hidden already, with the show it was asked for still on its way before the hide.
    std::vector<WindowId> awaited;
    for (const Decision& hide : toHide) {
        desktop.SetVisibleAsync(hide.window, false);
        inFlight.Ask(hide.window, false);
        if (!hide.stalled) {
            awaited.push_back(hide.window);
        }
    }
    // The windows they own follow, queued behind them in their programs.
    HideOwnedWindows(desktop, inFlight, ownedToHide);
    if (!awaited.empty()) {
        const std::size_t hidden = WaitUntilHidden(desktop, awaited);
        for (std::size_t i = 0; i < hidden; ++i) {
            inFlight.Forget(awaited[i]);
        }
    }
}

// Shows the windows one by one in their order, each with the windows hidden with it.
void ShowInOrder(desktop::Desktop& desktop, RequestsInFlight& inFlight,
                 const std::vector<Decision>& toShow,
                 const std::unordered_map<WindowId, std::vector<WindowId>>& ownedToShow) {
    for (const Decision& show : toShow) {
        // Bottom first, so that they come back in the order they stood, above their owner.
        std::vector<WindowId> owned;
        if (const auto found = ownedToShow.find(show.window); found != ownedToShow.end()) {
            owned.assign(found->second.rbegin(), found->second.rend());
        }
        // Each window is judged by the thread that serves it, which need not be its owner's. A
        // window shown on top of the others brings the windows it owns along in the z-order,
        // which its program does by asking each one's thread: so the owner is shown directly
        // only when the threads of the windows coming back with it answer too, and otherwise it
        // is queued, and they with it.
        bool direct = !show.stalled && desktop.IsResponding(show.window);
        for (std::size_t i = 0; direct && i < owned.size(); ++i) {
            direct = desktop.IsResponding(owned[i]);
        }
        const bool shown = Show(desktop, inFlight, show.window, direct);
        desktop.SetMark(show.window, desktop::HiddenMark::none);
        for (WindowId window : owned) {
            Show(desktop, inFlight, window, shown);
            desktop.SetMark(window, desktop::HiddenMark::none);
        }
    }
}

} // namespace

bool IsToggleHotKey(std::uintptr_t lParam) {
    const std::uint32_t modifiers = lParam & 0xFFFF;
    const std::uint32_t virtualKey = (lParam >> 16) & 0xFFFF;
    return virtualKey == kHotKeyVirtualKey && modifiers == kHotKeyModifiers;
}

std::optional<bool> RequestsInFlight::Asked(WindowId window) const {
    const auto found = asked_.find(window);
    return found == asked_.end() ? std::nullopt : std::optional<bool>(found->second);
}

void ToggleTickedWindows(desktop::Desktop& desktop, const TreeItems& items, ToggleMemory& memory) {
    RequestsInFlight& inFlight = memory.inFlight;
    // Read before any request: while programs hide windows, every question to the window system
    // waits behind their work (several times as long), and makes them wait.
    const std::vector<TopLevelWindow> topLevel = TopLevelWindows(desktop);
    const Decisions decisions = DecideTicked(desktop, inFlight, items, topLevel);
    if (!decisions.toHide.empty()) {
        HideAtOnce(desktop, inFlight, decisions.toHide,
                   OwnedWindowsToHide(desktop, inFlight, topLevel, WindowsOf(decisions.toHide),
                                      decisions.ticked));
    }
    if (!decisions.toShow.empty()) {
        ShowInOrder(desktop, inFlight, decisions.toShow,
                    OwnedWindowsToShow(desktop, topLevel, WindowsOf(decisions.toShow)));
    }
}
