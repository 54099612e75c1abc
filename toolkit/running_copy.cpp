#include "toolkit/running_copy.h"

#include "toolkit/application.h"
#include "toolkit/window_object.h"

namespace toolkit {

namespace {

// Posted, never sent: a copy that has stopped responding must not hold up the start that asks.
constexpr UINT kComeToFront = WM_APP + 1;
// How often a start that found the copy without its window yet looks again.
constexpr DWORD kPollMs = 50;

} // namespace

TRunningCopy::TRunningCopy(const wchar_t* mutexName, const wchar_t* windowClass)
    : windowClass_(windowClass) {
    // Asking for ownership in the same call makes the first of two simultaneous starts the
    // copy: the kernel creates the mutex once, and only its creator owns it.
    mutex_.reset(CreateMutexW(nullptr, TRUE, mutexName));
    anotherCopy_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
}

bool TRunningCopy::StartOrHandOver(DWORD patienceMs) {
    // The first start; also a start that could not open the mutex (its name taken by an object
    // of another kind), which rather starts than refuses the user.
    if (!anotherCopy_) {
        BecomeTheCopy();
        return true;
    }
    for (DWORD waited = 0; waited < patienceMs; waited += kPollMs) {
        if (AskTheCopyToFront()) {
            return false;
        }
        // The copy may still be starting (no window yet), or ending (window gone, mutex not yet
        // released): once it has ended, this start takes its place.
        const DWORD result = WaitForSingleObject(mutex_.get(), kPollMs);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
            BecomeTheCopy();
            return true;
        }
    }
    return false;
}

bool TRunningCopy::AskTheCopyToFront() const {
    const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, windowClass_, nullptr);
    if (!window) {
        return false;
    }
    // This start was just launched by the user, so it may set the foreground window; it hands
    // that right to the copy, which brings itself to the front when it reads the message.
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    AllowSetForegroundWindow(processId);
    // Only a window that has just gone (the copy is ending) is worth looking for again.
    return PostMessageW(window, kComeToFront, 0, 0) || IsWindow(window);
}

void TRunningCopy::BecomeTheCopy() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TRunningCopy::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = windowClass_;
    RegisterClassExW(&windowClass);
    // Message-only: cheap to make, never on the screen, and found by FindWindowEx(HWND_MESSAGE).
    window_.reset(CreateWindowExW(0, windowClass_, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this));
    // A copy run as administrator still hears a start at the user's normal level, which User
    // Interface Privilege Isolation would otherwise keep from posting to it.
    ChangeWindowMessageFilterEx(window_.get(), kComeToFront, MSGFLT_ALLOW, nullptr);
}

LRESULT CALLBACK TRunningCopy::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* copy = WindowObject<TRunningCopy>(window, message, lParam);
    if (copy && message == kComeToFront) {
        // An exception must not unwind through the system's frames: report it and go on.
        try {
            if (copy->OnAnotherStart) {
                copy->OnAnotherStart();
            }
        } catch (...) {
            Application.HandleException();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace toolkit
