// A small model of a desktop for tests: processes and their threads, top-level windows in
// z-order with owner, title, visibility and the thread that serves each, hung threads, files beside
// the program, and a real ANSI code page (936 or 1252, through iconv). Time passes only in the
// calls that wait (a pause, a synchronous change, a probe), so a test can make programs answer late
// and schedule what happens meanwhile. Counts the calls made to it and records every visibility
// request.
#pragma once

#include "desktop/desktop.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

class IconvCodePage : public AnsiCodePage {
  public:
    explicit IconvCodePage(unsigned codePage); // 936 or 1252
    std::size_t ByteLength(const std::u16string& text) const override;
    std::u16string Decode(const std::string& bytes) const override;
    std::optional<std::u16string> DecodeStrictly(const std::string& bytes) const override;
    std::string Encode(const std::u16string& text) const;

  private:
    std::string name_;
};

// A thread of a program. A process's main thread has the process's id for its own; threads added
// later have ids from 0x40000000 up.
using ThreadId = std::uint32_t;

struct FakeWindow {
    WindowId id = 0;
    ProcessId processId = 0;
    ThreadId thread = 0; // the thread that serves the window's messages
    WindowId owner = 0;
    std::u16string title;
    bool visible = true;
    std::vector<bool> queuedVisibility; // requests waiting for a hung thread to recover
    // Requests of a thread that answers late, with the time at which it processes each.
    std::vector<std::pair<std::chrono::microseconds, bool>> delayedVisibility;
    HiddenMark mark = HiddenMark::none;
    std::uint32_t markPlace = 0;
    bool cloaked = false; // kept off the screen by the shell, whatever its visibility
};

// One request to hide or show a window, as the desktop received it.
struct VisibilityRequest {
    WindowId window = 0;
    bool visible = false;
    bool async = false;
    std::chrono::microseconds time{};
};

struct FakeFile {
    std::string bytes;
    bool directory = false;
    bool locked = false;    // held open without sharing by another program
    bool readFails = false; // opens, but reading fails partway (a disk or network error)
};

class FakeDesktop : public Desktop {
  public:
    explicit FakeDesktop(unsigned codePage = 936);

    // Building the model. Windows are enumerated in the order they were added (top first).
    void AddProcess(ProcessId id, const std::u16string& exeName);
    // Served by the process's main thread unless a thread of the process is given.
    WindowId AddWindow(ProcessId processId, const std::u16string& title, bool visible = true,
                       WindowId owner = 0, ThreadId thread = 0);
    ThreadId AddThread(ProcessId processId);
    static ThreadId MainThread(ProcessId id) { return id; }
    void CloseWindow(WindowId window);
    void EndProcess(ProcessId id); // its windows close too
    // The program's main thread stops processing messages, or starts again.
    void SetHung(ProcessId id, bool hung) { SetThreadHung(MainThread(id), hung); }
    void SetThreadHung(ThreadId thread, bool hung);
    // The window's own program, or the user through it, hides or shows it: at once, and not a
    // request of the program under test.
    void ChangeByItsProgram(WindowId window, bool visible);
    // The program's main thread processes each message this long after it is sent or posted (0:
    // at once), and never before one sent earlier. A probe of its windows fails when its answer
    // would come at or after the probe's timeout.
    void SetResponseDelay(ProcessId id, std::chrono::microseconds delay) {
        SetThreadResponseDelay(MainThread(id), delay);
    }
    void SetThreadResponseDelay(ThreadId thread, std::chrono::microseconds delay);
    // As Microsoft documents an asynchronous show on Windows: the change is posted, and the thread
    // gets to messages sent to it before those posted, so it makes the change this long after it
    // has answered a message sent at the same moment; a probe does not wait for it. (Wine orders
    // the two as they came: no lag.)
    void SetPostedLag(ThreadId thread, std::chrono::microseconds lag) { postedLags_[thread] = lag; }
    // As Wine's window system does: a hide of a window waits, inside the thread that serves it,
    // until the threads of the visible windows it owns have answered; that thread still answers
    // probes meanwhile, but gets to later requests only after the hide.
    void SetHideWaitsOnOwnedWindows(bool waits) { hideWaitsOnOwned_ = waits; }
    void SetCloaked(WindowId window, bool cloaked);
    // Moves the window to the top of the z-order, as the system does with a window it activates.
    void Raise(WindowId window);
    // Hands the windows shown since the last call to OnWindowShown, as the caller's message loop
    // would, if the watch is on: every change from hidden to visible, whoever asked for it.
    void DeliverShownWindows();
    bool WatchesShownWindows() const { return watchingShown_; }
    // The system refuses to mark the windows of this program (run at a higher integrity level).
    void SetMarkRefused(ProcessId id, bool refused);
    // How long a pause lasts: 1 ms, or a tick of a coarse system clock.
    void SetPauseLength(std::chrono::microseconds length) { pauseLength_ = length; }
    // Runs the event when the desktop's time reaches the moment (during a call that waits).
    void At(std::chrono::microseconds moment, std::function<void()> event);
    // Lets time pass as a program's own message loop would between two commands.
    void AdvanceBy(std::chrono::microseconds span) { AdvanceTo(now_ + span); }
    void SetSnapshotFails(bool fails) { snapshotFails_ = fails; }
    void PutFile(const std::u16string& path, const std::string& bytes, bool locked = false);
    // A file that opens, but whose reading fails partway through these bytes.
    void PutFailingFile(const std::u16string& path, const std::string& bytes);
    void PutDirectory(const std::u16string& path);
    // Runs before every call made to the desktop, so a test can change the desktop mid-scan.
    void SetBeforeCall(std::function<void()> hook) { beforeCall_ = std::move(hook); }

    // Reading the model back.
    const FakeWindow* Window(WindowId window) const;
    bool IsHung(ProcessId id) const { return IsThreadHung(MainThread(id)); }
    bool IsThreadHung(ThreadId thread) const;
    // The window last activated (by Activate, or by the system), and when; shows never activate.
    WindowId Active() const { return active_; }
    std::chrono::microseconds ActivatedAt() const { return activatedAt_; }
    // The system activates a window of its own accord (a window manager that focuses a window
    // once it is mapped, say).
    void ActivateBySystem(WindowId window) {
        active_ = window;
        activatedAt_ = now_;
    }
    std::size_t Calls() const { return calls_; }
    void ResetCalls() { calls_ = 0; }
    std::size_t BlockingCallsOnHungWindows() const { return blockingCallsOnHung_; }
    std::vector<WindowId> VisibilityChanges() const { return visibilityChanges_; }
    const std::vector<VisibilityRequest>& Requests() const { return requests_; }
    std::size_t Pauses() const { return pauses_; }
    const std::vector<std::u16string>& OpenedFiles() const { return openedFiles_; }
    const IconvCodePage& Ansi() const { return codePage_; }

    std::vector<ProcessEntry> Processes() override;
    void EnumWindows(const std::function<bool(WindowId)>& visit) override;
    WindowId Owner(WindowId window) override;
    ProcessId WindowProcessId(WindowId window) override;
    std::u16string WindowTitle(WindowId window) override;
    WindowId FindWindowByTitle(const std::u16string& title) override;
    bool IsVisible(WindowId window) override;
    bool HasVisibleStyle(WindowId window) override;
    bool SetVisible(WindowId window, bool visible) override;
    void SetVisibleAsync(WindowId window, bool visible) override;
    bool Activate(WindowId window) override;
    WindowId ActiveWindow() override;
    bool IsResponding(WindowId window) override;
    bool IsCloaked(WindowId window) override;
    WindowMark Mark(WindowId window) override;
    bool SetMark(WindowId window, WindowMark mark) override;
    void WatchShownWindows(bool on) override { watchingShown_ = on; }
    std::chrono::microseconds Now() override { return now_; }
    void Pause() override;
    int CompareText(const std::u16string& a, const std::u16string& b) override;
    const AnsiCodePage& CodePage() const override { return codePage_; }
    bool FileExists(const std::u16string& path) override;
    std::string ReadFile(const std::u16string& path) override;
    void ShellOpen(const std::u16string& path) override;

  private:
    struct ScheduledEvent {
        std::chrono::microseconds moment;
        std::function<void()> event;
    };

    void Count();
    FakeWindow* Find(WindowId window);
    void Reindex();
    std::chrono::microseconds ResponseDelay(ThreadId thread) const;
    std::chrono::microseconds PostedLag(ThreadId thread) const;
    // When the thread gets to a message sent now: after its delay, and after every request it
    // has on its way (one thread's messages are processed in the order they were sent).
    std::chrono::microseconds AnswerTime(ThreadId thread) const;
    // When the thread gets to a request sent now: as to a message, and not before a hide it is
    // inside of.
    std::chrono::microseconds RequestAnswerTime(ThreadId thread) const;
    // A hide that waits on the threads of the windows it owns: when it can end, if later.
    std::optional<std::chrono::microseconds> HideHeldUntil(const FakeWindow& window,
                                                           std::chrono::microseconds answer) const;
    void Enqueue(FakeWindow& window, std::chrono::microseconds answer, bool visible);
    void Apply(FakeWindow& window, bool visible);
    // Moves time forward, running scheduled events and late answers in the order they fall due.
    void AdvanceTo(std::chrono::microseconds moment);

    IconvCodePage codePage_;
    std::vector<ProcessEntry> processes_;
    std::vector<FakeWindow> windows_;
    std::unordered_map<WindowId, std::size_t> windowIndex_; // id -> position in windows_
    std::vector<ThreadId> hung_;
    std::vector<ProcessId> markRefused_;
    std::map<std::u16string, FakeFile> files_;
    std::vector<std::u16string> openedFiles_;
    std::vector<WindowId> visibilityChanges_;
    std::vector<WindowId> shownWindows_; // shown since the last delivery, while watched
    std::vector<VisibilityRequest> requests_;
    std::map<ThreadId, std::chrono::microseconds> responseDelays_;
    std::map<ThreadId, std::chrono::microseconds> postedLags_;
    std::map<ThreadId, std::chrono::microseconds> insideHideUntil_;
    std::vector<ScheduledEvent> scheduled_;
    std::chrono::microseconds now_{};
    std::chrono::microseconds pauseLength_{1000};
    std::size_t pauses_ = 0;
    std::function<void()> beforeCall_;
    WindowId active_ = 0;
    std::chrono::microseconds activatedAt_{};
    WindowId nextWindow_ = 0x10010;
    ThreadId nextThread_ = 0x40000000;
    bool snapshotFails_ = false;
    bool watchingShown_ = false;
    bool hideWaitsOnOwned_ = false;
    std::size_t calls_ = 0;
    std::size_t blockingCallsOnHung_ = 0;
};

} // namespace desktop
