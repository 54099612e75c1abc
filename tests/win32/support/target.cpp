#include "tests/win32/support/target.h"

#include "tests/win32/support/target_messages.h"
#include "tests/win32/support/windows.h"

#include <stdexcept>

namespace testing_support {

namespace {

std::vector<std::wstring> TargetArguments(const std::vector<TargetWindow>& windows,
                                          const std::vector<const NamedEvent*>& events) {
    std::vector<std::wstring> arguments;
    for (const TargetWindow& window : windows) {
        if (!window.visible) {
            arguments.push_back(L"--hidden");
        }
        if (window.ownedByPrevious) {
            arguments.push_back(L"--owned");
        }
        if (window.foreignOwner) {
            arguments.push_back(L"--owner");
            arguments.push_back(std::to_wstring(
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window.foreignOwner))));
        }
        if (window.later) {
            arguments.push_back(L"--later");
        }
        if (window.ownThread) {
            arguments.push_back(L"--own-thread");
        }
        if (!window.ownerTitle.empty()) {
            arguments.push_back(L"--owned-by");
            arguments.push_back(window.ownerTitle);
        }
        if (window.modal) {
            arguments.push_back(L"--modal");
        }
        if (window.count != 1) {
            arguments.push_back(L"--count");
            arguments.push_back(std::to_wstring(window.count));
        }
        arguments.push_back(L"--window");
        arguments.push_back(window.title);
    }
    const wchar_t* options[] = {L"--ready-event",      L"--quit-event",   L"--hang-event",
                                L"--hung-event",       L"--resume-event", L"--busy-started-event",
                                L"--busy-ended-event", L"--later-event",  L"--later-ready-event"};
    for (std::size_t i = 0; i < events.size(); ++i) {
        arguments.push_back(options[i]);
        arguments.push_back(events[i]->Name());
    }
    return arguments;
}

} // namespace

TargetProgram::TargetProgram(const std::vector<TargetWindow>& windows, int showCommand,
                             const std::wstring& exePath)
    : ready_(UniqueName(L"ready"), true), quit_(UniqueName(L"quit"), true),
      hang_(UniqueName(L"hang"), false), hung_(UniqueName(L"hung"), false),
      resume_(UniqueName(L"resume"), false), busyStarted_(UniqueName(L"busy-started"), true),
      busyEnded_(UniqueName(L"busy-ended"), true), later_(UniqueName(L"later"), false),
      laterReady_(UniqueName(L"later-ready"), true),
      process_(exePath.empty() ? ThisProgramDirectory() + kExeName : exePath,
               StartOptions{
                   TargetArguments(windows, {&ready_, &quit_, &hang_, &hung_, &resume_,
                                             &busyStarted_, &busyEnded_, &later_, &laterReady_}),
                   showCommand,
                   {}}) {
    if (WaitForAny({ready_.Handle(), process_.Handle()}) != 0) {
        throw std::runtime_error("target_window.exe did not get its windows ready");
    }
}

TargetProgram::~TargetProgram() {
    quit_.Set();
    WaitForAny({process_.Handle()});
}

std::vector<HWND> TargetProgram::WindowsTitled(const std::wstring& title) const {
    std::vector<HWND> found;
    for (HWND window : TopLevelWindowsOf(process_.Id())) {
        if (WindowText(window) == title) {
            found.push_back(window);
        }
    }
    return found;
}

HWND TargetProgram::Window(const std::wstring& title) const {
    const std::vector<HWND> found = WindowsTitled(title);
    return found.empty() ? nullptr : found.front();
}

void TargetProgram::MakeLaterWindows() {
    later_.Set();
    if (!laterReady_.Wait()) {
        throw std::runtime_error("target_window.exe did not make its later windows");
    }
}

void TargetProgram::Hang() {
    hang_.Set();
    if (!hung_.Wait()) {
        throw std::runtime_error("target_window.exe did not stop processing messages");
    }
}

void TargetProgram::Resume() {
    resume_.Set();
}

void TargetProgram::BeginBusy(HWND window, DWORD ms) {
    ResetEvent(busyStarted_.Handle());
    ResetEvent(busyEnded_.Handle());
    if (!PostMessageW(window, kBusyMessage, ms, 0) || !busyStarted_.Wait()) {
        throw std::runtime_error("target_window.exe did not become busy");
    }
}

bool TargetProgram::BusyEnded(DWORD timeoutMs) {
    return busyEnded_.Wait(timeoutMs);
}

bool operator==(const ShowCounts& a, const ShowCounts& b) {
    return a.hides == b.hides && a.shows == b.shows;
}

ShowCounts ShowCountsOf(HWND window) {
    DWORD_PTR counts = 0;
    if (!SendMessageTimeoutW(window, kShowCountMessage, 0, 0, SMTO_NORMAL, kPatienceMs, &counts)) {
        throw std::runtime_error("a target window did not tell its show counts");
    }
    return {static_cast<int>((counts >> 16) & 0xFFFF), static_cast<int>(counts & 0xFFFF)};
}

} // namespace testing_support
