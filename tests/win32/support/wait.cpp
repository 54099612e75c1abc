#include "tests/win32/support/wait.h"

#include <stdexcept>

namespace testing_support {

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount64() >= deadline) {
            return condition();
        }
        Sleep(20);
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
    return WaitForSingleObject(event_.get(), timeoutMs) == WAIT_OBJECT_0;
}

std::wstring UniqueName(const std::wstring& role) {
    static LONG counter = 0;
    return L"TarnwickTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(InterlockedIncrement(&counter)) + L"-" + role;
}

} // namespace testing_support
