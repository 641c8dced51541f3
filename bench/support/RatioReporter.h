#pragma once

// The console report of a benchmark run that also keeps each run's time, so that a
// benchmark's main can print the ratios it is held to after the table: every goal is a
// ratio against a baseline measured in the same run. The work measured is the process's
// own (the Qt benchmark draws offscreen), so the time is processor time (the benchmark
// thread's, system calls included), which a loaded machine does not stretch as it does
// the wall clock.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruroviz::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median stands for the run.
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                seconds_.try_emplace(run.run_name.str(), TimeOf(run));
            } else if (run.aggregate_name == "median") {
                seconds_[run.run_name.str()] = TimeOf(run);
            }
        }
    }

    // The time of run `a` over that of run `b`; 0 where either did not run.
    double Ratio(std::string_view a, std::string_view b) const {
        const auto x = seconds_.find(a);
        const auto y = seconds_.find(b);
        return x == seconds_.end() || y == seconds_.end() ? 0.0 : x->second / y->second;
    }

    // One line: the label, the ratio of `a` over `b`, and the goal it is held to if any,
    // marked MISSED where the ratio is above it (bench/check.sh measures such a goal
    // again). False where the goal is missed.
    bool PrintRatio(std::string_view label, std::string_view a, std::string_view b,
                    std::optional<double> atMost = std::nullopt) const {
        const double ratio = Ratio(a, b);
        const bool met = !atMost || ratio <= *atMost;
        std::printf("%-52.*s %6.2f", static_cast<int>(label.size()), label.data(), ratio);
        if (atMost) {
            std::printf("  (target <= %g)%s", *atMost, met ? "" : "  MISSED");
        }
        std::printf("\n");
        return met;
    }

  private:
    static double TimeOf(const Run& run) { return run.GetAdjustedCPUTime(); }

    std::map<std::string, double, std::less<>> seconds_;
};

// Runs the benchmarks named on the command line, then `printRatios` with the results.
inline int RunAndPrintRatios(int argc, char** argv,
                             const std::function<void(const RatioReporter&)>& printRatios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace ruroviz::bench
