// The cost of snapshot files and of recording, for generated systems, against baselines
// measured in the same run:
//   SaxParse    the JSON library reading the same text and reporting every token to a
//               handler that does nothing: a well-known tokenizer's floor; the reader, with
//               its own tokenizer, builds the records as the tokens come within twice that;
//   JsonParse   the library parsing the text into a document (what the reader once did);
//   JsonDump    serialising that document again; the writer writes the same layout as it
//               goes (repairing and escaping every text), within three times as long;
//   ReplayBuild building the tree on the replay, which RecordBuild wraps in a recorder;
//   */spread    100,000 modules over 1,000 processes, the baseline of */single, the same
//               modules in one process: a lookup by handle costs the same in both.
// After the runs it prints the ratios the backend is held to, the peak heap of reading a
// file against reading it whole into a document, and the peak heap per byte of the file
// (held to 8) of reading it, and of reading it and building its tree as the printer does,
// for three shapes: 20 MB and 150 MB (10 million) of processes that answer nothing but
// their id (the records' own size shows), and 100,000 modules over 1,000 processes (their
// texts show). The heap is counted as the bytes asked of it, without the allocator's own
// headers. With --check it exits 1 when a target is missed.
//
// Systems of 200 and 2,000 processes with 40 modules run by default; --large adds reading
// the 20,000-process system of a large server (a file of 300 MB) and its peak heap.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/CountedHeap.h"
#include "bench/support/Flags.h"
#include "bench/support/GeneratedSnapshot.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/SilentMessages.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tree/Builder.h"

namespace {

using namespace ruroviz;
using bench::SilentMessages;
using namespace ruroviz::snapshot;

constexpr int kModulesPerProcess = 40;
constexpr int kManyModules = 100'000;
constexpr int kSpreadProcesses = 1'000;

struct Fixture {
    Snapshot snapshot;
    std::string text;
};

// Generated once per shape: `processes` with `modulesPerProcess` each.
const Fixture& FixtureOf(int processes, int modulesPerProcess = kModulesPerProcess) {
    static std::map<std::pair<int, int>, Fixture> fixtures;
    Fixture& fixture = fixtures[{processes, modulesPerProcess}];
    if (fixture.text.empty()) {
        fixture.snapshot = bench::GeneratedSnapshot(processes, modulesPerProcess);
        fixture.text = WriteSnapshot(fixture.snapshot);
    }
    return fixture;
}

const Fixture& FixtureOf(const benchmark::State& state) {
    return FixtureOf(static_cast<int>(state.range(0)));
}

// The 100,000 modules in one process (range 1) or over 1,000 processes (range 0).
const Fixture& ManyModulesOf(const benchmark::State& state) {
    return state.range(0) == 1 ? FixtureOf(1, kManyModules)
                               : FixtureOf(kSpreadProcesses, kManyModules / kSpreadProcesses);
}

void Report(benchmark::State& state, const Fixture& fixture) {
    state.SetBytesProcessed(static_cast<std::int64_t>(fixture.text.size()) * state.iterations());
}

// A SAX handler that takes every token and keeps nothing.
struct IgnoreAll {
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(std::int64_t) { return true; }
    bool number_unsigned(std::uint64_t) { return true; }
    bool number_float(double, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(nlohmann::json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }
};

void SaxParse(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state);
    for (auto _ : state) {
        IgnoreAll handler;
        benchmark::DoNotOptimize(nlohmann::json::sax_parse(fixture.text, &handler));
    }
    Report(state, fixture);
}

void JsonParse(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(fixture.text));
    }
    Report(state, fixture);
}

void Parse(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseSnapshot(fixture.text, "generated"));
    }
    Report(state, fixture);
}

void JsonDump(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state);
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(fixture.text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.dump(1));
    }
    Report(state, fixture);
}

void Write(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteSnapshot(fixture.snapshot));
    }
    Report(state, fixture);
}

void Replay(benchmark::State& state, const Fixture& fixture) {
    SnapshotServices replay(fixture.snapshot);
    SilentMessages messages;
    for (auto _ : state) {
        TreeView tree;
        ProcessTreeBuilder(tree, replay, messages).EnumProcess();
        benchmark::DoNotOptimize(tree.Size());
    }
}

void Record(benchmark::State& state, const Fixture& fixture) {
    SnapshotServices replay(fixture.snapshot);
    SilentMessages messages;
    for (auto _ : state) {
        SnapshotRecorder recorder(replay);
        TreeView tree;
        ProcessTreeBuilder(tree, recorder, messages).EnumProcess();
        benchmark::DoNotOptimize(recorder.TakeSnapshot("now"));
    }
}

void ReplayBuild(benchmark::State& state) { Replay(state, FixtureOf(state)); }
void RecordBuild(benchmark::State& state) { Record(state, FixtureOf(state)); }

std::string ManyModulesText() {
    return FixtureOf(kSpreadProcesses, kManyModules / kSpreadProcesses).text;
}

void ManyModulesParse(benchmark::State& state) {
    const Fixture& fixture = ManyModulesOf(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseSnapshot(fixture.text, "generated"));
    }
}
void ManyModulesReplay(benchmark::State& state) { Replay(state, ManyModulesOf(state)); }
void ManyModulesRecord(benchmark::State& state) { Record(state, ManyModulesOf(state)); }

void SystemSizes(benchmark::internal::Benchmark* b) {
    b->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
}
void LargeSystem(benchmark::internal::Benchmark* b) {
    b->Arg(20000)->Unit(benchmark::kMillisecond);
}
void ModuleShapes(benchmark::internal::Benchmark* b) {
    b->ArgName("single")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(SaxParse)->Apply(SystemSizes);
BENCHMARK(JsonParse)->Apply(SystemSizes);
BENCHMARK(Parse)->Apply(SystemSizes);
BENCHMARK(JsonDump)->Apply(SystemSizes);
BENCHMARK(Write)->Apply(SystemSizes);
BENCHMARK(ReplayBuild)->Apply(SystemSizes);
BENCHMARK(RecordBuild)->Apply(SystemSizes);
BENCHMARK(ManyModulesParse)->Apply(ModuleShapes);
BENCHMARK(ManyModulesReplay)->Apply(ModuleShapes);
BENCHMARK(ManyModulesRecord)->Apply(ModuleShapes);

struct Goal {
    std::string label;
    std::string run;
    std::string baseline;
    std::optional<double> atMost;  // none: the ratio is shown, not held to a target
};

std::vector<Goal> Goals() {
    std::vector<Goal> goals;
    for (const std::string n : {"200", "2000", "20000"}) {
        const std::string processes = ", " + n + " processes";
        goals.push_back({"read / bare SAX parse" + processes, "Parse/" + n, "SaxParse/" + n, 2});
        goals.push_back({"write / JSON dump alone" + processes, "Write/" + n, "JsonDump/" + n, 3});
        // Shown only: recording copies every answer, and the ratio moves from 1.5 to 2.5 with
        // the machine's load, which would make a target a coin toss.
        goals.push_back({"recorded build / replayed" + processes, "RecordBuild/" + n,
                         "ReplayBuild/" + n, std::nullopt});
    }
    goals.push_back({"read, 2000 / 200 processes", "Parse/2000", "Parse/200", 11});
    for (const std::string step : {"Parse", "Replay", "Record"}) {
        const std::string run = "ManyModules" + step;
        goals.push_back({"100,000 modules in 1 / in 1,000 processes, " + step, run + "/single:1",
                         run + "/single:0", 1.5});
    }
    return goals;
}

// The most heap that reading `path` holds at once, as this reader does it and as the
// whole-document reader did (the text, then a document of it, before any record).
void PrintReadingPeaks(const std::string& text, const std::string& processes) {
    const auto path = std::filesystem::temp_directory_path() / "ruroviz-snapshot-bench.json";
    std::ofstream(path, std::ios::binary) << text;
    bench::ResetPeakHeapBytes();
    std::size_t before = bench::LiveHeapBytes();
    benchmark::DoNotOptimize(ReadSnapshotFile(path.string()));
    const double streamed = static_cast<double>(bench::PeakHeapBytes() - before);
    std::filesystem::remove(path);

    bench::ResetPeakHeapBytes();
    before = bench::LiveHeapBytes();
    {
        const std::string copy = text;  // the text read whole
        benchmark::DoNotOptimize(nlohmann::json::parse(copy));
    }
    const double whole = static_cast<double>(bench::PeakHeapBytes() - before);
    const std::string label = "peak heap, read / whole-document read, " + processes;
    std::printf("%-52s %6.2f  (%.0f MB / %.0f MB, file of %.0f MB)\n", label.c_str(),
                streamed / whole, streamed / 1e6, whole / 1e6,
                static_cast<double>(text.size()) / 1e6);
}

// The most heap that reading `text` from a file holds at once, per byte of the file; with
// `replay`, reading it and building its tree, as `ruroviz-print --snapshot FILE` does.
double PeakHeapPerInputByte(const std::string& text, bool replay) {
    const auto path = std::filesystem::temp_directory_path() / "ruroviz-snapshot-peak.json";
    std::ofstream(path, std::ios::binary) << text;
    bench::ResetPeakHeapBytes();
    const std::size_t before = bench::LiveHeapBytes();
    if (replay) {
        SnapshotServices services(ReadSnapshotFile(path.string()));
        TreeView tree;
        SilentMessages messages;
        ProcessTreeBuilder(tree, services, messages).EnumProcess();
        benchmark::DoNotOptimize(tree.Size());
    } else {
        benchmark::DoNotOptimize(ReadSnapshotFile(path.string()));
    }
    const double peak = static_cast<double>(bench::PeakHeapBytes() - before);
    std::filesystem::remove(path);
    return peak / static_cast<double>(text.size());
}

// About `bytes` of processes that hold nothing but their id, one a line.
std::string IdOnlyProcesses(std::size_t bytes) {
    std::string text = R"({"format": "ruroviz-snapshot", "version": 1, "processes": [)";
    for (std::uint64_t id = 1'000'000; text.size() < bytes; ++id) {
        text += (id == 1'000'000 ? "\n" : ",\n");
        text += R"({"id":)" + std::to_string(id) + "}";
    }
    return text + "]}\n";
}

constexpr double kPeakPerInputByte = 8;

// Prints each shape's peak per input byte; the count of targets missed.
int PrintPeaksPerInputByte() {
    const std::pair<std::string, std::string> shapes[] = {
        {"20 MB of id-only processes", IdOnlyProcesses(20'000'000)},
        {"150 MB of id-only processes (10M)", IdOnlyProcesses(150'000'000)},
        {"100,000 modules in 1,000 processes", ManyModulesText()},
    };
    int missed = 0;
    for (const auto& [shape, text] : shapes) {
        for (const bool replay : {false, true}) {
            const double perByte = PeakHeapPerInputByte(text, replay);
            const std::string label =
                std::string(replay ? "peak heap / file bytes, read and built, "
                                   : "peak heap / file bytes, read, ") +
                shape;
            std::printf("%-52s %6.2f  (target <= %g; file of %.0f MB)\n", label.c_str(), perByte,
                        kPeakPerInputByte, static_cast<double>(text.size()) / 1e6);
            missed += perByte > kPeakPerInputByte ? 1 : 0;
        }
    }
    return missed;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const bool checking = bench::TakeFlag(args, "--check");
    const bool large = bench::TakeFlag(args, "--large");
    if (large) {
        benchmark::RegisterBenchmark("SaxParse", SaxParse)->Apply(LargeSystem);
        benchmark::RegisterBenchmark("Parse", Parse)->Apply(LargeSystem);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    int missed = 0;
    for (const Goal& goal : Goals()) {
        const double ratio = reporter.Ratio(goal.run, goal.baseline);
        if (ratio == 0.0) {
            continue;  // not run
        }
        reporter.PrintRatio(goal.label, goal.run, goal.baseline, goal.atMost);
        missed += goal.atMost && ratio > *goal.atMost ? 1 : 0;
    }
    PrintReadingPeaks(FixtureOf(2000).text, "2000 processes");
    missed += PrintPeaksPerInputByte();
    if (large) {
        PrintReadingPeaks(FixtureOf(20000).text, "20000 processes");
    }
    benchmark::Shutdown();
    if (checking && missed > 0) {
        std::printf("%d target(s) missed\n", missed);
        return 1;
    }
    return 0;
}
