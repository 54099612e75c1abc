// Start-up of Project1.exe against two yardsticks, run in turn in one session so that all meet
// the same warm system:
//   Project1.exe   from CreateProcess to its main window being visible with a filled list (the
//                  list is filled before the window is first shown);
//   bare window    from CreateProcess to its window being visible: a program that loads no
//                  common controls and no shell;
//   feature floor  from CreateProcess to its window being visible with its check-box tree of
//                  three items: the same manifest, and a notification-area icon, as the
//                  main window has; nothing else.
// Each program is ended before the next starts. Prints the medians and the ratio of
// Project1.exe to the feature floor.
//
//   startup_bench.exe [runs of each, default 10]
#include "tests/win32/support/process.h"
#include "tests/win32/support/target.h"
#include "tests/win32/support/temp_directory.h"
#include "tests/win32/support/windows.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace testing_support;

namespace {

constexpr wchar_t kMainClass[] = L"TForm1";
constexpr wchar_t kFeatureFloorClass[] = L"TarnwickFeatureFloor";
constexpr wchar_t kBareWindowClass[] = L"TarnwickBareWindow";
constexpr int kWarmUpRounds = 3;

double NowMs() {
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerMs;
}

// Looks the window up by its class: one request to the window system, where walking every
// top-level window each millisecond would load it with a request per window while the program
// under test needs it for its own start.
HWND VisibleWindowOf(DWORD processId, const wchar_t* className) {
    for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExW(nullptr, window, className, nullptr)) {
        if (ProcessOf(window) == processId && IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

HWND TreeOf(HWND window) {
    return FindWindowExW(window, nullptr, WC_TREEVIEWW, nullptr);
}

// Polls until the program shows what counts as started; returns the window that showed it.
HWND WaitForStarted(const ChildProcess& process, const std::function<HWND()>& started) {
    const double deadline = NowMs() + kPatienceMs;
    for (;;) {
        if (const HWND window = started()) {
            return window;
        }
        if (process.WaitForEnd(0)) {
            throw std::runtime_error("a program ended during its start");
        }
        if (NowMs() > deadline) {
            throw std::runtime_error("a program did not start in time");
        }
        Sleep(1);
    }
}

void EndProgram(ChildProcess& process, HWND window) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!process.WaitForEnd(kPatienceMs)) {
        process.Terminate();
    }
}

// A program whose window counts as started once it is visible and its tree has items.
double TimeWithList(const std::wstring& exe, const wchar_t* className) {
    const double start = NowMs();
    ChildProcess process(exe, {});
    const HWND main = WaitForStarted(process, [&]() -> HWND {
        const HWND window = VisibleWindowOf(process.Id(), className);
        const HWND tree = window ? TreeOf(window) : nullptr;
        DWORD_PTR count = 0;
        const bool filled =
            tree &&
            SendMessageTimeoutW(tree, TVM_GETCOUNT, 0, 0, SMTO_NORMAL, kPatienceMs, &count) &&
            count > 0;
        return filled ? window : nullptr;
    });
    const double elapsed = NowMs() - start;
    EndProgram(process, main);
    return elapsed;
}

double TimeBareWindow(const std::wstring& exe) {
    const double start = NowMs();
    ChildProcess process(exe, {});
    const HWND window =
        WaitForStarted(process, [&] { return VisibleWindowOf(process.Id(), kBareWindowClass); });
    const double elapsed = NowMs() - start;
    EndProgram(process, window);
    return elapsed;
}

// Keeps an icon of the bench's own in the notification area for the whole run. On Windows the
// notification area is always there; Wine makes its tray window only while some icon exists,
// and making it would otherwise be counted in every start of Project1.exe, which adds an icon.
class NotificationAreaKeeper {
  public:
    NotificationAreaKeeper()
        : window_(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr)) {
        NOTIFYICONDATAW data = Data();
        data.uFlags = NIF_ICON;
        data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    }
    NotificationAreaKeeper(const NotificationAreaKeeper&) = delete;
    NotificationAreaKeeper& operator=(const NotificationAreaKeeper&) = delete;
    ~NotificationAreaKeeper() {
        if (added_) {
            NOTIFYICONDATAW data = Data();
            Shell_NotifyIconW(NIM_DELETE, &data);
        }
        DestroyWindow(window_);
    }

  private:
    NOTIFYICONDATAW Data() const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window_;
        data.uID = 1;
        return data;
    }

    HWND window_;
    bool added_ = false;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 10;
    try {
        // Copies in a folder of their own: no Config.txt beside Project1.exe, and both programs
        // load from the same disk.
        TempDirectory folder;
        const std::wstring project1 = folder.File(L"Project1.exe");
        const std::wstring bare = folder.File(L"bare_window.exe");
        const std::wstring floor = folder.File(L"feature_floor.exe");
        if (!CopyFileW(WindowsPath(TARNWICK_PROGRAM).c_str(), project1.c_str(), FALSE) ||
            !CopyFileW(WindowsPath(BARE_WINDOW_PROGRAM).c_str(), bare.c_str(), FALSE) ||
            !CopyFileW(WindowsPath(FEATURE_FLOOR_PROGRAM).c_str(), floor.c_str(), FALSE)) {
            throw std::runtime_error("cannot copy the programs");
        }
        // A few programs on the desktop, so that the list has entries to fill.
        std::vector<std::unique_ptr<TargetProgram>> targets;
        for (const wchar_t* title :
             {L"Start-up bench one", L"Start-up bench two", L"Start-up bench three"}) {
            targets.push_back(std::make_unique<TargetProgram>(std::vector<TargetWindow>{{title}}));
        }

        const NotificationAreaKeeper notificationArea;
        // A few of each first: the first start of a program loads what later starts find
        // loaded, and the session's own services are still starting in its first seconds.
        for (int warmUp = 0; warmUp < kWarmUpRounds; ++warmUp) {
            TimeWithList(project1, kMainClass);
            TimeBareWindow(bare);
            TimeWithList(floor, kFeatureFloorClass);
        }
        std::vector<double> project1Ms, bareMs, floorMs;
        for (int run = 0; run < runs; ++run) {
            project1Ms.push_back(TimeWithList(project1, kMainClass));
            bareMs.push_back(TimeBareWindow(bare));
            floorMs.push_back(TimeWithList(floor, kFeatureFloorClass));
        }
        const double project1Median = Median(project1Ms);
        const double floorMedian = Median(floorMs);
        std::printf("runs: %d of each, in turn\n", runs);
        std::printf("startup ms: %.1f (bare window: %.1f, feature floor: %.1f)\n", project1Median,
                    Median(bareMs), floorMedian);
        std::printf("startup ratio vs floor: %.2f\n", project1Median / floorMedian);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_bench: %s\n", error.what());
        return 1;
    }
}
