// --diff of two captures of one system against printing both captures as text, the
// baseline measured in turn within each iteration (bench/support/InterleavedRatio.h):
//   Diff/<n>  what `ruroviz-print --diff OLD NEW` does, from the two snapshot texts to the
//             last byte out (read both, compare, write the lines into /dev/null), against
//             what `ruroviz-print --snapshot OLD` and `--snapshot NEW` do: within 1.3 times
//             the time;
//   peak heap the most heap the diff holds at once against the larger of the two prints:
//             within 3 times.
// The captures are of a generated system of <n> processes with 40 modules each (2,000 by
// default; 25,000, a million modules, with --large), taken a moment apart: every process's
// memory counters changed, one in ten processes ended and another started under its id,
// one in twenty loaded a module at another base. With --check the run exits 1 when a
// target is missed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/CountedHeap.h"
#include "bench/support/Flags.h"
#include "bench/support/GeneratedSnapshot.h"
#include "bench/support/InterleavedRatio.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tools/ruroviz-print/SnapshotDiff.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace {

using namespace ruroviz;

constexpr int kModulesPerProcess = 40;

// The same system a moment later.
snapshot::Snapshot Later(snapshot::Snapshot system) {
    auto& processes = *system.processes;
    for (std::size_t p = 0; p < processes.size(); ++p) {
        auto& process = processes[p];
        process.memoryCounters->WorkingSetSize += 4096 * (p + 1);
        process.native->vmCounters->WorkingSetSize = process.memoryCounters->WorkingSetSize;
        if (p % 10 == 3) {
            process.times->creation += 1;
            (*process.modules)[0].fileName = "C:\\apps\\started" + std::to_string(p) + ".exe";
        }
        if (p % 20 == 7) {
            auto& info = *(*process.modules)[5].info;
            info.lpBaseOfDll += 0x8000000;
        }
    }
    return system;
}

struct Captures {
    std::string older;
    std::string newer;
};

const Captures& CapturesOf(int processes) {
    static std::map<int, std::unique_ptr<Captures>> captures;
    auto& capture = captures[processes];
    if (!capture) {
        const snapshot::Snapshot system = bench::GeneratedSnapshot(processes, kModulesPerProcess);
        capture = std::make_unique<Captures>(
            Captures{snapshot::WriteSnapshot(system), snapshot::WriteSnapshot(Later(system))});
    }
    return *capture;
}

std::ofstream& Discard() {
    static std::ofstream null("/dev/null", std::ios::binary);
    return null;
}

void Write(const std::string& out) {
    Discard().write(out.data(), static_cast<std::streamsize>(out.size()));
}

void PrintText(const std::string& text) {
    snapshot::SnapshotServices replay(snapshot::ParseSnapshot(text, "generated"));
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, replay, messages).EnumProcess();
    Write(RenderTreeText(tree));
}

// Returns whether the two differ, so that nothing of the diff is optimized away.
bool PrintDiff(const Captures& captures) {
    const DiffResult result = DiffSnapshots(snapshot::ParseSnapshot(captures.older, "old"),
                                            snapshot::ParseSnapshot(captures.newer, "new"));
    Write(RenderDiffText(result));
    return result.differ;
}

void Diff(benchmark::State& state) {
    const Captures& captures = CapturesOf(static_cast<int>(state.range(0)));
    bench::MeasureInterleaved(
        state,
        [&] {
            PrintText(captures.older);
            PrintText(captures.newer);
        },
        [&] { benchmark::DoNotOptimize(PrintDiff(captures)); });
}

// The most heap `run` holds at once beyond what was live before it.
template <typename Run>
double PeakHeapOf(Run run) {
    bench::ResetPeakHeapBytes();
    const std::size_t before = bench::LiveHeapBytes();
    run();
    return static_cast<double>(bench::PeakHeapBytes() - before);
}

bool PrintPeaks(int processes) {
    const Captures& captures = CapturesOf(processes);
    const double older = PeakHeapOf([&] { PrintText(captures.older); });
    const double newer = PeakHeapOf([&] { PrintText(captures.newer); });
    const double diff = PeakHeapOf([&] { PrintDiff(captures); });
    const double prints = std::max(older, newer);
    std::printf(
        "peak heap: print as text %.1f MB and %.1f MB, diff %.1f MB (snapshots of %.1f MB and "
        "%.1f MB, %d modules each)\n",
        older / 1e6, newer / 1e6, diff / 1e6, static_cast<double>(captures.older.size()) / 1e6,
        static_cast<double>(captures.newer.size()) / 1e6, processes * kModulesPerProcess);
    return bench::PrintTarget(
        "peak heap, diff / print both as text, " + std::to_string(processes) + " processes",
        diff / prints, 3);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const bool checking = bench::TakeFlag(args, "--check");
    const int processes = bench::TakeFlag(args, "--large") ? 25000 : 2000;
    benchmark::RegisterBenchmark("Diff", Diff)
        ->Arg(processes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    bench::InterleavedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const std::string n = std::to_string(processes);
    bool met = bench::PrintTarget("time, diff / print both as text, " + n + " processes",
                                  reporter.RatioOf("Diff/" + n + "/manual_time"), 1.3);
    met = PrintPeaks(processes) && met;
    benchmark::Shutdown();
    if (checking && !met) {
        std::printf("a target was missed\n");
        return 1;
    }
    return 0;
}
