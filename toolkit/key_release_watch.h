// Whether a key has gone up since a given moment. While the key is held, a low-level keyboard
// hook listens for its release; no timer is involved, so two presses however quick are told
// apart by the release between them.
#pragma once

#include "desktop/win32_handles.h"
#include "inventory/hot_key_repeat.h"

#include <windows.h>

namespace toolkit {

class KeyReleaseWatch {
  public:
    explicit KeyReleaseWatch(UINT virtualKey) : key_(virtualKey) {}
    KeyReleaseWatch(const KeyReleaseWatch&) = delete;
    KeyReleaseWatch& operator=(const KeyReleaseWatch&) = delete;
    ~KeyReleaseWatch();

    // From now on Released() is false until the key goes up; at once true if it is up already,
    // or if the hook cannot be set (then every moment counts as after a release). The hook is
    // set anew each time: Windows 7 and later remove one that kept the system waiting longer
    // than LowLevelHooksTimeout without telling its owner.
    void Watch();
    // True when the key has gone up since the last Watch, or was never watched.
    bool Released();

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    bool IsDown() const;
    void Stop();

    // One watch at a time in the process: the hook procedure has no other way to it.
    static KeyReleaseWatch* watching_;
    UINT key_;
    bool released_ = true;
    desktop::UniqueHook hook_; // only while the key is held
};

// The keyboard's auto-repeat timing as the user set it; the defaults of Windows where the
// settings cannot be read.
KeyRepeatTiming SystemKeyRepeatTiming();

} // namespace toolkit
