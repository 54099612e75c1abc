// Times the hide/show toggle of the real Project1.exe from outside, against the floor that the
// desktop sets. 40 ticked windows, each of its own target_window.exe (the list holds one window
// per program). Each round measures, in turn (the floor and the hide change places every round):
//   floor   this bench itself asks all 40 windows to hide without waiting (ShowWindowAsync), in
//           the list's order as the program does, and polls until all report hidden: the X
//           server and the window manager unmap them one at a time, which no program can beat;
//   hide    a press of "&S/H" with all 40 visible, until the press has returned and all 40
//           report hidden (SendMessageW(BM_CLICK) returns when the handler has finished; the
//           program waits up to 50 ms for the hides, and any not done by then are waited for
//           here);
//   show    the next press, which shows all 40 again;
//   hung    the same hide with one of the programs just stopped (it stays visible), until the
//           press has returned and the other 39 report hidden; then a show press, which takes the
//           stopped program's window as hidden and queues its show behind the hide.
//
//   toggle_bench.exe [--detail]
//
// Prints, as medians over the rounds:
//   toggle ms: hide 40: B (floor: F), show 40: C; with a hung target: hide 40: D
//   hide ratio vs floor: B/F (a round's own ratio, quartiles: ...)
// and the older summary, "toggle ms: X (with a hung target: Y)": the median over rounds of the
// mean time of a hide press and a show press until each returned, without and with the stopped
// program. --detail adds each round to stderr, and what the toggle's desktop calls cost when
// this process makes them on the 40 windows.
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

using e2e::Visible;
using testing_support::ShowCountsOf;
using testing_support::TargetProgram;
using testing_support::TargetWindow;
using testing_support::WaitUntil;

namespace {

constexpr int kTargets = 40;
// A hide of 40 takes 20-30 ms, and a round's floor and hide each stray by several
// milliseconds on a machine of two cores that runs the X server, the window manager and 40
// programs: 40 rounds keep the medians steady.
constexpr int kRounds = 40;
constexpr std::size_t kHungTarget = kTargets / 2;
// The program's probe: the same call and timeout as the desktop layer's.
constexpr UINT kProbeTimeoutMs = 50;
constexpr DWORD kSettleMs = 250;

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

// The value below which the fraction of the values lies (the nearest rank).
double Quantile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(values.size()));
    return values[std::min(rank, values.size() - 1)];
}

double Median(const std::vector<double>& values) {
    return Quantile(values, 0.5);
}

bool AllVisibleAre(const std::vector<HWND>& windows, bool visible) {
    return std::all_of(windows.begin(), windows.end(),
                       [&](HWND window) { return Visible(window) == visible; });
}

// Polls, a millisecond apart, until the windows all report the visibility; the time on the
// stopwatch then. Like the program, it checks them in turn and only up to the first that has not
// changed yet. Throws when they never do.
double UntilAll(const Stopwatch& stopwatch, const std::vector<HWND>& windows, bool visible) {
    const double deadline = stopwatch.Milliseconds() + testing_support::kPatienceMs;
    std::size_t changed = 0;
    for (;;) {
        while (changed < windows.size() && Visible(windows[changed]) == visible) {
            ++changed;
        }
        if (changed == windows.size()) {
            return stopwatch.Milliseconds();
        }
        if (stopwatch.Milliseconds() > deadline) {
            throw std::runtime_error("the windows did not change");
        }
        Sleep(1);
    }
}

struct PressTimes {
    double returned = 0; // until the press returned
    double done = 0;     // until it returned and the windows had all changed
};

// Presses "&S/H" over windows that all have the other visibility than `visible`. When they have
// all changed by the time the press returns, that is the time it took; the check itself is not
// counted, as it costs far more right after 40 windows changed than the program's own checks
// did while they changed. Otherwise the clock runs on until the last has changed.
PressTimes Press(HWND button, const std::vector<HWND>& windows, bool visible) {
    if (!AllVisibleAre(windows, !visible)) {
        throw std::runtime_error("a window is not where the round left it");
    }
    const Stopwatch stopwatch;
    SendMessageW(button, BM_CLICK, 0, 0);
    PressTimes times;
    times.returned = stopwatch.Milliseconds();
    times.done =
        AllVisibleAre(windows, visible) ? times.returned : UntilAll(stopwatch, windows, visible);
    return times;
}

// The floor: every hide asked for at once by this process, then polled as the toggle does.
double TimeFloor(const std::vector<HWND>& windows) {
    if (!AllVisibleAre(windows, true)) {
        throw std::runtime_error("a window is hidden before the floor");
    }
    const Stopwatch stopwatch;
    for (HWND window : windows) {
        ShowWindowAsync(window, SW_HIDE);
    }
    return UntilAll(stopwatch, windows, false);
}

// Lets the X server and the window manager finish the maps and unmaps of the previous step, so
// that every measurement starts from a desktop at rest.
void Settle() {
    Sleep(kSettleMs);
}

std::vector<HWND> InListOrder(const e2e::RemoteTree& tree, const std::vector<HWND>& windows) {
    std::vector<HWND> ordered;
    for (const e2e::TreeEntry& entry : tree.Entries()) {
        const HWND window = reinterpret_cast<HWND>(entry.data);
        if (std::find(windows.begin(), windows.end(), window) != windows.end()) {
            ordered.push_back(window);
        }
    }
    if (ordered.size() != windows.size()) {
        throw std::runtime_error("a window is not listed once");
    }
    return ordered;
}

bool Probe(HWND window) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                               kProbeTimeoutMs, &ignored) != 0;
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
    TargetProgram& hung = *targets[kHungTarget];
    const HWND hungWindow = windows[kHungTarget];
    // From here on in the list's order, the one the program hides them in: the floor asks for
    // the same hides in the same order (the order decides what the X server and the window
    // manager do: which windows each unmap uncovers, which is active next).
    windows = InListOrder(program.List(), windows);
    std::vector<HWND> others = windows;
    others.erase(std::find(others.begin(), others.end(), hungWindow));

    // The measurements in turn in each round, so that a load on the machine that comes and goes
    // weighs on all alike; the floor and the program's hide change places from one round to the
    // next, so that neither gains by its place. Both start after a show by the program and a
    // rest.
    std::vector<double> floor, hide, show, hideHung, olderSummary, olderWithHung, roundRatios;
    for (int round = 0; round < kRounds; ++round) {
        const bool floorFirst = round % 2 == 0;
        PressTimes shownAfterFloor, hid, shown;
        const auto measureFloor = [&] {
            Settle();
            floor.push_back(TimeFloor(windows));
            Settle();
            shownAfterFloor = Press(button, windows, true);
        };
        if (floorFirst) {
            measureFloor();
        }
        Settle();
        hid = Press(button, windows, false);
        Settle();
        shown = Press(button, windows, true);
        if (!floorFirst) {
            measureFloor();
        }
        hide.push_back(hid.done);
        roundRatios.push_back(hid.done / floor.back());
        show.push_back(shownAfterFloor.done);
        show.push_back(shown.done);
        olderSummary.push_back((hid.returned + shown.returned) / 2);

        // The program stops just before the press: the toggle cannot know it.
        Settle();
        const testing_support::ShowCounts hungCounts = ShowCountsOf(hungWindow);
        hung.Hang();
        const PressTimes hidHung = Press(button, others, false);
        if (!Visible(hungWindow)) {
            throw std::runtime_error("the stopped program's window changed");
        }
        const PressTimes shownHung = Press(button, others, true);
        hideHung.push_back(hidHung.done);
        olderWithHung.push_back((hidHung.returned + shownHung.returned) / 2);
        // The first press asked it to hide, the second to show behind the hide: once it runs
        // again, it does both and is back where the round began.
        hung.Resume();
        const testing_support::ShowCounts hiddenAndShown{hungCounts.hides + 1,
                                                         hungCounts.shows + 1};
        if (!WaitUntil([&] { return ShowCountsOf(hungWindow) == hiddenAndShown; }) ||
            !Visible(hungWindow)) {
            throw std::runtime_error("the stopped program's window was not hidden and shown");
        }
        if (detail) {
            std::fprintf(stderr,
                         "round %d: floor %.2f; hide %.2f (returned %.2f); show %.2f, %.2f; hung: "
                         "hide %.2f (returned %.2f), show %.2f\n",
                         round + 1, floor.back(), hid.done, hid.returned, shownAfterFloor.done,
                         shown.done, hidHung.done, hidHung.returned, shownHung.done);
        }
    }
    if (detail) {
        PrintBreakdown(windows);
    }

    const double floorMs = Median(floor), hideMs = Median(hide);
    std::printf("toggle ms: hide %d: %.1f (floor: %.1f), show %d: %.1f; with a hung target: hide "
                "%d: %.1f\n",
                kTargets, hideMs, floorMs, kTargets, Median(show), kTargets, Median(hideHung));
    std::printf("hide ratio vs floor: %.2f (a round's own ratio, quartiles: %.2f, %.2f, %.2f)\n",
                hideMs / floorMs, Quantile(roundRatios, 0.25), Quantile(roundRatios, 0.5),
                Quantile(roundRatios, 0.75));
    std::printf("older summary: toggle ms: %.1f (with a hung target: %.1f)\n", Median(olderSummary),
                Median(olderWithHung));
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
