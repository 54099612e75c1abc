#include "inventory/hot_key_repeat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One hot key message: its time, and whether the key was heard going up since the last press
// that toggled (the key watch's answer when the message is handled).
struct HotKey {
    std::uint32_t at;
    bool released;
};

// A press and then the repeats of the key held down: the first after the delay, the rest at
// the interval, each lateMs later than the timing says.
std::vector<HotKey> Held(std::uint32_t at, bool released, const KeyRepeatTiming& timing,
                         int repeats, std::uint32_t lateMs = 0) {
    std::vector<HotKey> messages{{at, released}};
    std::uint32_t next = at + timing.delayMs;
    for (int i = 0; i < repeats; ++i) {
        messages.push_back({next + lateMs, false});
        next += lateMs + timing.intervalMs;
    }
    return messages;
}

std::vector<HotKey> Then(std::vector<HotKey> first, const std::vector<HotKey>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

int Toggles(const std::vector<HotKey>& messages, const KeyRepeatTiming& timing) {
    HotKeyRepeatFilter filter;
    int toggles = 0;
    for (const HotKey& message : messages) {
        toggles += filter.IsNewPress(message.at, message.released, timing) ? 1 : 0;
    }
    return toggles;
}

} // namespace

TEST(KeyRepeatTimingOf, FollowsTheSettingsScales) {
    struct Case {
        unsigned delay, speed;
        std::uint32_t delayMs, intervalMs;
    };
    const Case cases[] = {
        {0, 0, 250, 400},  // 2.5 repeats a second
        {1, 31, 500, 33},  // 30 a second: the default on Windows and in Wine
        {2, 15, 750, 63},  // about 15.8 a second
        {3, 31, 1000, 33}, //
        {7, 99, 1000, 33}, // past the ends
    };
    for (const Case& c : cases) {
        const KeyRepeatTiming timing = KeyRepeatTimingOf(c.delay, c.speed);
        EXPECT_EQ(timing.delayMs, c.delayMs) << c.delay;
        EXPECT_EQ(timing.intervalMs, c.intervalMs) << c.speed;
    }
}

TEST(HotKeyRepeatFilter, TogglesOncePerPressWhetherOrNotTheReleaseWasHeard) {
    struct Case {
        std::string name;
        unsigned delay, speed;
        std::vector<HotKey> messages;
        int toggles;
    };
    std::vector<Case> cases;
    for (unsigned delay : {0u, 1u, 2u}) {
        for (unsigned speed : {0u, 31u}) {
            const KeyRepeatTiming timing = KeyRepeatTimingOf(delay, speed);
            const std::string settings =
                " (delay " + std::to_string(delay) + ", speed " + std::to_string(speed) + ")";
            cases.push_back({"release never heard, a new press 1 s later" + settings,
                             delay,
                             speed,
                             {{5000, true}, {6000, false}},
                             2});
            // The last repeat of the first press is the previous message.
            const std::vector<HotKey> held = Held(5000, true, timing, 8);
            cases.push_back(
                {"held, release never heard, a new press 1 s after its last repeat" + settings,
                 delay, speed, Then(held, {{held.back().at + 1000, false}}), 2});
        }
    }
    for (unsigned delay : {0u, 1u, 2u, 3u}) {
        for (unsigned speed : {0u, 15u, 31u}) {
            const KeyRepeatTiming timing = KeyRepeatTimingOf(delay, speed);
            const std::string settings =
                " (delay " + std::to_string(delay) + ", speed " + std::to_string(speed) + ")";
            cases.push_back({"held, repeats at the keyboard's timing" + settings, delay, speed,
                             Held(5000, true, timing, 30), 1});
            // A busy system, or a keyboard slower than its setting.
            cases.push_back({"held, each repeat 150 ms late" + settings, delay, speed,
                             Held(5000, true, timing, 30, 150), 1});
            // The hook heard nothing of either press: the second comes after the keyboard
            // would have repeated the first.
            cases.push_back(
                {"held twice, release never heard, 1.5 s apart" + settings, delay, speed,
                 Then(Held(5000, true, timing, 10),
                      Held(Held(5000, true, timing, 10).back().at + 1500, false, timing, 10)),
                 2});
        }
    }
    const KeyRepeatTiming usual = KeyRepeatTimingOf(1, 31);
    cases.push_back({"two quick presses, releases heard", 1, 31, {{5000, true}, {5030, true}}, 2});
    cases.push_back(
        {"two presses at the same moment, releases heard", 1, 31, {{5000, true}, {5000, true}}, 2});
    cases.push_back({"held, released, held again", 1, 31,
                     Then(Held(5000, true, usual, 6), Held(6000, true, usual, 6)), 2});
    // GetMessageTime wraps after 49.7 days.
    cases.push_back({"held across the clock's wrap", 1, 31, Held(0xFFFFFF00u, true, usual, 30), 1});
    cases.push_back({"release never heard, a new press 1 s later across the clock's wrap",
                     1,
                     31,
                     {{0xFFFFFE00u, true}, {0xFFFFFE00u + 1000u, false}},
                     2});
    for (const Case& c : cases) {
        EXPECT_EQ(Toggles(c.messages, KeyRepeatTimingOf(c.delay, c.speed)), c.toggles) << c.name;
    }
}

TEST(HotKeyRepeatFilter, ARepeatTooLateForTheKeyboardIsTakenForAPress) {
    // The slack is what a late repeat may use up; past it the filter must assume a new press.
    const KeyRepeatTiming timing = KeyRepeatTimingOf(1, 31);
    HotKeyRepeatFilter filter;
    EXPECT_TRUE(filter.IsNewPress(0, true, timing));
    EXPECT_FALSE(filter.IsNewPress(timing.delayMs + kKeyRepeatSlackMs, false, timing));
    EXPECT_FALSE(filter.IsNewPress(
        timing.delayMs + kKeyRepeatSlackMs + timing.intervalMs + kKeyRepeatSlackMs, false, timing));
    EXPECT_TRUE(filter.IsNewPress(timing.delayMs + kKeyRepeatSlackMs + timing.intervalMs +
                                      kKeyRepeatSlackMs + timing.intervalMs + kKeyRepeatSlackMs + 1,
                                  false, timing));
}

// GetMessageTime wraps after 49.7 days. Around the wrap a press and the message after it may
// lie on either side of it, and the end of the repeat timing may fall on the other side from the
// message: the time between them decides, whichever of the values has wrapped.
TEST(HotKeyRepeatFilter, TellsARepeatFromAPressWhereOnlyOneSideWraps) {
    const KeyRepeatTiming timing = KeyRepeatTimingOf(1, 31); // a repeat within 700 ms of a press
    const std::uint32_t last = 0xFFFFFFFFu;                  // the clock's last millisecond
    struct Case {
        const char* name;
        std::uint32_t press, next;
        bool newPress;
    };
    const Case cases[] = {
        {"a repeat before the wrap, the repeat timing ending after it", last - 600, last - 100,
         false},
        {"a repeat at the last millisecond, the press 500 ms before", last - 500, last, false},
        {"a repeat just after the wrap, the press at the last millisecond", last, 499, false},
        {"a repeat after the wrap, the press before it", last - 300, 300, false},
        {"a press after the wrap, 4 s after one whose repeat timing ends before it", last - 4000,
         0x10, true},
        {"a press after the wrap, just past a repeat timing that ends after it too", last - 100,
         601, true},
        {"a press before the wrap, 1 s after the previous", last - 1500, last - 500, true},
    };
    for (const Case& c : cases) {
        HotKeyRepeatFilter filter;
        ASSERT_TRUE(filter.IsNewPress(c.press, true, timing)) << c.name;
        EXPECT_EQ(filter.IsNewPress(c.next, false, timing), c.newPress) << c.name;
    }
    // The same after a repeat, whose own timing (the interval) decides.
    const std::uint32_t repeatWithin = timing.intervalMs + kKeyRepeatSlackMs;
    struct AfterRepeat {
        const char* name;
        std::uint32_t repeat, next;
        bool newPress;
    };
    const AfterRepeat afterRepeat[] = {
        {"a repeat before the wrap, the interval ending after it", last - 50, last, false},
        {"a repeat after the wrap, the one before it before", last - 20, 10, false},
        {"a press after the wrap, past the interval of a repeat before it", last - 20,
         repeatWithin - 20, true},
        {"a press after the wrap, 2 s after a repeat before it", last - 1000, 1000, true},
    };
    for (const AfterRepeat& c : afterRepeat) {
        HotKeyRepeatFilter filter;
        ASSERT_TRUE(filter.IsNewPress(c.repeat - timing.delayMs, true, timing)) << c.name;
        ASSERT_FALSE(filter.IsNewPress(c.repeat, false, timing)) << c.name;
        EXPECT_EQ(filter.IsNewPress(c.next, false, timing), c.newPress) << c.name;
    }
}
