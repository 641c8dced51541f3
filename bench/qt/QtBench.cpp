// What the Qt window adds, against baselines measured in the same run (offscreen):
//   refresh      "&Aktualisieren" in the shown window (collapse, rebuild, one model reset,
//                the view's layout and a repaint) against the headless control's rebuild of
//                the same tree; once on the live system, once on a snapshot of it recorded
//                at the start (no /proc reads: the view's share alone). Target on the live
//                system: <= 1.2.
//   expand       expanding a process node and its "Memory" (and collapsing again) while
//                2,700 processes are shown: in a snapshot tree of about 1,000,000 nodes (40
//                modules a process) against one of the same shown rows with about 175,000
//                (1 module). Expanding costs the children, not the tree: target <= 1.5.
//   large        the window showing the tree of a 100,000-process capture (a refresh: the
//                rebuild, one model reset, the layout and a repaint) against the headless
//                build of the same tree, measured in turn within each iteration
//                (bench/support/InterleavedRatio.h): the model stays lazy, target <= 1.2.
// After the runs it prints the ratios; with --check it exits 1 when a target is missed.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/Flags.h"
#include "bench/support/GeneratedSnapshot.h"
#include "bench/support/InterleavedRatio.h"
#include "bench/support/QuietHost.h"
#include "bench/support/RatioReporter.h"
#include "control/qt/TreeModel.h"
#include "control/qt/TreeViewWidget.h"
#include "host/Form1.h"
#include "host/qt/Form1Window.h"
#include "sysinfo/LiveServices.h"
#include "sysinfo/snapshot/Snapshot.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tree/Builder.h"

namespace {

using namespace ruroviz;
using bench::QuietToolkit;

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

// A generated machine: `processes` processes with `modules` modules each. With 2,700
// processes of 40 modules the tree has about 1,000,000 nodes; with 1 module about 175,000.
snapshot::Snapshot Generated(int processes, int modules) {
    snapshot::Snapshot machine;
    auto& list = machine.processes.emplace();
    for (int p = 0; p < processes; ++p) {
        snapshot::ProcessRecord process;
        process.id = 4u * static_cast<unsigned>(p) + 8u;
        process.handle = 100u + static_cast<unsigned>(p);
        auto& loaded = process.modules.emplace();
        for (int m = 0; m < modules; ++m) {
            snapshot::ModuleRecord module;
            module.handle = 0x10000000ull + 0x100000ull * static_cast<unsigned>(m);
            module.fileName = "C:\\WINNT\\system32\\module";
            module.fileName->append(std::to_string(m)).append(".dll");
            module.info = MODULEINFO{module.handle, 65536, module.handle + 0x1000};
            loaded.push_back(std::move(module));
        }
        loaded[0].fileName = "C:\\apps\\program.exe";
        process.memoryCounters.emplace().WorkingSetSize = 2'097'152;
        process.native.emplace().basicInformation.emplace().UniqueProcessId = process.id;
        list.push_back(std::move(process));
    }
    machine.drivers.emplace();
    return machine;
}

constexpr int kProcesses = 2700;

// Expands a process and its "Memory" while all 2,700 processes are shown, then collapses
// the process again: each time another process, whose children are ordered for the first
// time. Both trees show the same rows; only the size of the tree differs.
void ExpandInSnapshotTree(benchmark::State& state) {
    snapshot::SnapshotServices services(Generated(kProcesses, static_cast<int>(state.range(0))));
    TreeView tree;
    QuietToolkit toolkit;
    ProcessTreeBuilder(tree, services, toolkit).EnumProcess();
    tree.Nodes().Find("r")->SetExpanded(true);
    qt::TreeViewWidget view(tree, nullptr);
    view.resize(600, 800);
    view.show();
    QApplication::processEvents();
    auto& model = view.Model();
    const QModelIndex processes = model.index(0, 0);
    const int shown = model.rowCount(processes);
    int row = 0;
    for (auto _ : state) {
        const QModelIndex process = model.index(row++ % shown, 0, processes);
        view.expand(process);
        view.expand(model.index(2, 0, process));  // "Memory"
        view.collapse(process);
    }
    state.counters["nodes"] = static_cast<double>(tree.Size());
}

constexpr int kLargeCapture = 100'000;

// The window shows the capture's tree as a headless tree is rebuilt: the two in turn, so
// that both see the same machine.
void LargeCaptureInWindow(benchmark::State& state) {
    snapshot::SnapshotServices capture(bench::GeneratedSnapshot(kLargeCapture, 1, 64));
    QuietToolkit toolkit;
    Form1 form(toolkit, capture);
    qt::Form1Window window(form);
    window.show();
    QApplication::processEvents();
    TreeView headless;
    bench::MeasureInterleaved(
        state, [&] { ProcessTreeBuilder(headless, capture, toolkit).EnumProcess(); },
        [&] {
            form.btnCommand_Click(0);
            window.Zevudar1().TreeWidget().viewport()->repaint();
        });
    state.counters["nodes"] = form.Zevudar1.Nodes().Count();
}

// The ratios of both kinds: of runs measured apart, and of pairs measured in turn.
class Reporter final : public bench::RatioReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        inTurn_.Collect(runs);
        RatioReporter::ReportRuns(runs);
    }

    double InTurn(std::string_view name) const { return inTurn_.RatioOf(name); }

  private:
    bench::InterleavedRatios inTurn_;
};

BENCHMARK(HeadlessRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandInSnapshotTree)->Arg(1)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Freed memory stays with the process: otherwise whichever of two large trees was
    // allocated last gives its pages back on each rebuild and pays for them again, and the
    // pair would measure the heap's layout.
    ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    ::mallopt(M_MMAP_THRESHOLD, std::numeric_limits<int>::max());
    std::vector<char*> args(argv, argv + argc);
    const bool checking = bench::TakeFlag(args, "--check");
    int count = static_cast<int>(args.size());
    QApplication application(count, args.data());
    benchmark::RegisterBenchmark("LargeCaptureInWindow", LargeCaptureInWindow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&count, args.data());
    Reporter runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    std::printf("\n");
    bool met = runs.PrintRatio("refresh in the window / headless rebuild, live", "WindowRefresh/0",
                               "HeadlessRebuild/0", 1.2);
    runs.PrintRatio("refresh in the window / headless, recorded (view alone)", "WindowRefresh/1",
                    "HeadlessRebuild/1");
    met = runs.PrintRatio("expand, 1,000,000-node / 175,000-node tree", "ExpandInSnapshotTree/40",
                          "ExpandInSnapshotTree/1", 1.5) &&
          met;
    met = bench::PrintTarget("window on a 100,000-process capture / headless build",
                             runs.InTurn("LargeCaptureInWindow/manual_time"), 1.2) &&
          met;
    benchmark::Shutdown();
    if (checking && !met) {
        std::printf("a target was missed\n");
        return 1;
    }
    return 0;
}
