// The printer's two outputs of one tree against each other, measured in turn within each
// iteration (bench/support/InterleavedRatio.h):
//   Print/<n>   what `ruroviz-print --snapshot FILE` does for each format, from the snapshot
//               text to the last byte out (read, replay, build, write into /dev/null): the
//               JSON output of a tree within 1.15 times the text output's time and 1.2 times
//               its peak heap; for the 20,000 processes of a large server (--large) within 2
//               times the time and 1.5 times the peak heap;
//   Find/<n>    `ruroviz-print --snapshot FILE --find TEXT` against printing the tree as text,
//               from the snapshot text to the last byte out: within 1.3 times the time (a
//               text every process's module list holds, so a line for each process);
//   Output/<n>  the writing alone, the tree document (WriteTreeJson) against the indented
//               text (RenderTreeText): within 3 times the time, and no more time a byte than
//               the text (the document has about three times its bytes, escaped alike).
// The trees are those of generated systems of <n> processes with 40 modules each: 2,000 by
// default, 20,000 with --large. With --check the run exits 1 when a target is missed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/CountedHeap.h"
#include "bench/support/Flags.h"
#include "bench/support/GeneratedSnapshot.h"
#include "bench/support/InterleavedRatio.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tools/ruroviz-print/PrintOptions.h"
#include "tools/ruroviz-print/TreeFind.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace {

using namespace ruroviz;

constexpr int kModulesPerProcess = 40;
constexpr double kFindTarget = 1.3;
constexpr double kOutputTarget = 3.0;

struct Fixture {
    std::string text;  // the snapshot file
    TreeView tree;     // its tree, built once
    RecordedMessages messages;
};

const Fixture& FixtureOf(int processes) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[processes];
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
        fixture->text =
            snapshot::WriteSnapshot(bench::GeneratedSnapshot(processes, kModulesPerProcess));
        snapshot::SnapshotServices replay(snapshot::ParseSnapshot(fixture->text, "generated"));
        ProcessTreeBuilder(fixture->tree, replay, fixture->messages).EnumProcess();
    }
    return *fixture;
}

std::ofstream& Discard() {
    static std::ofstream null("/dev/null", std::ios::binary);
    return null;
}

void WriteText(const Fixture& fixture) {
    const std::string text = RenderTreeText(fixture.tree);
    Discard().write(text.data(), static_cast<std::streamsize>(text.size()));
}

void WriteJson(const Fixture& fixture) {
    WriteTreeJson(Discard(), fixture.tree, fixture.messages.Messages());
}

// The printer's whole run on the snapshot text, in one format.
template <typename Output>
void PrintSnapshot(const std::string& text, Output output) {
    snapshot::SnapshotServices replay(snapshot::ParseSnapshot(text, "generated"));
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, replay, messages).EnumProcess();
    output(tree, messages);
}

void PrintText(const std::string& text) {
    PrintSnapshot(text, [](const TreeView& tree, const RecordedMessages&) {
        const std::string out = RenderTreeText(tree);
        Discard().write(out.data(), static_cast<std::streamsize>(out.size()));
    });
}

void PrintJson(const std::string& text) {
    PrintSnapshot(text, [](const TreeView& tree, const RecordedMessages& messages) {
        WriteTreeJson(Discard(), tree, messages.Messages());
    });
}

// What --find does: the tree with the printer's path separator, the search, the lines.
void PrintFound(const std::string& text) {
    snapshot::SnapshotServices replay(snapshot::ParseSnapshot(text, "generated"));
    TreeView tree;
    tree.SetPathSeparator(std::string(kPrintPathSeparator));
    RecordedMessages messages;
    ProcessTreeBuilder(tree, replay, messages).EnumProcess();
    const std::string out = RenderFoundText(tree, FindNodes(tree, FindQuery{"module7.dll"}));
    Discard().write(out.data(), static_cast<std::streamsize>(out.size()));
}

void Find(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    bench::MeasureInterleaved(
        state, [&] { PrintText(fixture.text); }, [&] { PrintFound(fixture.text); });
}

void Output(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    bench::MeasureInterleaved(
        state, [&] { WriteText(fixture); }, [&] { WriteJson(fixture); });
}

void Print(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    bench::MeasureInterleaved(
        state, [&] { PrintText(fixture.text); }, [&] { PrintJson(fixture.text); });
}

// The most heap `run` holds at once beyond what was live before it.
template <typename Run>
double PeakHeapOf(Run run) {
    bench::ResetPeakHeapBytes();
    const std::size_t before = bench::LiveHeapBytes();
    run();
    return static_cast<double>(bench::PeakHeapBytes() - before);
}

struct Target {
    std::string label;
    std::string run;
    double atMost;
};

struct Targets {
    double time;
    double heap;
};

// The peak heaps, measured once each (the heap is the same every time).
bool PrintPeaks(int processes, const Targets& targets) {
    const Fixture& fixture = FixtureOf(processes);
    const std::string n = ", " + std::to_string(processes) + " processes";
    const double text = PeakHeapOf([&] { WriteText(fixture); });
    const double json = PeakHeapOf([&] { WriteJson(fixture); });
    const double printText = PeakHeapOf([&] { PrintText(fixture.text); });
    const double printJson = PeakHeapOf([&] { PrintJson(fixture.text); });
    std::printf(
        "peak heap: writing text %.1f MB, writing JSON %.1f MB; print as text %.1f MB, "
        "as JSON %.1f MB (snapshot of %.1f MB)\n",
        text / 1e6, json / 1e6, printText / 1e6, printJson / 1e6,
        static_cast<double>(fixture.text.size()) / 1e6);
    return bench::PrintTarget("peak heap, print as JSON / as text" + n, printJson / printText,
                              targets.heap);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const bool checking = bench::TakeFlag(args, "--check");
    const int processes = bench::TakeFlag(args, "--large") ? 20000 : 2000;
    benchmark::RegisterBenchmark("Output", Output)
        ->Arg(processes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Print", Print)
        ->Arg(processes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Find", Find)
        ->Arg(processes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    bench::InterleavedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const std::string n = std::to_string(processes);
    const Targets targets = processes > 2000 ? Targets{2, 1.5} : Targets{1.15, 1.2};
    const Fixture& fixture = FixtureOf(processes);
    const double bytes = static_cast<double>(RenderTreeJson(fixture.tree, {}).size()) /
                         static_cast<double>(RenderTreeText(fixture.tree).size());
    const double output = reporter.RatioOf("Output/" + n + "/manual_time");
    bool met = bench::PrintTarget("time, writing alone, JSON / text, " + n + " processes", output,
                                  kOutputTarget);
    std::printf("(the document has %.2f times the text's bytes)\n", bytes);
    met = bench::PrintTarget("time a byte, writing alone, JSON / text, " + n + " processes",
                             output / bytes, 1.0) &&
          met;
    met = bench::PrintTarget("time, print as JSON / as text, " + n + " processes",
                             reporter.RatioOf("Print/" + n + "/manual_time"), targets.time);
    met = bench::PrintTarget("time, --find / print as text, " + n + " processes",
                             reporter.RatioOf("Find/" + n + "/manual_time"), kFindTarget) &&
          met;
    met = PrintPeaks(processes, targets) && met;
    benchmark::Shutdown();
    if (checking && !met) {
        std::printf("a target was missed\n");
        return 1;
    }
    return 0;
}
