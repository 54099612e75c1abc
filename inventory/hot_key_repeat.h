// A new press of the hot key told from the keyboard's auto-repeat of a held one. Windows 7 and
// later send no repeats for a hot key registered with MOD_NOREPEAT; Wine ignores the flag.
#pragma once

#include <cstdint>
#include <optional>

// The keyboard's auto-repeat, in milliseconds.
struct KeyRepeatTiming {
    std::uint32_t delayMs;    // from the key going down to the first repeat
    std::uint32_t intervalMs; // between later repeats
};

// From the settings SPI_GETKEYBOARDDELAY (0..3: about 250..1000 ms) and SPI_GETKEYBOARDSPEED
// (0..31: about 2.5..30 repeats a second) report; a value past either end counts as that end.
KeyRepeatTiming KeyRepeatTimingOf(unsigned delaySetting, unsigned speedSetting);

// How much later than the settings say a repeat may still come. Keyboards differ from the
// nominal rate by up to 20 %, and a loaded system posts repeats late; kept short enough that a
// second press a second after the first is a press at every delay setting but the longest.
constexpr std::uint32_t kKeyRepeatSlackMs = 200;

class HotKeyRepeatFilter {
  public:
    // True when a hot key message is a new press, false when it is a repeat of the held key.
    // messageTime is the message's time in ms of a clock that wraps (GetMessageTime);
    // releasedSince says whether the key was seen going up since the last new press. A release
    // can go unheard (see toolkit/key_release_watch.h), so a hot key that comes later after the
    // previous one than the keyboard repeats is a new press too: an unheard release costs at
    // most the presses that come within the repeat timing.
    bool IsNewPress(std::uint32_t messageTime, bool releasedSince, const KeyRepeatTiming& timing);

  private:
    std::optional<std::uint32_t> previous_; // the time of the previous hot key message
    bool previousWasRepeat_ = false;
};
