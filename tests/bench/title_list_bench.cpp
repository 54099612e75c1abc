// The title-list step at the end of a scan: a Config.txt of 10,000 lines whose last line names
// a window, beside the same scan with no file (the two default titles, neither of which exists).
#include "desktop/fake_desktop.h"
#include "inventory/title_list.h"
#include "inventory/tree_items.h"
#include "inventory/window_scan.h"
#include "tests/bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

using desktop::FakeDesktop;
using desktop::ProcessId;
using desktop::WindowId;

namespace {

constexpr std::size_t kProcesses = 200;
constexpr std::size_t kWindows = 1000;
constexpr std::size_t kLines = 10000;
const std::u16string kExePath = u"C:\\Tools\\Tarnwick.exe";
const std::u16string kConfigPath = u"C:\\Tools\\Config.txt";

std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// 200 programs with five windows each; only the first of each is its main window, so the
// others are left for the title list. The file names 9,999 titles that no window has, in the
// same style as the real ones, and then the fourth window of the last program.
struct TitleListDesktop {
    explicit TitleListDesktop(bool withFile) {
        for (std::size_t p = 0; p < kProcesses; ++p) {
            desk.AddProcess(static_cast<ProcessId>(4 * p + 100),
                            Ascii("app" + std::to_string(p) + ".exe"));
        }
        for (std::size_t w = 0; w < kWindows; ++w) {
            const std::size_t p = w % kProcesses;
            target = desk.AddWindow(static_cast<ProcessId>(4 * p + 100),
                                    Ascii("Document " + std::to_string(w) + " - Editor"));
        }
        if (withFile) {
            std::string file;
            for (std::size_t i = 0; i + 1 < kLines; ++i) {
                file += "Document " + std::to_string(100000 + i) + " - Editor\r\n";
            }
            file += "Document " + std::to_string(kWindows - 1) + " - Editor\r\n";
            desk.PutFile(kConfigPath, file);
        }
    }

    // One scan as "&Refresh" runs it; the number of entries it listed.
    std::size_t Scan() {
        TreeItemList items;
        ScanProcessWindows(desk, items, kExePath);
        return items.Count();
    }

    FakeDesktop desk{936};
    WindowId target = 0;
};

void BM_ScanWithTitleList(benchmark::State& state) {
    TitleListDesktop desktop(/*withFile=*/true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(desktop.Scan());
    }
}
BENCHMARK(BM_ScanWithTitleList)->Unit(benchmark::kMillisecond);

void BM_ScanWithoutTitleList(benchmark::State& state) {
    TitleListDesktop desktop(/*withFile=*/false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(desktop.Scan());
    }
}
BENCHMARK(BM_ScanWithoutTitleList)->Unit(benchmark::kMillisecond);

// Median of some scans, in milliseconds of processor time, so that other work on the machine
// does not count.
double MedianScanMs(TitleListDesktop& desktop) {
    std::vector<double> times;
    for (int run = 0; run < 21; ++run) {
        const std::clock_t start = std::clock();
        benchmark::DoNotOptimize(desktop.Scan());
        times.push_back(1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

void ReportTitleList(std::ostream& out) {
    TitleListDesktop withFile(true);
    TitleListDesktop withoutFile(false);
    // The file must really add the last line's window, and no file nothing.
    TreeItemList items;
    ScanProcessWindows(withFile.desk, items, kExePath);
    if (items.Count() != kProcesses + 1 ||
        std::none_of(items.Items().begin(), items.Items().end(),
                     [&](const TreeItem& item) { return item.data == withFile.target; })) {
        throw std::runtime_error("the title list did not add the window of its last line");
    }
    if (withoutFile.Scan() != kProcesses) {
        throw std::runtime_error("the scan without a file added an entry");
    }
    char line[96];
    std::snprintf(line, sizeof line, "title list ms: %.2f (without a file: %.2f)\n",
                  MedianScanMs(withFile), MedianScanMs(withoutFile));
    out << line;
    // Nearly all of the difference is the window lookups, one per line of the file.
    withFile.desk.ResetCalls();
    withFile.Scan();
    withoutFile.desk.ResetCalls();
    withoutFile.Scan();
    out << "title list desktop calls: " << withFile.desk.Calls()
        << " (without a file: " << withoutFile.desk.Calls() << ")\n";
}
BENCH_REPORT(title_list, ReportTitleList);

} // namespace
