// The cost of snapshot files and of recording, for generated systems of 200 and 2,000
// processes with 40 modules each, against baselines measured in the same run:
//   JsonParse   nlohmann::json parsing the same text into a document, which the reader
//               then walks: the reader's own share is the difference;
//   JsonDump    serialising that document again; the writer builds such a document first
//               (and checks every text's UTF-8), so it may take up to three times as long;
//   ReplayBuild building the tree on the replay, which RecordBuild wraps in a recorder.
// After the runs it prints the ratios the backend is held to.

#include <benchmark/benchmark.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tree/Builder.h"

namespace {

using namespace ruroviz;
using namespace ruroviz::snapshot;

constexpr int kModulesPerProcess = 40;
constexpr int kDrivers = 100;

class SilentMessages final : public MessageBoxService {
  public:
    MessageResult ShowMessageBox(const MessageBoxRequest&) override { return MessageResult::Ok; }
};

Snapshot Generated(int processes) {
    Snapshot snapshot;
    auto& list = snapshot.processes.emplace();
    for (int p = 0; p < processes; ++p) {
        ProcessRecord process;
        process.id = 4u * static_cast<unsigned>(p) + 8u;
        process.handle = 100u + static_cast<unsigned>(p);
        auto& modules = process.modules.emplace();
        for (int m = 0; m < kModulesPerProcess; ++m) {
            ModuleRecord module;
            module.handle = 0x10000000ull + 0x100000ull * static_cast<unsigned>(m);
            module.fileName = "C:\\WINNT\\system32\\module" + std::to_string(m) + ".dll";
            module.info = MODULEINFO{module.handle, 65536, module.handle + 0x1000};
            modules.push_back(std::move(module));
        }
        (*process.modules)[0].fileName = "C:\\apps\\program" + std::to_string(p) + ".exe";
        process.memoryCounters.emplace().WorkingSetSize = 2'097'152;
        process.workingSetSize = WorkingSetSize{204'800, 1'413'120};
        process.times = Times{134'424'183'092'500'000, 0, 25'000'000, 1'562'500};
        process.native.basicInformation.emplace().UniqueProcessId = process.id;
        process.native.vmCounters.emplace().VirtualSize = 8'388'608;
        process.native.pooledUsageAndLimits.emplace().PagedPoolUsage = 5'700;
        process.native.handleCount = 40;
        snapshot.files[*(*process.modules)[0].fileName] =
            FileRecord{FileRecord::Kind::Regular, std::string(4096, 'M')};
        list.push_back(std::move(process));
    }
    auto& drivers = snapshot.drivers.emplace();
    for (int d = 0; d < kDrivers; ++d) {
        drivers.push_back({0xF7000000ull + 0x10000ull * static_cast<unsigned>(d),
                           "driver" + std::to_string(d) + ".sys",
                           "\\SystemRoot\\System32\\DRIVERS\\driver" + std::to_string(d) + ".sys"});
    }
    return snapshot;
}

struct Fixture {
    Snapshot snapshot;
    std::string text;
    nlohmann::ordered_json document;
};

const Fixture& FixtureOf(int processes) {
    static std::map<int, Fixture> fixtures;
    Fixture& fixture = fixtures[processes];
    if (fixture.text.empty()) {
        fixture.snapshot = Generated(processes);
        fixture.text = WriteSnapshot(fixture.snapshot);
        fixture.document = nlohmann::ordered_json::parse(fixture.text);
    }
    return fixture;
}

void Report(benchmark::State& state, const Fixture& fixture) {
    state.SetBytesProcessed(static_cast<std::int64_t>(fixture.text.size()) * state.iterations());
}

void JsonParse(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(fixture.text));
    }
    Report(state, fixture);
}

void Parse(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseSnapshot(fixture.text, "generated"));
    }
    Report(state, fixture);
}

void JsonDump(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.document.dump(1));
    }
    Report(state, fixture);
}

void Write(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteSnapshot(fixture.snapshot));
    }
    Report(state, fixture);
}

void ReplayBuild(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    SnapshotServices replay(fixture.snapshot);
    SilentMessages messages;
    for (auto _ : state) {
        TreeView tree;
        ProcessTreeBuilder(tree, replay, messages).EnumProcess();
        benchmark::DoNotOptimize(tree.Size());
    }
}

void RecordBuild(benchmark::State& state) {
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)));
    SnapshotServices replay(fixture.snapshot);
    SilentMessages messages;
    for (auto _ : state) {
        SnapshotRecorder recorder(replay);
        TreeView tree;
        ProcessTreeBuilder(tree, recorder, messages).EnumProcess();
        benchmark::DoNotOptimize(recorder.TakeSnapshot("now"));
    }
}

BENCHMARK(JsonParse)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(Parse)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonDump)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(Write)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplayBuild)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordBuild)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return ruroviz::bench::RunAndPrintRatios(argc, argv, [](const auto& runs) {
        for (const std::string n : {"200", "2000"}) {
            const std::string processes = ", " + n + " processes";
            runs.PrintRatio("read / JSON parse alone" + processes, "Parse/" + n, "JsonParse/" + n,
                            1.5);
            runs.PrintRatio("write / JSON dump alone" + processes, "Write/" + n, "JsonDump/" + n,
                            3);
            runs.PrintRatio("recorded build / replayed" + processes, "RecordBuild/" + n,
                            "ReplayBuild/" + n, 2);
        }
        runs.PrintRatio("read, 2000 / 200 processes", "Parse/2000", "Parse/200", 11);
    });
}
