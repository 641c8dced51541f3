// What the Win32 window adds to a refresh, against a baseline measured in the same run:
//   refresh   "&Aktualisieren" in the shown window (collapse, rebuild, one reset of the
//             tree view's items, and the tree view repainted at once) against the
//             headless control's rebuild of the same tree (collapse, rebuild). Target:
//             at most 1.2 times.
// On the demo machine's processes repeated to the size of a busy desktop (about 60,000
// nodes), on the demo snapshot itself (1,249 nodes: the window's fixed share at its
// largest, no target), and on the live system where this build has a live backend. The
// two are measured in turns (interleaved), each turn a batch of refreshes; the medians
// of the turns are compared. On a snapshot the work is this process's own, so it is
// measured in processor time (GetProcessTimes: user and kernel), which other programs on
// a busy machine do not lengthen; the live system's calls are answered by the system's
// own processes (wineserver under Wine), so there it is wall time. A machine that misses
// its target is measured again, up to three rounds, each round printed; it fails only
// where every round missed. Debian has no MinGW build of Google Benchmark, so this is a
// program of its own:
//
//   win32_refresh_bench [--runs N] [--check] [--slow-window MS]
//
// --check exits 1 where a ratio is above its target in every round. --slow-window adds MS
// milliseconds of busy work to each refresh in the window: a deliberate regression of the
// measured side, to see that the check catches one.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
constexpr int kRounds = 3;   // measurements of a machine before its target counts as missed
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

enum class Time { Processor, Wall };

// This process's processor time so far, user and kernel, in milliseconds.
double ProcessorMilliseconds() {
    ::FILETIME creation{}, exit{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    const auto ticks = [](const ::FILETIME& time) {
        return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e4;  // 100 ns units
}

double Now(Time time) {
    return time == Time::Processor
               ? ProcessorMilliseconds()
               : std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// The mean of a batch of `work`, in milliseconds of `time`. Processor time advances in
// the system's clock ticks (about 15.6 ms on Windows, 10 ms under Wine), so its batch goes
// on until 10 ticks have passed.
template <typename Work>
double MillisecondsOf(Time time, Work work) {
    const double start = Now(time);
    const double least = time == Time::Processor ? 100.0 : 0.0;
    int done = 0;
    while (done < kBatch || Now(time) - start < least) {
        work();
        ++done;
    }
    return (Now(time) - start) / done;
}

// Busy work of `milliseconds` of processor time: the deliberate regression.
void Spin(double milliseconds) {
    if (milliseconds <= 0) {
        return;
    }
    const double until = ProcessorMilliseconds() + milliseconds;
    volatile std::uint64_t sink = 0;
    while (ProcessorMilliseconds() < until) {
        for (int i = 0; i < 10000; ++i) {
            sink = sink + static_cast<std::uint64_t>(i);
        }
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Machine {
    const char* name;
    SystemServices& services;
    bool held;  // the ratio held to the target
    Time time;
};

// One round on `machine`: its figures printed; its ratio.
double MeasureRound(const Machine& machine, int round, int runs, double slowWindow) {
    QuietToolkit toolkit;
    Form1 headless(toolkit, machine.services);
    Form1 shown(toolkit, machine.services);
    win32::Form1Window window(shown, toolkit, GetModuleHandleW(nullptr));
    window.Show(SW_SHOWNOACTIVATE);
    Pump();
    const HWND tree = window.Tree().Handle();

    std::vector<double> rebuilds;
    std::vector<double> refreshes;
    for (int run = 0; run < runs; ++run) {
        rebuilds.push_back(MillisecondsOf(machine.time, [&] {
            headless.Zevudar1.ShowRootOnly();
            headless.Zevudar1.EnumProcess();
        }));
        refreshes.push_back(MillisecondsOf(machine.time, [&] {
            shown.btnCommand_Click(0);
            RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            Spin(slowWindow);
        }));
        Pump();
    }
    const double rebuild = Median(rebuilds);
    const double refresh = Median(refreshes);
    const double ratio = refresh / rebuild;
    const char* unit = machine.time == Time::Processor ? "processor" : "wall";
    std::printf(
        "%-14s round %d  %8d nodes  headless rebuild %9.3f ms  window refresh %9.3f ms"
        " (%s time)\n",
        machine.name, round, headless.Zevudar1.Nodes().Count(), rebuild, refresh, unit);
    std::printf("%-60s %6.2f",
                ("refresh in the window / headless rebuild, " + std::string(machine.name)).c_str(),
                ratio);
    if (machine.held) {
        std::printf("  (target <= %g)", kTarget);
    }
    std::printf("\n");
    return ratio;
}

// Measures `machine` in rounds until one meets the target, at most kRounds; false where
// every round missed it.
bool Measure(const Machine& machine, int runs, double slowWindow) {
    for (int round = 1; round <= kRounds; ++round) {
        const double ratio = MeasureRound(machine, round, runs, slowWindow);
        if (!machine.held || ratio <= kTarget) {
            return true;
        }
    }
    std::printf("%s: the target was missed in all %d rounds\n", machine.name, kRounds);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    int runs = 21;
    double slowWindow = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--slow-window") == 0 && i + 1 < argc) {
            slowWindow = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: win32_refresh_bench [--runs N] [--check] [--slow-window MS]\n");
            return 2;
        }
    }
    bool met = true;
    const snapshot::Snapshot demo =
        snapshot::ReadSnapshotFile(RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json");
    snapshot::SnapshotServices desktop(Repeated(demo, kCopies));
    met &= Measure({"busy desktop", desktop, true, Time::Processor}, runs, slowWindow);
    snapshot::SnapshotServices small(demo);
    Measure({"demo snapshot", small, false, Time::Processor}, runs, slowWindow);
    if (auto live = MakeLiveServices()) {
        met &= Measure({"live system", *live, true, Time::Wall}, runs, slowWindow);
    }
    return check && !met ? 1 : 0;
}
