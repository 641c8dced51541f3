#pragma once

// A ratio measured with its baseline in turn, within each iteration, so that both see the
// same machine (a loaded CI machine changes from one second to the next): the run's
// "ratio" counter is the subject's summed time over the baseline's. With
// --benchmark_repetitions the median of the repetitions stands for the run.

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ruroviz::bench {

// The processor time of `clock` (this thread's, this process's), in seconds: unlike the
// wall clock it does not count the time other processes of a loaded machine take the
// processor away.
inline double CpuSeconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double ThreadSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

// Runs `baseline` then `subject` once an iteration, each returning the seconds it took
// (where it measures them itself: in a process of its own, say); the iteration's time is
// both.
template <typename Baseline, typename Subject>
void MeasureInterleavedSeconds(benchmark::State& state, Baseline baseline, Subject subject) {
    double base = 0;
    double measured = 0;
    for (auto _ : state) {
        const double first = baseline();
        const double second = subject();
        base += first;
        measured += second;
        state.SetIterationTime(first + second);
    }
    state.counters["ratio"] = measured / base;
}

// Runs `baseline` then `subject` once an iteration, timed in this thread's processor time
// (system calls included).
template <typename Baseline, typename Subject>
void MeasureInterleaved(benchmark::State& state, Baseline baseline, Subject subject) {
    const auto timed = [](auto& work) {
        return [&work] {
            const double start = ThreadSeconds();
            work();
            return ThreadSeconds() - start;
        };
    };
    MeasureInterleavedSeconds(state, timed(baseline), timed(subject));
}

// Each run's "ratio" counter kept by name: its median where there are repetitions.
class InterleavedRatios {
  public:
    using Run = benchmark::BenchmarkReporter::Run;

    void Collect(const std::vector<Run>& runs) {
        for (const Run& run : runs) {
            const auto ratio = run.counters.find("ratio");
            if (ratio == run.counters.end()) {
                continue;
            }
            if (run.run_type == Run::RT_Iteration) {
                ratios_.try_emplace(run.run_name.str(), ratio->second.value);
            } else if (run.aggregate_name == "median") {
                ratios_[run.run_name.str()] = ratio->second.value;
            }
        }
    }

    // 0 where `name` did not run.
    double RatioOf(std::string_view name) const {
        const auto it = ratios_.find(name);
        return it == ratios_.end() ? 0.0 : it->second;
    }

  private:
    std::map<std::string, double, std::less<>> ratios_;
};

// The table as usual, and each run's ratio kept by name.
class InterleavedReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ratios_.Collect(runs);
        ConsoleReporter::ReportRuns(runs);
    }

    double RatioOf(std::string_view name) const { return ratios_.RatioOf(name); }

  private:
    InterleavedRatios ratios_;
};

// Prints `label`, `ratio` and its target; true where the target is met (or nothing ran).
inline bool PrintTarget(std::string_view label, double ratio, double atMost) {
    if (ratio == 0.0) {
        // A filter left it out, or its run was renamed: bench/check.sh, which filters
        // nothing, fails on this line.
        std::printf("%-60.*s not measured  (target <= %g)\n", static_cast<int>(label.size()),
                    label.data(), atMost);
        return true;
    }
    const bool met = ratio <= atMost;
    std::printf("%-60.*s %6.2f  (target <= %g)%s\n", static_cast<int>(label.size()), label.data(),
                ratio, atMost, met ? "" : "  MISSED");
    return met;
}

}  // namespace ruroviz::bench
