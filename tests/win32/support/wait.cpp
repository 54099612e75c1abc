#include "tests/win32/support/wait.h"

#include <stdexcept>

namespace testing_support {

namespace {

void HandleMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount64() >= deadline) {
            return condition();
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        HandleMessages();
    }
}

int WaitForAny(const std::vector<HANDLE>& handles, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    const auto count = static_cast<DWORD>(handles.size());
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        const DWORD woken = MsgWaitForMultipleObjectsEx(count, handles.data(), left, QS_ALLINPUT,
                                                        MWMO_INPUTAVAILABLE);
        if (woken < WAIT_OBJECT_0 + count) {
            return static_cast<int>(woken - WAIT_OBJECT_0);
        }
        if (woken != WAIT_OBJECT_0 + count) {
            return -1;
        }
        HandleMessages();
    }
}

NamedEvent::NamedEvent(std::wstring name, bool manualReset)
    : name_(std::move(name)), event_(CreateEventW(nullptr, manualReset, FALSE, name_.c_str())) {
    if (!event_) {
        throw std::runtime_error("CreateEventW failed with error " +
                                 std::to_string(GetLastError()));
    }
}

void NamedEvent::Set() {
    SetEvent(event_.get());
}

bool NamedEvent::Wait(DWORD timeoutMs) {
    return WaitForAny({event_.get()}, timeoutMs) == 0;
}

std::wstring UniqueName(const std::wstring& role) {
    static LONG counter = 0;
    return L"TarnwickTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(InterlockedIncrement(&counter)) + L"-" + role;
}

} // namespace testing_support
