// SPDX-License-Identifier: MIT
// Times every exported function on its typical and worst input beside the
// ways a host would do without the library, in one binary and one run, and
// prints the median ratios at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cases.hpp"

namespace {

// Keeps the median time of each case.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    std::map<std::string, double> median;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                median[run.run_name.str()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv) {
    for (const auto &c : bench_cases::cases)
        benchmark::RegisterBenchmark(c.name, [run = c.run](benchmark::State &state) {
            for (auto _ : state) run();
        });

    // Medians of repeated runs unless told otherwise.
    std::vector<char *> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9", aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions.data(), aggregates.data()});
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const char *const pairs[][2] = {
        {"convertApproxFreqToPitchString/typical", "user:nearestNoteName/typical"},
        {"convertApproxFreqToPitchString/worst", "user:nearestNoteName/worst"},
        {"convertPitchToFreq/typical", "user:noteFrequency/typical"},
        {"convertPitchToFreq/worst", "user:noteFrequency/worst"},
    };
    std::printf("\nmedian time per call, library / host's own way:\n");
    for (const auto &pair : pairs) {
        const auto lib = reporter.median.find(pair[0]), user = reporter.median.find(pair[1]);
        if (lib == reporter.median.end() || user == reporter.median.end()) continue;
        std::printf("  %-40s %7.2f ns  %-28s %7.2f ns  ratio %.2f\n", pair[0], lib->second, pair[1], user->second,
                    lib->second / user->second);
    }
    return 0;
}
