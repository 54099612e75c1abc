#include "inventory/toggle.h"

#include <algorithm>
#include <functional>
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

// True once the window reports the state, false when it has not within kRequestSettleLimit.
bool SettlesAs(desktop::Desktop& desktop, WindowId window, bool visible) {
    const auto deadline = desktop.Now() + kRequestSettleLimit;
    while (desktop.IsVisible(window) != visible) {
        if (desktop.Now() >= deadline) {
            return false;
        }
        desktop.Pause();
    }
    return true;
}

// `reported` is what the window reports now.
Decision Decide(desktop::Desktop& desktop, RequestsInFlight& inFlight, WindowId window,
                bool reported) {
    const std::optional<bool> asked = inFlight.Asked(window);
    if (!asked || *asked == reported) {
        inFlight.Forget(window);
        return {window, reported, false};
    }
    // Still on its way, or overtaken by a change made since. A probe's answer alone proves
    // neither: Windows posts the change, and a thread handles the messages sent to it (the probe)
    // before those posted. A thread that answers goes on to the posted ones at once, so the window
    // reaches the state asked soon after, unless something overtook the request; a thread that
    // answers a second probe after that spell has been back to its queue since. A closed window
    // has nothing on its way.
    if (desktop.IsResponding(window)) {
        if (SettlesAs(desktop, window, *asked) || desktop.IsResponding(window)) {
            inFlight.Forget(window);
            return {window, desktop.IsVisible(window), false};
        }
        return {window, *asked, true};
    }
    if (desktop.WindowProcessId(window) == 0) {
        inFlight.Forget(window);
        return {window, reported, false};
    }
    return {window, *asked, true};
}

// The state decided this press for each ticked window that flips: a window is judged once per
// press, since judging one with a request on its way may probe its program.
using Judged = std::unordered_map<WindowId, bool>;

// Whether a window is visible for this press: as decided, or else judged now.
bool StateFor(desktop::Desktop& desktop, RequestsInFlight& inFlight, const Judged& judged,
              WindowId window, bool reported) {
    const auto found = judged.find(window);
    return found != judged.end() ? found->second
                                 : Decide(desktop, inFlight, window, reported).visible;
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
// window with a request on its way is in the state it was asked for: one with a show on its way
// would come back after its owner has gone, one with a hide on its way goes anyway.
// Only the visible windows are asked for their owners: most windows of a desktop are hidden.
std::vector<OwnedWindow> OwnedWindowsToHide(desktop::Desktop& desktop, RequestsInFlight& inFlight,
                                            const std::vector<TopLevelWindow>& topLevel,
                                            const std::unordered_set<WindowId>& hiding,
                                            const std::unordered_set<WindowId>& ticked,
                                            const Judged& judged) {
    std::vector<WindowId> ownedWindows;
    std::unordered_map<WindowId, WindowId> owners;
    for (const auto& [window, visible] : topLevel) {
        if (hiding.count(window) != 0 || !StateFor(desktop, inFlight, judged, window, visible)) {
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

std::vector<HiddenWithOwner>::iterator FindHidden(ToggleMemory& memory, WindowId window) {
    return std::find_if(memory.hiddenWithOwner.begin(), memory.hiddenWithOwner.end(),
                        [&](const HiddenWithOwner& h) { return h.window == window; });
}

void Remember(ToggleMemory& memory, const HiddenWithOwner& hidden) {
    const auto found = FindHidden(memory, hidden.window);
    if (found != memory.hiddenWithOwner.end()) {
        *found = hidden;
    } else {
        memory.hiddenWithOwner.push_back(hidden);
    }
}

void Forget(ToggleMemory& memory, WindowId window) {
    const auto found = FindHidden(memory, window);
    if (found != memory.hiddenWithOwner.end()) {
        memory.hiddenWithOwner.erase(found);
    }
}

// Hides the owned windows, each marked first, with its place among them, so that whichever run
// shows its owner brings it back in the order they stood. A window that refuses the mark stays
// on the screen, and so do the windows it owns: a dialog left in view is better than one that
// nothing will ever show again.
void HideOwnedWindows(desktop::Desktop& desktop, ToggleMemory& memory,
                      const std::vector<OwnedWindow>& owned) {
    std::unordered_map<WindowId, WindowId> owners;
    std::unordered_set<WindowId> refused;
    for (std::size_t place = 0; place < owned.size(); ++place) {
        const OwnedWindow& o = owned[place];
        owners.emplace(o.window, o.owner);
        const desktop::WindowMark mark(desktop::HiddenMark::withOwner,
                                       static_cast<std::uint32_t>(place));
        if (desktop.SetMark(o.window, mark)) {
            Remember(memory, {o.window, o.owner, mark.place});
        } else {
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
                Forget(memory, o.window);
            }
            continue;
        }
        // Queued behind the hide of its owner in its program, and behind a show still on its
        // way; in flight until its program has done it, so that a show of the owner meanwhile
        // queues this window's show behind it.
        desktop.SetVisibleAsync(o.window, false);
        memory.inFlight.Ask(o.window, false);
    }
}

// The hidden windows that the toggle hid with their owners, in this run or an earlier one, in the
// system's order (topmost first), each with the window being shown whose show brings it back for
// its owner. A window being shown itself is left to its own entry, and the windows it owns come
// back with it. Only the windows hidden when the press began are asked for their mark: those
// hidden, and those remembered as hidden with their owner whose programs had not got to it when
// the walk read them. The press hides none that it shows, and
// leaves the windows it has just hidden to their programs.
std::vector<HiddenWithOwner>
OwnedWindowsToShow(desktop::Desktop& desktop, ToggleMemory& memory,
                   const std::vector<TopLevelWindow>& topLevel,
                   const std::unordered_set<WindowId>& showing,
                   const std::unordered_set<WindowId>& hiddenByThisPress) {
    std::vector<HiddenWithOwner> marked;
    std::unordered_map<WindowId, WindowId> owners;
    for (const auto& [window, visible] : topLevel) {
        if (showing.count(window) != 0 || hiddenByThisPress.count(window) != 0) {
            continue;
        }
        // One the walk read on the screen counts only if this press has judged it hidden since
        // (ForgetShownAndClosed keeps only those): its program may have got to its hide after
        // the walk.
        if (visible && FindHidden(memory, window) == memory.hiddenWithOwner.end()) {
            continue;
        }
        const desktop::WindowMark mark = desktop.Mark(window);
        if (mark.kind == desktop::HiddenMark::withOwner) {
            const WindowId owner = desktop.Owner(window);
            marked.push_back({window, owner, mark.place});
            owners.emplace(window, owner);
        }
    }
    std::vector<HiddenWithOwner> toShow;
    for (const HiddenWithOwner& hidden : marked) {
        // Up the chain of windows hidden with their owners to the one being shown, if any.
        if (const WindowId owner = OwnerAmong(owners, hidden.window, showing); owner != 0) {
            toShow.push_back({hidden.window, owner, hidden.place});
        }
    }
    return toShow;
}

// The windows of `owner` among these, bottom first, so that shown one after another they stand
// in the order they stood when the toggle hid them, the topmost on top and active; windows of the
// same place keep the system's order.
std::vector<WindowId> BottomFirst(const std::vector<HiddenWithOwner>& windows, WindowId owner) {
    std::vector<WindowId> order;
    std::vector<std::uint32_t> places;
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
        if (w->owner != owner) {
            continue;
        }
        // A few windows at most: each goes after those of a higher or equal place.
        std::size_t at = order.size();
        while (at > 0 && places[at - 1] < w->place) {
            --at;
        }
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), w->window);
        places.insert(places.begin() + static_cast<std::ptrdiff_t>(at), w->place);
    }
    return order;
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

std::unordered_map<WindowId, bool> VisibilityOf(const std::vector<TopLevelWindow>& topLevel) {
    std::unordered_map<WindowId, bool> visibility;
    for (const auto& [window, visible] : topLevel) {
        visibility.emplace(window, visible);
    }
    return visibility;
}

struct Decisions {
    std::vector<Decision> toHide, toShow;
    std::unordered_set<WindowId> ticked; // every ticked window, flipped or not
    Judged judged;
};

// True when a window that the toggle asked to hide owns windows hidden with it whose hides are
// still on their way to a thread that does not answer: hiding a window can wait on the threads
// of the windows it owns (Wine's does), while its own thread still answers probes.
bool HideWaitsOnItsWindows(desktop::Desktop& desktop, ToggleMemory& memory, WindowId window) {
    for (const HiddenWithOwner& hidden : memory.hiddenWithOwner) {
        if (hidden.owner == window && memory.inFlight.Asked(hidden.window) == false &&
            !desktop.IsResponding(hidden.window)) {
            return true;
        }
    }
    return false;
}

// Each ticked window's state for this press, from the walk's reading of it.
Decisions DecideTicked(desktop::Desktop& desktop, ToggleMemory& memory, const TreeItems& items,
                       const std::unordered_map<WindowId, bool>& visibility) {
    RequestsInFlight& inFlight = memory.inFlight;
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
        const bool hideOnItsWay = inFlight.Asked(flip.window) == false;
        Decision decision = Decide(desktop, inFlight, flip.window, reported);
        if (hideOnItsWay && decision.visible &&
            HideWaitsOnItsWindows(desktop, memory, flip.window)) {
            inFlight.Ask(flip.window, false);
            decision = {flip.window, false, true};
        }
        decisions.judged.emplace(flip.window, decision.visible);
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
void HideAtOnce(desktop::Desktop& desktop, ToggleMemory& memory,
                const std::vector<Decision>& toHide, const std::vector<OwnedWindow>& ownedToHide) {
    RequestsInFlight& inFlight = memory.inFlight;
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
    HideOwnedWindows(desktop, memory, ownedToHide);
    if (!awaited.empty()) {
        const std::size_t hidden = WaitUntilHidden(desktop, awaited);
        for (std::size_t i = 0; i < hidden; ++i) {
            inFlight.Forget(awaited[i]);
        }
    }
}

// Shows the windows one by one in their order, each with the windows hidden with it; the window
// to activate once they are all on the screen is the top one of the last.
PendingActivation ShowInOrder(desktop::Desktop& desktop, ToggleMemory& memory,
                              const std::vector<Decision>& toShow,
                              const std::vector<HiddenWithOwner>& ownedToShow) {
    PendingActivation activation;
    activation.deadline = desktop.Now() + kActivationWaitLimit;
    for (const Decision& show : toShow) {
        const std::vector<WindowId> owned = BottomFirst(ownedToShow, show.window);
        // Each window is judged by the thread that serves it, which need not be its owner's. A
        // window shown on top of the others brings the windows it owns along in the z-order,
        // which its program does by asking each one's thread: so the owner is shown directly
        // only when the threads of the windows coming back with it answer too, and otherwise it
        // is queued, and they with it.
        bool direct = !show.stalled && desktop.IsResponding(show.window);
        for (std::size_t i = 0; direct && i < owned.size(); ++i) {
            direct = desktop.IsResponding(owned[i]);
        }
        const bool shown = Show(desktop, memory.inFlight, show.window, direct);
        desktop.SetMark(show.window, desktop::HiddenMark::none);
        activation.shown.push_back(show.window);
        for (WindowId window : owned) {
            Show(desktop, memory.inFlight, window, shown);
            desktop.SetMark(window, desktop::HiddenMark::none);
            Forget(memory, window);
            activation.shown.push_back(window);
        }
        activation.window = owned.empty() ? show.window : owned.back();
    }
    return activation;
}

// The window at the top of the chain of owners from a window hidden with its owner, through the
// windows hidden with theirs; 0 for a chain that runs in a loop.
WindowId TopOwner(const std::unordered_map<WindowId, WindowId>& owners, WindowId window) {
    WindowId top = owners.at(window);
    for (int step = 0; step < kMaxOwnerChain; ++step) {
        const auto next = owners.find(top);
        if (next == owners.end()) {
            return top;
        }
        top = next->second;
    }
    return 0;
}

// The windows hidden with their owners, in the order of the memory (topmost first), each with the
// window at the top of its chain of owners for its owner; none in a chain that runs in a loop.
std::vector<HiddenWithOwner> WithTopOwners(const ToggleMemory& memory) {
    std::unordered_map<WindowId, WindowId> owners;
    for (const HiddenWithOwner& hidden : memory.hiddenWithOwner) {
        owners.emplace(hidden.window, hidden.owner);
    }
    std::vector<HiddenWithOwner> withTops;
    for (const HiddenWithOwner& hidden : memory.hiddenWithOwner) {
        if (const WindowId top = TopOwner(owners, hidden.window); top != 0) {
            withTops.push_back({hidden.window, top, hidden.place});
        }
    }
    return withTops;
}

// Brings back, above their owner and in the order they stood, the windows hidden with an owner
// that `onScreen` finds on the screen again (asked once for each owner), and forgets them. One
// that its program has shown meanwhile only loses its mark, and so does the owner (the toggle
// did not show it). Each is shown directly when its thread answers a probe, else queued: never
// waited on.
void ReturnToShownOwners(desktop::Desktop& desktop, ToggleMemory& memory,
                         const std::function<bool(WindowId)>& onScreen) {
    const std::vector<HiddenWithOwner> withTops = WithTopOwners(memory);
    std::unordered_set<WindowId> asked;
    for (const HiddenWithOwner& first : withTops) {
        const WindowId top = first.owner;
        if (!asked.insert(top).second || !onScreen(top)) {
            continue;
        }
        desktop.SetMark(top, desktop::HiddenMark::none);
        for (WindowId window : BottomFirst(withTops, top)) {
            if (!Decide(desktop, memory.inFlight, window, desktop.IsVisible(window)).visible) {
                Show(desktop, memory.inFlight, window, desktop.IsResponding(window));
            }
            desktop.SetMark(window, desktop::HiddenMark::none);
            Forget(memory, window);
        }
    }
}

// The mark is the record that the toggle asked to hide the window, in this run or an earlier
// one: a marked window found on the screen with no request on record is judged as a hide still on
// its way is. So a new run keeps the mark of a window whose busy program has not got to the hide
// yet, and the presses that follow take the window as hidden until the program answers.
Decision DecideMarked(desktop::Desktop& desktop, RequestsInFlight& inFlight, WindowId window,
                      bool reported, desktop::HiddenMark mark) {
    if (reported && mark != desktop::HiddenMark::none && !inFlight.Asked(window)) {
        inFlight.Ask(window, false);
    }
    return Decide(desktop, inFlight, window, reported);
}

// Whether a window is on the screen for this press: as the walk read it (asked, when the walk did
// not meet it), or as the toggle asked it to be while that request is on its way. Its mark is
// read only when it reports visible with no request on record.
bool OnScreen(desktop::Desktop& desktop, RequestsInFlight& inFlight,
              const std::unordered_map<WindowId, bool>& visibility, WindowId window) {
    const auto found = visibility.find(window);
    const bool reported = found != visibility.end() ? found->second : desktop.IsVisible(window);
    const desktop::HiddenMark mark =
        reported && !inFlight.Asked(window) ? desktop.Mark(window).kind : desktop::HiddenMark::none;
    return DecideMarked(desktop, inFlight, window, reported, mark).visible;
}

// The windows remembered as hidden with their owners that are gone, or that their program has
// shown since (they lose their mark), are forgotten.
void ForgetShownAndClosed(desktop::Desktop& desktop, ToggleMemory& memory,
                          const std::unordered_map<WindowId, bool>& visibility) {
    std::vector<WindowId> settled;
    for (const HiddenWithOwner& hidden : memory.hiddenWithOwner) {
        const auto found = visibility.find(hidden.window);
        if (found == visibility.end()) {
            settled.push_back(hidden.window);
        } else if (Decide(desktop, memory.inFlight, hidden.window, found->second).visible) {
            desktop.SetMark(hidden.window, desktop::HiddenMark::none);
            settled.push_back(hidden.window);
        }
    }
    for (WindowId window : settled) {
        Forget(memory, window);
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
    const std::unordered_map<WindowId, bool> visibility = VisibilityOf(topLevel);
    ForgetShownAndClosed(desktop, memory, visibility);
    const Decisions decisions = DecideTicked(desktop, memory, items, visibility);
    const std::unordered_set<WindowId> hiding = WindowsOf(decisions.toHide);
    std::unordered_set<WindowId> hiddenByThisPress = hiding;
    if (!decisions.toHide.empty()) {
        const std::vector<OwnedWindow> ownedToHide = OwnedWindowsToHide(
            desktop, inFlight, topLevel, hiding, decisions.ticked, decisions.judged);
        for (const OwnedWindow& owned : ownedToHide) {
            hiddenByThisPress.insert(owned.window);
        }
        HideAtOnce(desktop, memory, decisions.toHide, ownedToHide);
    }
    // Those that the press hides again stay hidden with them.
    ReturnToShownOwners(desktop, memory, [&](WindowId owner) {
        return hiding.count(owner) == 0 && OnScreen(desktop, inFlight, visibility, owner);
    });
    // A press that shows nothing activates nothing, also for an earlier one still waiting.
    memory.activation.reset();
    if (!decisions.toShow.empty()) {
        memory.activation =
            ShowInOrder(desktop, memory, decisions.toShow,
                        OwnedWindowsToShow(desktop, memory, topLevel, WindowsOf(decisions.toShow),
                                           hiddenByThisPress));
        FinishActivation(desktop, memory);
    }
    desktop.WatchShownWindows(!memory.hiddenWithOwner.empty());
}

bool FinishActivation(desktop::Desktop& desktop, ToggleMemory& memory) {
    if (!memory.activation) {
        return false;
    }
    PendingActivation& pending = *memory.activation;
    const bool inTime = desktop.Now() < pending.deadline;
    if (pending.activated) {
        const WindowId active = desktop.ActiveWindow();
        if (active != pending.window &&
            std::find(pending.shown.begin(), pending.shown.end(), active) != pending.shown.end()) {
            desktop.Activate(pending.window);
        }
    } else if (std::all_of(pending.shown.begin(), pending.shown.end(), [&](WindowId window) {
                   return desktop.IsVisible(window) || desktop.WindowProcessId(window) == 0;
               })) {
        if (desktop.Activate(pending.window)) {
            pending.activated = true;
            pending.deadline = desktop.Now() + kActivationHold;
            return true;
        }
        memory.activation.reset();
        return false;
    }
    if (inTime) {
        return true;
    }
    memory.activation.reset();
    return false;
}

void SettleMarkedWindows(desktop::Desktop& desktop, ToggleMemory& memory,
                         const std::vector<MarkedWindow>& marked) {
    RequestsInFlight& inFlight = memory.inFlight;
    std::unordered_map<WindowId, bool> visibility;
    for (const MarkedWindow& m : marked) {
        visibility.emplace(m.window, m.visible);
    }
    memory.hiddenWithOwner.clear();
    for (const MarkedWindow& m : marked) {
        if (DecideMarked(desktop, inFlight, m.window, m.visible, m.mark.kind).visible) {
            desktop.SetMark(m.window, desktop::HiddenMark::none);
        } else if (m.mark.kind == desktop::HiddenMark::withOwner) {
            memory.hiddenWithOwner.push_back({m.window, m.owner, m.mark.place});
        }
    }
    ReturnToShownOwners(desktop, memory, [&](WindowId owner) {
        return OnScreen(desktop, inFlight, visibility, owner);
    });
    desktop.WatchShownWindows(!memory.hiddenWithOwner.empty());
}

bool HasWindowsHiddenWith(const ToggleMemory& memory, WindowId owner) {
    const auto& hidden = memory.hiddenWithOwner;
    // An owner hidden with its own owner comes back with that one, not on its own.
    return std::any_of(hidden.begin(), hidden.end(),
                       [&](const HiddenWithOwner& h) { return h.owner == owner; }) &&
           std::none_of(hidden.begin(), hidden.end(),
                        [&](const HiddenWithOwner& h) { return h.window == owner; });
}

void ReturnWindowsHiddenWith(desktop::Desktop& desktop, ToggleMemory& memory, WindowId shown) {
    // Most windows shown are none of these: they cost no question to the desktop.
    if (!HasWindowsHiddenWith(memory, shown)) {
        return;
    }
    ReturnToShownOwners(desktop, memory, [&](WindowId owner) {
        return owner == shown && OnScreen(desktop, memory.inFlight, {}, owner);
    });
    desktop.WatchShownWindows(!memory.hiddenWithOwner.empty());
}
