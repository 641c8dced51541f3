// The cost of building the tree: time and memory per node for generated systems of 200 and
// 2,000 processes with 40 modules each (about 0.08 and 0.75 million nodes), against two
// baselines measured in the same run:
//   texts_only   creating the same node texts, one std::string each, in a vector;
//   bookkeeping  adding the same, ready-made texts and keys to an empty tree view: what the
//                tree itself costs for keys, parents and indexes.
// After the runs it prints the ratios the build is held to.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/support/CountedHeap.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/SilentMessages.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tree/Builder.h"
#include "tree/TreeView.h"

namespace {

using namespace ruroviz;
using bench::SilentMessages;

// Writes the system as JSON text, so that it goes through ParseSnapshot. Each list puts its comma
// before every element but the first, since JSON allows no trailing one. The doubled backslashes
// in the raw strings are JSON escapes for a single one.
std::string GeneratedSnapshot(int processes, int modulesPerProcess) {
    std::string json = R"({"format": "ruroviz-snapshot", "version": 1, "processes": [)";
    for (int p = 0; p < processes; ++p) {
        const std::string id = std::to_string(4 * p + 8);
        json += (p > 0 ? "," : "");
        json +=
            R"({"id": )" + id + R"(, "handle": )" + std::to_string(100 + p) + R"(, "modules": [)";
        for (int m = 0; m < modulesPerProcess; ++m) {
            // Decimal, as JSON has no hexadecimal numbers: module 1 gets 0x10100000, written
            // 269484032.
            const std::string base = std::to_string(0x10000000ull + 0x100000ull * m);
            json += (m > 0 ? "," : "");
            json += R"({"handle": )" + base + R"(, "fileName": "C:\\WINNT\\system32\\module)" +
                    std::to_string(m) + R"(.dll", "info": {"lpBaseOfDll": )" + base +
                    R"(, "SizeOfImage": 65536, "EntryPoint": )" + base + "}}";
        }
        // The line breaks inside this raw string become part of the text, where JSON takes them as
        // white space. UniqueProcessId repeats the process's id, so the two agree.
        json += R"(], "memoryCounters": {"PageFaultCount": 1000, "WorkingSetSize": 2097152,
            "PeakWorkingSetSize": 4194304, "PagefileUsage": 1048576},
            "workingSetSize": {"minimum": 204800, "maximum": 1413120},
            "times": {"creation": 134424183092500000, "kernel": 25000000, "user": 1562500},
            "native": {"basicInformation": {"ExitStatus": 259, "UniqueProcessId": )" +
                id + R"(}, "vmCounters": {"VirtualSize": 8388608},
            "pooledUsageAndLimits": {"PagedPoolUsage": 5700}, "handleCount": 40}})";
    }
    json += R"(], "drivers": [)";
    for (int d = 0; d < 100; ++d) {
        json += (d > 0 ? "," : "");
        json += R"({"imageBase": )" + std::to_string(0xF7000000ull + 0x10000ull * d) +
                R"(, "baseName": "driver)" + std::to_string(d) +
                R"(.sys", "fileName": "\\SystemRoot\\System32\\DRIVERS\\driver)" +
                std::to_string(d) + R"(.sys"})";
    }
    return json + "]}";
}

// One node as the builder hands it to the tree, ready-made.
struct NodeInput {
    // Key of the parent node; nullopt for a node at the top level.
    std::optional<std::string_view> relative;
    std::optional<std::string_view> key;
    std::string_view text;
    int image;
    int selectedImage;
};

// The inputs hold views, not copies, so the tree they were taken from has to live as long as they
// do.
struct System {
    std::unique_ptr<snapshot::SnapshotServices> services;
    std::unique_ptr<TreeView> built;  // one build, the source of the baselines' inputs
    std::vector<NodeInput> inputs;
};

// Benchmark functions are entered several times per run, so each size is generated, parsed and
// built once and then kept. Callers ask for it before their timing loop, which keeps this work out
// of the figures.
System& SystemOf(int processes) {
    static std::map<int, System> systems;
    // A new entry has null services, which marks it as still to be filled. A std::map does not
    // move its entries, so references returned earlier stay valid when another size is added.
    auto& system = systems[processes];
    if (!system.services) {
        system.services = std::make_unique<snapshot::SnapshotServices>(
            snapshot::ParseSnapshot(GeneratedSnapshot(processes, 40), "generated"));
        system.built = std::make_unique<TreeView>();
        SilentMessages messages;
        ProcessTreeBuilder(*system.built, *system.services, messages).EnumProcess();
        const TreeView& tree = *system.built;
        // Node indexes run from 1 to Size(), and a parent index of 0 means no parent. The inputs
        // keep this order, and Bookkeeping adds them in it.
        for (std::uint32_t i = 1; i <= tree.Size(); ++i) {
            const std::uint32_t parent = tree.ParentIndex(i);
            const auto key = tree.KeyOf(i);
            system.inputs.push_back({parent == 0 ? std::nullopt : std::optional(tree.KeyOf(parent)),
                                     key.empty() ? std::nullopt : std::optional(key),
                                     tree.TextOf(i), tree.ImageOf(i), tree.SelectedImageOf(i)});
        }
    }
    return system;
}

// The rate flag divides nodes times iterations by the elapsed time, and the invert flag turns that
// over. For 80,000 nodes, 10 iterations and 0.032 s: 25 million nodes a second, so 40 ns per node.
void Report(benchmark::State& state, std::size_t nodes) {
    state.counters["nodes"] = static_cast<double>(nodes);
    // Seconds per node (printed with an SI prefix: 40n is 40 ns).
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times the construction alone; counting and freeing the tree happen with the clock stopped. The
// memory figures are those of the last iteration.
void Build(benchmark::State& state) {
    System& system = SystemOf(static_cast<int>(state.range(0)));
    SilentMessages messages;
    std::size_t nodes = 0;
    std::size_t bytesPerNode = 0;
    std::size_t textBytes = 0;
    for (auto _ : state) {
        const std::size_t before = ruroviz::bench::LiveHeapBytes();
        auto tree = std::make_unique<TreeView>();
        ProcessTreeBuilder(*tree, *system.services, messages).EnumProcess();
        state.PauseTiming();
        nodes = tree->Size();
        textBytes = 0;
        for (std::uint32_t i = 1; i <= tree->Size(); ++i) {
            textBytes += tree->TextOf(i).size() + tree->KeyOf(i).size();
        }
        // Heap growth without the characters of texts and keys, in whole bytes: growth of
        // 20,000,000 with 12,000,000 of text over 80,000 nodes gives 100. It must be read while
        // the tree is still alive.
        bytesPerNode = (ruroviz::bench::LiveHeapBytes() - before - textBytes) / nodes;
        // Freed before the clock resumes; left to the end of the loop body, the destruction would
        // be timed.
        tree.reset();
        state.ResumeTiming();
    }
    Report(state, nodes);
    state.counters["bytes_per_node"] = static_cast<double>(bytesPerNode);
    state.counters["text_bytes_per_node"] = static_cast<double>(textBytes) / nodes;
}

// The vector is not reserved, so its regrowth counts, as does freeing the strings at the end of
// each iteration.
void TextsOnly(benchmark::State& state) {
    const auto& inputs = SystemOf(static_cast<int>(state.range(0))).inputs;
    for (auto _ : state) {
        std::vector<std::string> texts;
        for (const NodeInput& input : inputs) {
            texts.emplace_back(input.text);
        }
        benchmark::DoNotOptimize(texts.data());
    }
    Report(state, inputs.size());
}

// Each iteration starts from an empty tree, so the same keys can be added again. Destroying the
// tree is timed, as the vector's destruction is in TextsOnly.
void Bookkeeping(benchmark::State& state) {
    const auto& inputs = SystemOf(static_cast<int>(state.range(0))).inputs;
    for (auto _ : state) {
        TreeView tree;
        auto& nodes = tree.Nodes();
        for (const NodeInput& input : inputs) {
            // A relationship is passed only together with a relative; top-level nodes get neither.
            nodes.Add(input.relative,
                      input.relative ? std::optional(Relationship::tvwChild) : std::nullopt,
                      input.key, input.text, input.image, input.selectedImage);
        }
        benchmark::DoNotOptimize(&tree);
    }
    Report(state, inputs.size());
}

// The argument is the number of processes, read through state.range(0). It also ends the run's
// name, as in "Build/200", by which main looks up the times.
BENCHMARK(Build)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(TextsOnly)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(Bookkeeping)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The names must match the registered runs exactly: one that did not run gives a ratio of 0,
    // which counts as met. A missed goal shows in the printed line, not in the exit code.
    return ruroviz::bench::RunAndPrintRatios(argc, argv, [](const auto& runs) {
        // Ten times the processes should cost about ten times as much, so 11 leaves little room
        // for growth faster than linear.
        runs.PrintRatio("build, 2000 / 200 processes", "Build/2000", "Build/200", 11);
        runs.PrintRatio("bookkeeping / texts only, 200 processes", "Bookkeeping/200",
                        "TextsOnly/200", 1);
        runs.PrintRatio("bookkeeping / texts only, 2000 processes", "Bookkeeping/2000",
                        "TextsOnly/2000", 1);
    });
}
