// The title-list step at the end of a scan: a Config.txt of 10,000 lines whose last line names
// a window, in ASCII and in GBK that reads as UTF-8 too (each line then looked up both ways),
// beside the same scan with no file (the two default titles, neither of which exists).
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

enum class TitleFile {
    None,
    Ascii,
    // GBK whose bytes are valid UTF-8 too, so every line is looked up in both readings.
    GbkAlsoUtf8,
};

// 学习 N - 通知 in GBK (D1 A7 CF B0, CD A8 D6 AA): valid UTF-8 as well.
std::string GbkAlsoUtf8Line(std::size_t number) {
    return "\xD1\xA7\xCF\xB0 " + std::to_string(number) + " - \xCD\xA8\xD6\xAA";
}

// 200 programs with five windows each; only the first of each is its main window, so the
// others are left for the title list. The file names 9,999 titles that no window has, in the
// same style as the real ones, and then the fourth window of the last program.
struct TitleListDesktop {
    explicit TitleListDesktop(TitleFile kind) {
        for (std::size_t p = 0; p < kProcesses; ++p) {
            desk.AddProcess(static_cast<ProcessId>(4 * p + 100),
                            Ascii("app" + std::to_string(p) + ".exe"));
        }
        for (std::size_t w = 0; w < kWindows; ++w) {
            const std::size_t p = w % kProcesses;
            const std::u16string title = kind == TitleFile::GbkAlsoUtf8
                                             ? desk.Ansi().Decode(GbkAlsoUtf8Line(w))
                                             : Ascii("Document " + std::to_string(w) + " - Editor");
            target = desk.AddWindow(static_cast<ProcessId>(4 * p + 100), title);
        }
        if (kind == TitleFile::None) {
            return;
        }
        const auto line = [&](std::size_t number) {
            return kind == TitleFile::GbkAlsoUtf8
                       ? GbkAlsoUtf8Line(number)
                       : "Document " + std::to_string(number) + " - Editor";
        };
        std::string file;
        for (std::size_t i = 0; i + 1 < kLines; ++i) {
            file += line(100000 + i) + "\r\n";
        }
        file += line(kWindows - 1) + "\r\n";
        desk.PutFile(kConfigPath, file);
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
    TitleListDesktop desktop(TitleFile::Ascii);
    for (auto _ : state) {
        benchmark::DoNotOptimize(desktop.Scan());
    }
}
BENCHMARK(BM_ScanWithTitleList)->Unit(benchmark::kMillisecond);

void BM_ScanWithoutTitleList(benchmark::State& state) {
    TitleListDesktop desktop(TitleFile::None);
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
    TitleListDesktop withFile(TitleFile::Ascii);
    TitleListDesktop readsBothWays(TitleFile::GbkAlsoUtf8);
    TitleListDesktop withoutFile(TitleFile::None);
    // Each file must really add the last line's window, and no file nothing.
    for (TitleListDesktop* desktop : {&withFile, &readsBothWays}) {
        TreeItemList items;
        ScanProcessWindows(desktop->desk, items, kExePath);
        if (items.Count() != kProcesses + 1 ||
            std::none_of(items.Items().begin(), items.Items().end(),
                         [&](const TreeItem& item) { return item.data == desktop->target; })) {
            throw std::runtime_error("the title list did not add the window of its last line");
        }
    }
    if (withoutFile.Scan() != kProcesses) {
        throw std::runtime_error("the scan without a file added an entry");
    }
    char line[128];
    std::snprintf(line, sizeof line,
                  "title list ms: %.2f (GBK that reads as UTF-8 too: %.2f; without a file: %.2f)\n",
                  MedianScanMs(withFile), MedianScanMs(readsBothWays), MedianScanMs(withoutFile));
    out << line;
    // Nearly all of the difference is the window lookups, one per line of the file and reading.
    std::size_t calls[3];
    TitleListDesktop* desktops[3] = {&withFile, &readsBothWays, &withoutFile};
    for (std::size_t i = 0; i < 3; ++i) {
        desktops[i]->desk.ResetCalls();
        desktops[i]->Scan();
        calls[i] = desktops[i]->desk.Calls();
    }
    out << "title list desktop calls: " << calls[0] << " (GBK that reads as UTF-8 too: " << calls[1]
        << "; without a file: " << calls[2] << ")\n";
}
BENCH_REPORT(title_list, ReportTitleList);

} // namespace
