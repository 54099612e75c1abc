#include "inventory/toggle.h"

#include <algorithm>
#include <unordered_map>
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

// Returns when every window reports hidden or the limit has passed, whichever comes first. The
// windows are checked in turn, and only up to the first still visible: each check is a call to
// the window system, which the programs hiding their windows are busy with meanwhile.
void WaitUntilHidden(desktop::Desktop& desktop, const std::vector<WindowId>& windows) {
    const auto deadline = desktop.Now() + kHideWaitLimit;
    std::size_t hidden = 0;
    for (;;) {
        while (hidden < windows.size() && !desktop.IsVisible(windows[hidden])) {
            ++hidden;
        }
        if (hidden == windows.size() || desktop.Now() >= deadline) {
            return;
        }
        desktop.Pause();
    }
}

} // namespace

bool IsToggleHotKey(std::uintptr_t lParam) {
    const std::uint32_t modifiers = lParam & 0xFFFF;
    const std::uint32_t virtualKey = (lParam >> 16) & 0xFFFF;
    return virtualKey == kHotKeyVirtualKey && modifiers == kHotKeyModifiers;
}

void ToggleTickedWindows(desktop::Desktop& desktop, const TreeItems& items) {
    std::vector<WindowId> toHide, toShow;
    for (const Flip& flip : TickedWindows(items)) {
        if (flip.entries % 2 == 0) {
            continue; // flipped back by its own next entry
        }
        (desktop.IsVisible(flip.window) ? toHide : toShow).push_back(flip.window);
    }

    // An asynchronous request never blocks, so a busy program cannot hold up the others.
    for (WindowId window : toHide) {
        desktop.SetVisibleAsync(window, false);
    }
    if (!toHide.empty()) {
        WaitUntilHidden(desktop, toHide);
    }

    for (WindowId window : toShow) {
        if (desktop.IsResponding(window)) {
            desktop.SetVisible(window, true);
        } else {
            desktop.SetVisibleAsync(window, true);
        }
    }
}
