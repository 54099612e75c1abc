#include "inventory/hot_key_repeat.h"

#include <algorithm>

KeyRepeatTiming KeyRepeatTimingOf(unsigned delaySetting, unsigned speedSetting) {
    const std::uint32_t delay = std::min(delaySetting, 3u);
    const std::uint32_t speed = std::min(speedSetting, 31u);
    // 2.5 repeats a second at 0 up to 30 at 31, on a straight line: 1000 / (2.5 + 27.5 * s / 31)
    // ms, rounded to the nearest.
    const std::uint32_t perSecondTimes62 = 155 + 55 * speed;
    return {(delay + 1) * 250, (62000 + perSecondTimes62 / 2) / perSecondTimes62};
}

bool HotKeyRepeatFilter::IsNewPress(std::uint32_t messageTime, bool releasedSince,
                                    const KeyRepeatTiming& timing) {
    bool newPress = releasedSince || !previous_;
    if (!newPress) {
        // Unsigned: right across the clock's wrap after 49.7 days.
        const std::uint32_t since = messageTime - *previous_;
        const std::uint32_t repeatsWithin =
            (previousWasRepeat_ ? timing.intervalMs : timing.delayMs) + kKeyRepeatSlackMs;
        newPress = since > repeatsWithin;
    }
    previous_ = messageTime;
    previousWasRepeat_ = !newPress;
    return newPress;
}
