// What the Win32 window adds to a refresh, against a baseline measured in the same run:
//   refresh   "&Aktualisieren" in the shown window (collapse, rebuild, one reset of the
//             tree view's items, and the tree view repainted at once) against the
//             headless control's rebuild of the same tree (collapse, rebuild). Target:
//             at most 1.2 times.
// On the demo machine's processes repeated to the size of a busy desktop (about 60,000
// nodes), on the demo snapshot itself (1,249 nodes: the window's fixed share at its
// largest, no target), and on the live system where this build has a live backend. The
// two are measured in turns (interleaved), each turn a batch of refreshes; the medians
// of the turns are compared. Debian has no MinGW build of Google Benchmark, so this is a
// program of its own:
//
//   win32_refresh_bench [--runs N] [--check]
//
// --check exits 1 where a ratio is above its target.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/Form1.h"
#include "host/win32/Form1Window.h"
#include "sysinfo/LiveServices.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace {

using namespace ruroviz;
using Clock = std::chrono::steady_clock;

constexpr double kTarget = 1.2;
constexpr int kBatch = 3;
constexpr int kCopies = 50;  // 750 processes

class QuietToolkit final : public HostToolkit {
  public:
    MessageResult ShowMessageBox(const MessageBoxRequest&) override { return MessageResult::Ok; }
    void SetMousePointer(int) override {}
    void End() override {}
};

// The demo machine with its processes repeated `copies` times (each copy's identifiers
// and handles moved out of the others' way).
snapshot::Snapshot Repeated(const snapshot::Snapshot& demo, int copies) {
    snapshot::Snapshot machine = demo;
    auto& processes = machine.processes.value();
    const auto originals = processes;
    for (int copy = 1; copy < copies; ++copy) {
        for (auto process : originals) {
            process.id += 0x10000u * static_cast<unsigned>(copy);
            if (process.handle != 0) {
                process.handle += 0x10000u * static_cast<unsigned>(copy);
            }
            processes.push_back(std::move(process));
        }
    }
    return machine;
}

void Pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

template <typename Work>
double MillisecondsOf(Work work) {
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
        work();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kBatch;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints the figures of one machine; false where the ratio misses the target.
bool Measure(const char* name, SystemServices& services, int runs, bool held = true) {
    QuietToolkit toolkit;
    Form1 headless(toolkit, services);
    Form1 shown(toolkit, services);
    win32::Form1Window window(shown, toolkit, GetModuleHandleW(nullptr));
    window.Show(SW_SHOWNOACTIVATE);
    Pump();
    const HWND tree = window.Tree().Handle();

    std::vector<double> rebuilds;
    std::vector<double> refreshes;
    for (int run = 0; run < runs; ++run) {
        rebuilds.push_back(MillisecondsOf([&] {
            headless.Zevudar1.ShowRootOnly();
            headless.Zevudar1.EnumProcess();
        }));
        refreshes.push_back(MillisecondsOf([&] {
            shown.btnCommand_Click(0);
            RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }));
        Pump();
    }
    const double rebuild = Median(rebuilds);
    const double refresh = Median(refreshes);
    const double ratio = refresh / rebuild;
    std::printf("%-14s %8d nodes  headless rebuild %9.3f ms  window refresh %9.3f ms\n", name,
                headless.Zevudar1.Nodes().Count(), rebuild, refresh);
    std::printf("%-60s %6.2f",
                ("refresh in the window / headless rebuild, " + std::string(name)).c_str(), ratio);
    if (held) {
        std::printf("  (target <= %g)", kTarget);
    }
    std::printf("\n");
    return !held || ratio <= kTarget;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    int runs = 21;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: win32_refresh_bench [--runs N] [--check]\n");
            return 2;
        }
    }
    bool met = true;
    const snapshot::Snapshot demo =
        snapshot::ReadSnapshotFile(RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json");
    snapshot::SnapshotServices desktop(Repeated(demo, kCopies));
    met &= Measure("busy desktop", desktop, runs);
    snapshot::SnapshotServices small(demo);
    Measure("demo snapshot", small, runs, false);
    if (auto live = MakeLiveServices()) {
        met &= Measure("live system", *live, runs);
    }
    return check && !met ? 1 : 0;
}
