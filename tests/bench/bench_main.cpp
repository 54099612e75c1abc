// Runs the registered benchmarks, then the registered reports (bench_report.h).
#include "tests/bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

namespace bench {

namespace {

struct Report {
    std::string name;
    ReportFunction function;
};

// Filled while the benchmark files' constants are initialised, before main; a function-local
// list does not depend on the order in which those files are initialised.
std::vector<Report>& Reports() {
    static std::vector<Report> reports;
    return reports;
}

constexpr const char kReportFilterFlag[] = "--report_filter=";

} // namespace

bool RegisterReport(const char* name, ReportFunction report) {
    Reports().push_back({name, report});
    return true;
}

} // namespace bench

int main(int argc, char** argv) {
    // The report filter is ours: take it out before the benchmark library checks the flags.
    std::string reportFilter;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], bench::kReportFilterFlag, sizeof bench::kReportFilterFlag - 1) ==
            0) {
            reportFilter = argv[i] + sizeof bench::kReportFilterFlag - 1;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }

    std::regex filter;
    try {
        filter = std::regex(reportFilter);
    } catch (const std::regex_error& error) {
        std::cerr << "bad --report_filter \"" << reportFilter << "\": " << error.what() << '\n';
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto reports = bench::Reports();
    std::sort(reports.begin(), reports.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    int status = 0;
    for (const auto& report : reports) {
        if (!std::regex_search(report.name, filter)) {
            continue;
        }
        try {
            report.function(std::cout);
        } catch (const std::exception& error) {
            std::cerr << "report " << report.name << " failed: " << error.what() << '\n';
            status = 1;
        }
    }
    std::cout.flush();
    return status;
}
