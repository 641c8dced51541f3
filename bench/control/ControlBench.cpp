// What the control adds on top of the tree view, against baselines measured in the same run:
//   node_click   Tree_NodeClick on a node six levels deep: three texts set, three notices,
//                the NodeClick event; against the host reading the same three texts itself
//                (one full path, the node's and the parent's text).
//   show_last    ShowLast on trees of 1,000 and 1,000,000 nodes: the index lookup is
//                direct, so the big tree should cost what the small one does.
// After the runs it prints the ratios.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/QuietHost.h"
#include "bench/support/RatioReporter.h"
#include "control/Zevudar.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace {

using namespace ruroviz;
using bench::QuietSite;
using bench::QuietToolkit;

class CountingSink final : public ZevudarEvents {
  public:
    void NodeClick(std::string& path) override { benchmark::DoNotOptimize(path.data()); }
};

std::string KeyOf(int level) {
    std::string key = std::to_string(level);
    key.insert(key.begin(), 'k');
    return key;
}

// A control whose tree holds `nodes` nodes: a chain six levels deep, then leaves.
struct Placed {
    explicit Placed(std::int32_t nodes)
        : services(snapshot::ParseSnapshot(
              R"({"format": "ruroviz-snapshot", "version": 1, "processes": [], "drivers": []})",
              "empty")),
          control(site, toolkit, services) {
        auto& all = control.Nodes();
        all.Clear();
        all.Add(std::nullopt, std::nullopt, "k1", "Prozesse");
        for (int level = 2; level <= 6; ++level) {
            all.Add(KeyOf(level - 1), Relationship::tvwChild, KeyOf(level), "Level");
        }
        while (all.Count() < nodes) {
            all.Add("k5", Relationship::tvwChild, std::nullopt, "Leaf: &H1234ABCD");
        }
        control.SetEventSink(&sink);
    }
    QuietSite site;
    QuietToolkit toolkit;
    CountingSink sink;
    snapshot::SnapshotServices services;
    Zevudar control;
};

void NodeClick(benchmark::State& state) {
    Placed placed(1000);
    const Node deep = *placed.control.Nodes().Find("k6");
    for (auto _ : state) {
        placed.control.Tree_NodeClick(deep);
    }
}

void ReadTextsBaseline(benchmark::State& state) {
    Placed placed(1000);
    const Node deep = *placed.control.Nodes().Find("k6");
    for (auto _ : state) {
        std::string path = deep.FullPath();
        std::string text(deep.Text());
        std::string parent(deep.Parent()->Text());
        benchmark::DoNotOptimize(path.data());
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(parent.data());
    }
}

void ShowLast(benchmark::State& state) {
    Placed placed(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        placed.control.ShowLast();
    }
}

BENCHMARK(NodeClick);
BENCHMARK(ReadTextsBaseline);
BENCHMARK(ShowLast)->Arg(1000)->Arg(1000000);

}  // namespace

int main(int argc, char** argv) {
    return ruroviz::bench::RunAndPrintRatios(argc, argv, [](const auto& runs) {
        runs.PrintRatio("node click / reading the three texts", "NodeClick", "ReadTextsBaseline",
                        3);
        runs.PrintRatio("show last, 1,000,000 / 1,000 nodes", "ShowLast/1000000", "ShowLast/1000",
                        2);
    });
}
