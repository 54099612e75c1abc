// The process window scan on a busy desktop: 500 processes and 5,000 top-level windows.
#include "desktop/fake_desktop.h"
#include "inventory/tree_items.h"
#include "inventory/window_scan.h"
#include "tests/bench/bench_report.h"
#include "tests/support/per_process_scan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using desktop::FakeDesktop;
using desktop::ProcessId;
using desktop::WindowId;

namespace {

constexpr std::size_t kProcesses = 500;
constexpr std::size_t kWindows = 5000;
const std::u16string kExePath = u"C:\\Tools\\Tarnwick.exe";

std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A session as a busy machine has it: system processes and services without windows, the
// shell with many, programs with a handful each (most of them hidden, a good share owned by
// another window of the program, a few owned by the shell's), a few programs whose windows are
// all owned, and titles empty, short, Chinese or longer than an entry shows.
class BusyDesktop {
  public:
    BusyDesktop() : random_(5000) {
        struct Plan {
            ProcessId id;
            std::u16string exeName;
            std::size_t weight; // share of the windows
            bool allOwned;
        };
        std::vector<Plan> plans;
        const auto add = [&](const std::u16string& exeName, std::size_t weight,
                             bool allOwned = false) {
            plans.push_back({static_cast<ProcessId>(4 * plans.size()), exeName, weight, allOwned});
        };
        add(u"[System Process]", 0);
        add(u"System", 0);
        add(u"smss.exe", 0);
        add(u"csrss.exe", 2);
        add(u"lsass.exe", 0);
        add(u"explorer.exe", 30);
        add(u"ctfmon.exe", 2);
        add(u"Tarnwick.exe", 3);
        for (int i = 0; i < 12; ++i) {
            add(u"svchost.exe", 0);
        }
        while (plans.size() < kProcesses) {
            const std::size_t n = plans.size();
            const bool service = Chance(10);
            add(Ascii("app" + std::to_string(n) + ".exe"), service ? 0 : 1 + Pick(20),
                !service && Chance(2));
        }

        // Which process each window belongs to, in z-order (top first).
        std::vector<std::size_t> owners;
        std::size_t totalWeight = 0;
        for (const Plan& plan : plans) {
            totalWeight += plan.weight;
        }
        for (std::size_t p = 0; p < plans.size(); ++p) {
            // Every process with a share gets at least one window.
            const std::size_t count = std::max<std::size_t>(
                plans[p].weight ? 1 : 0, plans[p].weight * kWindows / totalWeight);
            owners.insert(owners.end(), count, p);
        }
        while (owners.size() < kWindows) {
            owners.push_back(owners[Pick(owners.size())]);
        }
        owners.resize(kWindows);
        std::shuffle(owners.begin(), owners.end(), random_);

        for (const Plan& plan : plans) {
            desk.AddProcess(plan.id, plan.exeName);
        }
        std::vector<std::vector<WindowId>> windowsOf(plans.size());
        const std::size_t shell = 5;
        for (std::size_t p : owners) {
            const Plan& plan = plans[p];
            WindowId owner = 0;
            if (plan.allOwned || Chance(5)) {
                owner = windowsOf[shell].empty() ? 0xDEAD0 : windowsOf[shell].front();
            } else if (!windowsOf[p].empty() && Chance(35)) {
                owner = windowsOf[p][Pick(windowsOf[p].size())];
            }
            windowsOf[p].push_back(desk.AddWindow(plan.id, Title(), !Chance(60), owner));
        }
    }

    FakeDesktop desk{936};

  private:
    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }
    bool Chance(std::size_t percent) { return Pick(100) < percent; }

    std::u16string Title() {
        static const std::u16string words[] = {u"Document", u"Untitled", u"Settings", u"Mail",
                                               u"Inbox",    u"Project",  u"- Editor", u"Player"};
        const std::size_t kind = Pick(100);
        if (kind < 30) {
            return u"";
        }
        if (kind < 40) {
            return u"文档 - 记事本";
        }
        std::u16string title;
        const std::size_t count = kind < 42 ? 20 : 1 + Pick(5);
        for (std::size_t i = 0; i < count; ++i) {
            title += words[Pick(std::size(words))] + u" ";
        }
        return title;
    }

    std::mt19937 random_;
};

void BM_ScanProcessWindows(benchmark::State& state) {
    BusyDesktop busy;
    std::size_t entries = 0;
    for (auto _ : state) {
        TreeItemList items;
        ScanProcessWindows(busy.desk, items, kExePath);
        entries = items.Count();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ScanProcessWindows)->Unit(benchmark::kMillisecond);

// The same scan with one window search per process, for comparison.
void BM_ScanProcessWindowsPerProcess(benchmark::State& state) {
    BusyDesktop busy;
    for (auto _ : state) {
        TreeItemList items;
        ScanProcessWindowsPerProcess(busy.desk, items, kExePath);
        benchmark::DoNotOptimize(items.Count());
    }
}
BENCHMARK(BM_ScanProcessWindowsPerProcess)->Unit(benchmark::kMillisecond);

// The desktop calls of one scan, against those of the same scan with one window search per
// process.
void ReportScanCalls(std::ostream& out) {
    BusyDesktop busy;
    TreeItemList items;
    busy.desk.ResetCalls();
    ScanProcessWindows(busy.desk, items, kExePath);
    const std::size_t scanCalls = busy.desk.Calls();

    TreeItemList perProcessItems;
    busy.desk.ResetCalls();
    ScanProcessWindowsPerProcess(busy.desk, perProcessItems, kExePath);
    const std::size_t perProcessCalls = busy.desk.Calls();

    if (items.Items().size() != perProcessItems.Items().size() ||
        !std::equal(items.Items().begin(), items.Items().end(), perProcessItems.Items().begin(),
                    [](const TreeItem& a, const TreeItem& b) {
                        return a.text == b.text && a.data == b.data;
                    })) {
        throw std::runtime_error("the scan and the per-process walk list different entries");
    }
    out << "scan calls: " << scanCalls << " (per-process walk: " << perProcessCalls << ")\n";
}
BENCH_REPORT(scan, ReportScanCalls);

} // namespace
