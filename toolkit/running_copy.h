// One copy of the program per user session. The first start holds a named mutex in the
// session's namespace and keeps a message-only window of a class of its own, where a later start
// finds it; a later start asks that copy to come to the front and ends before it makes any
// window or icon.
#pragma once

#include "desktop/win32_handles.h"

#include <windows.h>

#include <functional>

namespace toolkit {

class TRunningCopy {
  public:
    // `mutexName` in the Local\ namespace (one user session); `windowClass` a class name no
    // other program uses.
    TRunningCopy(const wchar_t* mutexName, const wchar_t* windowClass);
    TRunningCopy(const TRunningCopy&) = delete;
    TRunningCopy& operator=(const TRunningCopy&) = delete;

    // True when this process is the one copy and should go on starting. False when another
    // copy runs and has been asked to come to the front (or did not show itself within
    // `patienceMs`, being stuck in its own start): this process should end. Never waits longer
    // than `patienceMs` for the other copy.
    bool StartOrHandOver(DWORD patienceMs);

    // Runs in the one copy when a later start asks it to come to the front.
    std::function<void()> OnAnotherStart;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void BecomeTheCopy();
    bool AskTheCopyToFront() const;

    const wchar_t* windowClass_;
    // Owned by this thread once it is the copy; the system releases it (abandoned) when the
    // process ends, however it ends, and the next start that waits on it takes over.
    desktop::UniqueKernelHandle mutex_;
    desktop::UniqueWindow window_;
    bool anotherCopy_ = false; // the mutex existed when this start asked for it
};

} // namespace toolkit
