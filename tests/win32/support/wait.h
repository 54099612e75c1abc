// Waiting for a condition that another program brings about. The timeouts are generous limits
// for a slow machine, not expectations of speed.
#pragma once

#include "tests/win32/support/handles.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

constexpr DWORD kPatienceMs = 30000;

// Checks the condition until it holds or the time is up; returns its last answer. Meanwhile it
// handles this thread's messages, so that a window of the test that another program sends to
// (the owner of one of its windows, say) does not hold that program up.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kPatienceMs);

// Waits, handling messages likewise, until one of the handles is signalled: its index, or -1
// when the time is up.
int WaitForAny(const std::vector<HANDLE>& handles, DWORD timeoutMs = kPatienceMs);

// A named manual-reset or auto-reset event shared with a child program.
class NamedEvent {
  public:
    NamedEvent(std::wstring name, bool manualReset);
    const std::wstring& Name() const { return name_; }
    void Set();
    bool Wait(DWORD timeoutMs = kPatienceMs);
    HANDLE Handle() const { return event_.get(); }

  private:
    std::wstring name_;
    UniqueKernelHandle event_;
};

// A name no other test process uses: the process id and a running number.
std::wstring UniqueName(const std::wstring& role);

} // namespace testing_support
