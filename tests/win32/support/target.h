// target_window.exe, a program with the top-level windows a test asks for.
#pragma once

#include "tests/win32/support/process.h"
#include "tests/win32/support/wait.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct TargetWindow {
    std::wstring title;
    bool visible = true;
    bool ownedByPrevious = false;
    HWND foreignOwner = nullptr; // a window of another program that owns this one
    int count = 1;
    bool later = false;     // made only when MakeLaterWindows is called
    bool ownThread = false; // made and served by a thread of its own, not the program's main one
    std::wstring ownerTitle = {}; // owned by the window with this title, made before it
    bool modal = false;           // an owned window that disables its owner, as a modal dialog does
};

// How often a window of target_window.exe has been hidden and shown since it was created.
struct ShowCounts {
    int hides = 0;
    int shows = 0;
};
bool operator==(const ShowCounts& a, const ShowCounts& b);
ShowCounts ShowCountsOf(HWND window);

class TargetProgram {
  public:
    static constexpr const wchar_t* kExeName = L"target_window.exe";

    // Returns once every window exists. exePath: a copy of target_window.exe under another
    // name; empty: the one beside the test program.
    explicit TargetProgram(const std::vector<TargetWindow>& windows, int showCommand = -1,
                           const std::wstring& exePath = {});
    TargetProgram(const TargetProgram&) = delete;
    TargetProgram& operator=(const TargetProgram&) = delete;
    // Asks the program to end and waits for it.
    ~TargetProgram();

    DWORD ProcessId() const { return process_.Id(); }
    // Its top-level windows with this title, in the system's order.
    std::vector<HWND> WindowsTitled(const std::wstring& title) const;
    HWND Window(const std::wstring& title) const; // the first, or 0

    // Has the program make its later windows; returns once they exist.
    void MakeLaterWindows();

    // Returns once the program has stopped processing messages.
    void Hang();
    void Resume();

    // Posts the program, through one of its windows, a message whose handling keeps it busy
    // for the time; returns once that handling has begun.
    void BeginBusy(HWND window, DWORD ms);
    // True once that handling has ended; waits up to the time for it.
    bool BusyEnded(DWORD timeoutMs);

  private:
    NamedEvent ready_, quit_, hang_, hung_, resume_, busyStarted_, busyEnded_, later_, laterReady_;
    ChildProcess process_;
};

} // namespace testing_support
