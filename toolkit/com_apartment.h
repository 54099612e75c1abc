// The program's one thread in a single-threaded COM apartment, which the shell needs before
// ShellExecute: a file type may be opened by a COM handler.
#pragma once

#include "desktop/win32_handles.h"

#include <windows.h>

namespace toolkit {

// Joined on request, not at start-up: ole32.dll is loaded from the system folder only then. A
// program that imports it has the loader map it, and the RPC and COM base DLLs it needs, before
// the first line of its own code runs. Left when this ends, and only when joining succeeded.
class ComApartment {
  public:
    ComApartment() = default;
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() { Leave(); }

    // S_FALSE (already a member) also counts: each successful join needs its own leave. False
    // when ole32.dll cannot be loaded or the thread is in the other kind of apartment.
    bool Join();
    bool Joined() const { return joined_; }
    void Leave();

  private:
    using CoUninitializeFunction = void(WINAPI*)();

    desktop::UniqueModule ole32_; // loaded at the first join, kept until this ends
    CoUninitializeFunction uninitialize_ = nullptr;
    bool joined_ = false;
};

} // namespace toolkit
