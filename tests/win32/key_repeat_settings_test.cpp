// The keyboard's auto-repeat settings as the hot key's filter reads them from the system: set
// for the session only (never written to the user's profile), and put back afterwards.
#include "toolkit/key_release_watch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

namespace {

struct RepeatSettings {
    UINT delay = 0;
    UINT speed = 0;
};

bool Read(RepeatSettings& settings) {
    return SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &settings.delay, 0) &&
           SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &settings.speed, 0);
}

// For this session only: no SPIF_UPDATEINIFILE.
bool Write(const RepeatSettings& settings) {
    return SystemParametersInfoW(SPI_SETKEYBOARDDELAY, settings.delay, nullptr, 0) &&
           SystemParametersInfoW(SPI_SETKEYBOARDSPEED, settings.speed, nullptr, 0);
}

// Puts the settings found at its start back at its end.
class KeepRepeatSettings {
  public:
    KeepRepeatSettings() { read_ = Read(saved_); }
    KeepRepeatSettings(const KeepRepeatSettings&) = delete;
    KeepRepeatSettings& operator=(const KeepRepeatSettings&) = delete;
    ~KeepRepeatSettings() {
        if (read_) {
            Write(saved_);
        }
    }
    bool WasRead() const { return read_; }

  private:
    RepeatSettings saved_;
    bool read_ = false;
};

} // namespace

// Each pair has its delay and its speed far apart on their scales, so that the one read as the
// other gives another timing.
TEST(SystemKeyRepeatTiming, ReadsTheDelayAndTheSpeedTheUserSet) {
    const KeepRepeatSettings keep;
    ASSERT_TRUE(keep.WasRead()) << "the settings cannot be read";
    struct Case {
        RepeatSettings settings;
        std::uint32_t delayMs, intervalMs;
    };
    const Case cases[] = {
        {{3, 0}, 1000, 400}, // the longest delay, the slowest repeat
        {{0, 31}, 250, 33},  // the shortest delay, the fastest repeat
        {{2, 15}, 750, 63},
        {{1, 3}, 500, 194},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "delay " << c.settings.delay << ", speed " << c.settings.speed);
        ASSERT_TRUE(Write(c.settings));
        RepeatSettings set;
        ASSERT_TRUE(Read(set));
        ASSERT_EQ(set.delay, c.settings.delay) << "the system did not take the delay";
        ASSERT_EQ(set.speed, c.settings.speed) << "the system did not take the speed";
        const KeyRepeatTiming timing = toolkit::SystemKeyRepeatTiming();
        EXPECT_EQ(timing.delayMs, c.delayMs);
        EXPECT_EQ(timing.intervalMs, c.intervalMs);
    }
}
