// What ten times the processes cost: a snapshot of 100,000 processes against one of 10,000,
// measured in turn within each iteration (bench/support/InterleavedRatio.h), from the
// snapshot's text to its built tree (read, replay, build: the printer's run before its
// output), each in a process of its own as a printer's run is (bench/support/FreshProcess.h).
// Generated systems of one module a process (the program, with a file of 64 bytes), every record
// filled. Time and peak heap (measured once each) within 10.5 times. With --check the run exits 1
// when a target is missed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/CountedHeap.h"
#include "bench/support/Flags.h"
#include "bench/support/FreshProcess.h"
#include "bench/support/GeneratedSnapshot.h"
#include "bench/support/InterleavedRatio.h"
#include "bench/support/SilentMessages.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tree/Builder.h"

namespace {

using namespace ruroviz;

constexpr int kFewer = 10'000;
constexpr int kMore = 100'000;
constexpr double kTarget = 10.5;

std::string TextOf(int processes) {
    return snapshot::WriteSnapshot(bench::GeneratedSnapshot(processes, 1, 64));
}

const std::string& Fewer() {
    static const std::string text = TextOf(kFewer);
    return text;
}

const std::string& More() {
    static const std::string text = TextOf(kMore);
    return text;
}

// Read, replay and build: a snapshot's text as the printer holds it before its output.
struct BuiltTree {
    explicit BuiltTree(const std::string& text)
        : replay(snapshot::ParseSnapshot(text, "generated")) {
        bench::SilentMessages messages;
        ProcessTreeBuilder(tree, replay, messages).EnumProcess();
    }
    snapshot::SnapshotServices replay;
    TreeView tree;
};

// The tree's node count.
std::uint32_t ReadAndBuild(const std::string& text) { return BuiltTree(text).tree.Size(); }

// The same in a child that ends as soon as its tree stands: its memory goes back with the
// process, as a printer's does once its output is written, and taking a million records
// apart one by one is no part of the run this measures.
double SecondsToBuiltTree(const std::string& text) {
    return bench::SecondsInFreshProcess([&text] { benchmark::DoNotOptimize(new BuiltTree(text)); });
}

// A smaller run's time varies more from one run to the next (a tenth of the work meets a
// tenth of the machine's moments): it is the mean of ten.
constexpr int kFewerRuns = 10;

void Scale(benchmark::State& state) {
    // Made here: a child would make them anew each time, within its measure.
    Fewer();
    More();
    bench::MeasureInterleavedSeconds(
        state,
        [] {
            double seconds = 0;
            for (int run = 0; run < kFewerRuns; ++run) {
                seconds += SecondsToBuiltTree(Fewer());
            }
            return seconds / kFewerRuns;
        },
        [] { return SecondsToBuiltTree(More()); });
}

// The same run after run in this one process, without a target: the smaller run finds its
// memory mapped by the runs before it, the larger one does not.
void ScaleInOneProcess(benchmark::State& state) {
    bench::MeasureInterleaved(
        state, [] { benchmark::DoNotOptimize(ReadAndBuild(Fewer())); },
        [] { benchmark::DoNotOptimize(ReadAndBuild(More())); });
}

// The two steps apart, reported without a target: where the time goes.
void ScaleRead(benchmark::State& state) {
    bench::MeasureInterleaved(
        state, [] { benchmark::DoNotOptimize(snapshot::ParseSnapshot(Fewer(), "generated")); },
        [] { benchmark::DoNotOptimize(snapshot::ParseSnapshot(More(), "generated")); });
}

std::uint32_t Build(snapshot::SnapshotServices& replay) {
    TreeView tree;
    bench::SilentMessages messages;
    ProcessTreeBuilder(tree, replay, messages).EnumProcess();
    return tree.Size();
}

void ScaleBuild(benchmark::State& state) {
    snapshot::SnapshotServices fewer(snapshot::ParseSnapshot(Fewer(), "generated"));
    snapshot::SnapshotServices more(snapshot::ParseSnapshot(More(), "generated"));
    bench::MeasureInterleaved(
        state, [&] { benchmark::DoNotOptimize(Build(fewer)); },
        [&] { benchmark::DoNotOptimize(Build(more)); });
}

double PeakHeapOf(const std::string& text) {
    bench::ResetPeakHeapBytes();
    const std::size_t before = bench::LiveHeapBytes();
    benchmark::DoNotOptimize(ReadAndBuild(text));
    return static_cast<double>(bench::PeakHeapBytes() - before);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const bool checking = bench::TakeFlag(args, "--check");
    // A run of 1.3 s on a loaded machine varies by a twentieth: the median of five stands.
    benchmark::RegisterBenchmark("Scale/100000", Scale)
        ->Repetitions(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ScaleInOneProcess/100000", ScaleInOneProcess)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ScaleRead/100000", ScaleRead)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ScaleBuild/100000", ScaleBuild)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    bench::InterleavedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    bool met = bench::PrintTarget("time, read and built, 100,000 / 10,000 processes",
                                  reporter.RatioOf("Scale/100000/repeats:5/manual_time"), kTarget);
    std::printf("%-60s %6.2f  (no target)\n", "the same, run after run in one process",
                reporter.RatioOf("ScaleInOneProcess/100000/manual_time"));
    std::printf("%-60s %6.2f  (no target)\n", "time, read alone, 100,000 / 10,000 processes",
                reporter.RatioOf("ScaleRead/100000/manual_time"));
    std::printf("%-60s %6.2f  (no target)\n", "time, built alone, 100,000 / 10,000 processes",
                reporter.RatioOf("ScaleBuild/100000/manual_time"));
    const double fewer = PeakHeapOf(Fewer());
    const double more = PeakHeapOf(More());
    std::printf(
        "peak heap: %.0f MB for 10,000 processes, %.0f MB for 100,000 (snapshots of %.0f "
        "and %.0f MB)\n",
        fewer / 1e6, more / 1e6, static_cast<double>(Fewer().size()) / 1e6,
        static_cast<double>(More().size()) / 1e6);
    met = bench::PrintTarget("peak heap, read and built, 100,000 / 10,000 processes", more / fewer,
                             kTarget) &&
          met;
    benchmark::Shutdown();
    if (checking && !met) {
        std::printf("a target was missed\n");
        return 1;
    }
    return 0;
}
