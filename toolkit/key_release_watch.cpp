#include "toolkit/key_release_watch.h"

namespace toolkit {

KeyReleaseWatch* KeyReleaseWatch::watching_ = nullptr;

KeyReleaseWatch::~KeyReleaseWatch() {
    Stop();
}

bool KeyReleaseWatch::IsDown() const {
    return (GetAsyncKeyState(static_cast<int>(key_)) & 0x8000) != 0;
}

void KeyReleaseWatch::Stop() {
    hook_.reset();
    if (watching_ == this) {
        watching_ = nullptr;
    }
}

void KeyReleaseWatch::Watch() {
    released_ = false;
    Stop();
    watching_ = this;
    hook_.reset(
        SetWindowsHookExW(WH_KEYBOARD_LL, &KeyReleaseWatch::Hook, GetModuleHandleW(nullptr), 0));
    // Read after the hook is in place: a release before it shows here, one after it the hook
    // hears.
    if (!hook_ || !IsDown()) {
        released_ = true;
        Stop();
    }
}

bool KeyReleaseWatch::Released() {
    // Up now means it went up since, even if the hook did not hear it (the system drops a hook
    // that keeps it waiting too long).
    if (!released_ && !IsDown()) {
        released_ = true;
    }
    if (released_) {
        Stop();
    }
    return released_;
}

LRESULT CALLBACK KeyReleaseWatch::Hook(int code, WPARAM wParam, LPARAM lParam) {
    KeyReleaseWatch* released = nullptr;
    if (code == HC_ACTION && watching_) {
        const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (key.vkCode == watching_->key_ && (key.flags & LLKHF_UP)) {
            released = watching_;
            released->released_ = true;
        }
    }
    const LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
    // Heard: every other key press of the desktop need not pass through this thread any more.
    if (released) {
        released->Stop();
    }
    return result;
}

KeyRepeatTiming SystemKeyRepeatTiming() {
    UINT delay = 1;
    UINT speed = 31;
    if (!SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0)) {
        delay = 1;
    }
    if (!SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &speed, 0)) {
        speed = 31;
    }
    return KeyRepeatTimingOf(delay, speed);
}

} // namespace toolkit
