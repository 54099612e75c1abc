// Lines a benchmark file prints beside the timing table (call counts, sizes of the data), so that
// one program gives every figure of a section. A file registers a function with
//   BENCH_REPORT(name, function);
// and bench_main runs, after the benchmarks, each report whose name matches --report_filter
// (a regular expression, searched; all reports when it is not given), in order of name.
// A report that throws makes the program fail.
#pragma once

#include <ostream>

namespace bench {

using ReportFunction = void (*)(std::ostream& out);

// Returns true, so that registration can initialise a constant at namespace scope.
bool RegisterReport(const char* name, ReportFunction report);

} // namespace bench

#define BENCH_REPORT(name, function)                                                               \
    [[maybe_unused]] static const bool benchReport_##name = ::bench::RegisterReport(#name, function)
