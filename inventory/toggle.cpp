#include "inventory/toggle.h"

bool IsToggleHotKey(std::uintptr_t lParam) {
    const std::uint32_t modifiers = lParam & 0xFFFF;
    const std::uint32_t virtualKey = (lParam >> 16) & 0xFFFF;
    return virtualKey == kHotKeyVirtualKey && modifiers == kHotKeyModifiers;
}

void ToggleTickedWindows(desktop::Desktop& desktop, const TreeItems& items) {
    const std::size_t count = items.Count();
    for (std::size_t i = 0; i < count; ++i) {
        const TreeItem item = items.Item(i);
        if (item.state != TRzCheckState::csChecked) {
            continue;
        }
        const bool show = !desktop.IsVisible(item.data);
        if (desktop.IsResponding(item.data)) {
            desktop.SetVisible(item.data, show);
        } else {
            desktop.SetVisibleAsync(item.data, show);
        }
    }
}
