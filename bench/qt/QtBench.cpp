// What the Qt window adds, against baselines measured in the same run (offscreen):
//   refresh      "&Aktualisieren" in the shown window (collapse, rebuild, one model reset,
//                the view's layout and a repaint) against the headless control's rebuild of
//                the same tree; once on the live system, once on a snapshot of it recorded
//                at the start (no /proc reads: the view's share alone). Target <= 1.2.
//   expand       expanding (and collapsing again) a process node with 5 children while
//                10,000 processes are shown: in a tree of about 1,000,000 nodes against a
//                tree of the same shown rows with 60,000 nodes. Expanding costs the
//                children, not the tree: target <= 1.5.
// After the runs it prints the ratios.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "control/qt/TreeModel.h"
#include "control/qt/TreeViewWidget.h"
#include "host/Form1.h"
#include "host/qt/Form1Window.h"
#include "sysinfo/LiveServices.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tree/Builder.h"

namespace {

using namespace ruroviz;

class QuietToolkit final : public HostToolkit {
  public:
    MessageResult ShowMessageBox(const MessageBoxRequest&) override { return MessageResult::Ok; }
    void SetMousePointer(int) override {}
    void End() override {}
};

SystemServices& Live() {
    static const auto live = MakeLiveServices();
    return *live;
}

// The live system as it was at the start, replayed without reading /proc.
SystemServices& Recorded() {
    static const auto recorded = [] {
        snapshot::SnapshotRecorder recorder(Live());
        TreeView tree;
        QuietToolkit toolkit;
        ProcessTreeBuilder(tree, recorder, toolkit).EnumProcess();
        return std::make_unique<snapshot::SnapshotServices>(
            recorder.TakeSnapshot("2026-12-22T00:00:00Z"));
    }();
    return *recorded;
}

SystemServices& ServicesOf(const benchmark::State& state) {
    return state.range(0) == 0 ? Live() : Recorded();
}

void HeadlessRebuild(benchmark::State& state) {
    QuietToolkit toolkit;
    Form1 form(toolkit, ServicesOf(state));
    for (auto _ : state) {
        form.Zevudar1.ShowRootOnly();
        form.Zevudar1.EnumProcess();
    }
    state.counters["nodes"] = form.Zevudar1.Nodes().Count();
}

void WindowRefresh(benchmark::State& state) {
    QuietToolkit toolkit;
    Form1 form(toolkit, ServicesOf(state));
    qt::Form1Window window(form);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        form.btnCommand_Click(0);
        window.Zevudar1().TreeWidget().viewport()->repaint();
    }
    state.counters["nodes"] = form.Zevudar1.Nodes().Count();
}

// "Prozesse" with 10,000 processes of 5 categories; each category with `leaves` leaves.
std::unique_ptr<TreeView> ProcessShapedTree(int leaves) {
    auto tree = std::make_unique<TreeView>();
    auto& nodes = tree->Nodes();
    tree->BeginUpdate();
    nodes.Add(std::nullopt, std::nullopt, "r", "Prozesse", 1, 1);
    std::string key;
    std::string category;
    for (int process = 0; process < 10000; ++process) {
        key.assign(1, 'C');
        key += std::to_string(process);
        nodes.Add("r", Relationship::tvwChild, key, "process.exe", 2, 2);
        for (const char suffix : {'A', 'B', 'C', 'D', 'E'}) {
            category = key;
            category += suffix;
            nodes.Add(key, Relationship::tvwChild, category, "Category", 7, 6);
            for (int leaf = 0; leaf < leaves; ++leaf) {
                nodes.Add(category, Relationship::tvwChild, std::nullopt, "Leaf: &H1234ABCD", 3, 3);
            }
        }
    }
    nodes(1).SetExpanded(true);
    tree->EndUpdate();
    return tree;
}

void ExpandProcess(benchmark::State& state) {
    const auto tree = ProcessShapedTree(static_cast<int>(state.range(0)));
    qt::TreeViewWidget view(*tree, nullptr);
    view.resize(600, 800);
    view.show();
    QApplication::processEvents();
    auto& model = view.Model();
    const QModelIndex processes = model.index(0, 0);
    int row = 0;
    for (auto _ : state) {
        // A process not expanded before: its children are ordered for the first time.
        const QModelIndex process = model.index(row++ % 10000, 0, processes);
        view.expand(process);
        view.collapse(process);
    }
    state.counters["nodes"] = static_cast<double>(tree->Size());
}

BENCHMARK(HeadlessRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandProcess)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.seconds;
    const auto ratio = [&](const char* a, const char* b) {
        return s.contains(a) && s.contains(b) ? s[a] / s[b] : 0.0;
    };
    std::printf("\nrefresh in the window / headless rebuild, live:      %.2f  (target <= 1.2)\n",
                ratio("WindowRefresh/0", "HeadlessRebuild/0"));
    std::printf("refresh in the window / headless rebuild, recorded:  %.2f  (target <= 1.2)\n",
                ratio("WindowRefresh/1", "HeadlessRebuild/1"));
    std::printf("expand, 1,000,000-node tree / 60,000-node tree:      %.2f  (target <= 1.5)\n",
                ratio("ExpandProcess/19", "ExpandProcess/0"));
    benchmark::Shutdown();
    return 0;
}
