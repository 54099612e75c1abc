// Times the hide/show toggle of the real Project1.exe from outside. SendMessageW(BM_CLICK) on
// "&S/H" returns when the handler has finished, so its time is the toggle's. 40 ticked windows,
// each of its own target_window.exe (the list holds one window per program); then the same with
// one of those programs no longer processing messages, each pair of presses made just after it
// stopped: within the 5 s before the system calls it hung, the program's probe of it waits out
// its whole timeout.
//
//   toggle_bench.exe [--detail]
//
// Prints "toggle ms: X (with a hung target: Y)". Presses alternate between hiding and showing,
// which cost differently, so each figure is the median over pairs of presses of the pair's mean.
// Pairs of the two kinds are taken in turn.
// --detail adds to stderr each press, the same presses once the hung program is called hung,
// and what the toggle's desktop calls cost when this process makes them on the 40 windows.
#include "tests/win32/e2e/driver.h"
#include "tests/win32/e2e/toggle_support.h"
#include "tests/win32/support/target.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using testing_support::TargetProgram;
using testing_support::TargetWindow;
using testing_support::WaitUntil;

namespace {

constexpr int kTargets = 40;
constexpr int kRounds = 7;
constexpr std::size_t kHungTarget = kTargets / 2;
// The program's probe: the same call and timeout as the desktop layer's.
constexpr UINT kProbeTimeoutMs = 50;
// Wine, like Windows, calls a program hung once it has not asked for a message for 5 s.
constexpr DWORD kHungAfterMs = 5000;

class Stopwatch {
  public:
    Stopwatch() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    double Milliseconds() const {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - start_.QuadPart) /
               static_cast<double>(frequency_.QuadPart);
    }

  private:
    LARGE_INTEGER frequency_{}, start_{};
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool Visible(HWND window) {
    return IsWindowVisible(window) != FALSE;
}

// Presses "&S/H" twice, so that each window is hidden once and shown once, and gives the mean
// time of the two presses. Throws when a press leaves a window as it was.
double TimePressPair(HWND button, const std::vector<HWND>& flipping, const char* label,
                     bool detail) {
    double sum = 0;
    for (int press = 1; press <= 2; ++press) {
        std::vector<bool> wasVisible;
        for (HWND window : flipping) {
            wasVisible.push_back(Visible(window));
        }
        const Stopwatch stopwatch;
        SendMessageW(button, BM_CLICK, 0, 0);
        const double ms = stopwatch.Milliseconds();
        sum += ms;
        for (std::size_t i = 0; i < flipping.size(); ++i) {
            if (Visible(flipping[i]) == wasVisible[i]) {
                throw std::runtime_error("a press left a ticked window as it was");
            }
        }
        if (detail) {
            std::fprintf(stderr, "%s, press %d: %.2f ms\n", label, press, ms);
        }
    }
    return sum / 2;
}

bool Probe(HWND window) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                               kProbeTimeoutMs, &ignored) != 0;
}

double TimeProbe(HWND window) {
    const Stopwatch stopwatch;
    Probe(window);
    return stopwatch.Milliseconds();
}

// One desktop call on each window: the whole time and the slowest call.
void TimeEach(const char* label, const std::vector<HWND>& windows,
              const std::function<void(HWND)>& call) {
    const Stopwatch whole;
    double slowest = 0;
    for (HWND window : windows) {
        const Stopwatch one;
        call(window);
        slowest = std::max(slowest, one.Milliseconds());
    }
    std::fprintf(stderr, "%s x%zu: %.2f ms, slowest %.2f ms\n", label, windows.size(),
                 whole.Milliseconds(), slowest);
}

// What the toggle's calls cost on these windows, made from this process, and how long the
// windows take to change when every change is queued instead.
void PrintBreakdown(const std::vector<HWND>& windows) {
    TimeEach("IsWindowVisible", windows, [](HWND window) { IsWindowVisible(window); });
    TimeEach("probe (WM_NULL, 50 ms timeout)", windows, [](HWND window) { Probe(window); });
    TimeEach("ShowWindow(SW_HIDE)", windows, [](HWND window) { ShowWindow(window, SW_HIDE); });
    TimeEach("ShowWindow(SW_SHOW)", windows, [](HWND window) { ShowWindow(window, SW_SHOW); });
    // Showing without activating, for comparison: SW_SHOW also makes each window the active one.
    TimeEach("ShowWindow(SW_HIDE)", windows, [](HWND window) { ShowWindow(window, SW_HIDE); });
    TimeEach("ShowWindow(SW_SHOWNA)", windows, [](HWND window) { ShowWindow(window, SW_SHOWNA); });
    for (const bool show : {false, true}) {
        const Stopwatch stopwatch;
        for (HWND window : windows) {
            ShowWindowAsync(window, show ? SW_SHOW : SW_HIDE);
        }
        const double queued = stopwatch.Milliseconds();
        WaitUntil([&] {
            return std::all_of(windows.begin(), windows.end(),
                               [&](HWND window) { return Visible(window) == show; });
        });
        std::fprintf(stderr, "ShowWindowAsync(%s) x%zu: %.2f ms to queue, %.2f ms until done\n",
                     show ? "SW_SHOW" : "SW_HIDE", windows.size(), queued,
                     stopwatch.Milliseconds());
    }
}

int Run(bool detail) {
    std::vector<std::unique_ptr<TargetProgram>> targets;
    std::vector<HWND> windows;
    for (int i = 0; i < kTargets; ++i) {
        const std::wstring title = L"Toggle bench target " + std::to_wstring(i + 1);
        targets.push_back(
            std::make_unique<TargetProgram>(std::vector<TargetWindow>{TargetWindow{title}}));
        windows.push_back(targets.back()->Window(title));
    }
    e2e::Program program;
    program.WaitForMainWindow();
    program.WaitUntilIdle();
    e2e::TickWindows(program.List(), windows);

    const HWND button = program.Button(e2e::kShowHide);
    if (!button) {
        throw std::runtime_error("no \"&S/H\" button");
    }
    std::vector<HWND> flipping = windows;
    TargetProgram& hung = *targets[kHungTarget];
    const HWND hungWindow = windows[kHungTarget];
    flipping.erase(flipping.begin() + kHungTarget);

    // Rounds of a pair with every program responding and a pair just after one program stopped,
    // while the probe of it still waits out its timeout; alternated, so that a load on the
    // machine that comes and goes weighs on both alike.
    std::vector<double> responsive, withHung;
    for (int round = 0; round < kRounds; ++round) {
        responsive.push_back(TimePressPair(button, windows, "responsive", detail));
        hung.Hang();
        if (detail) {
            std::fprintf(stderr, "probe just after the program stopped: %.2f ms\n",
                         TimeProbe(hungWindow));
        }
        withHung.push_back(TimePressPair(button, flipping, "just hung", detail));
        hung.Resume();
        WaitUntil([&] { return Probe(hungWindow); });
    }

    if (detail) {
        hung.Hang();
        WaitUntil([&] { return IsHungAppWindow(hungWindow) != FALSE; }, kHungAfterMs * 4);
        std::fprintf(stderr, "IsHungAppWindow: %d; probe once it is called hung: %.2f ms\n",
                     IsHungAppWindow(hungWindow), TimeProbe(hungWindow));
        std::vector<double> longHung;
        for (int round = 0; round < kRounds; ++round) {
            longHung.push_back(TimePressPair(button, flipping, "long hung", detail));
        }
        std::fprintf(stderr, "median with a long-hung target: %.2f ms\n", Median(longHung));
        hung.Resume();
        WaitUntil([&] { return Probe(hungWindow); });
        PrintBreakdown(windows);
    }

    std::printf("toggle ms: %.1f (with a hung target: %.1f)\n", Median(responsive),
                Median(withHung));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const bool detail = argc > 1 && std::wcscmp(argv[1], L"--detail") == 0;
    try {
        return Run(detail);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "toggle_bench: %s\n", error.what());
        return 1;
    }
}
