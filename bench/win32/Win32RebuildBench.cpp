// A full live rebuild (ProcessTreeBuilder::EnumProcess on Win32Services into a TreeView)
// against its floor, measured side by side in the same run: a bare loop that makes exactly
// the Windows calls the rebuild makes, with fixed buffers and nothing else. The two run
// side by side, round after round (which goes first alternates), and each round's ratio is
// taken: the two halves of a round see the same processes, while the system's processes
// come and go from round to round. The goal is a median ratio of at most 1.3. Both halves
// wait on the system's own processes (wineserver under Wine answers every call), so the
// halves are timed by the wall clock, not by this process's processor time. A measurement
// that misses the goal is taken again, up to three in all, each printed; the check fails
// only where all three missed. Debian has no MinGW build of Google Benchmark, so this is a
// plain program:
//
//   ruroviz_win32_bench [--rounds N] [--seconds S] [--check] [--slow-rebuild MS]
//
// A measurement runs at least N rounds (default 21) and at least S seconds (default 0);
// --check exits with 1 where the ratio is above the goal. --slow-rebuild adds MS
// milliseconds of busy work to each rebuild: a deliberate regression of the measured side,
// to see that the check catches one.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/win32/NativeRecords.h"
#include "sysinfo/win32/Win32Entries.h"
#include "sysinfo/win32/Win32Services.h"
#include "tree/Builder.h"

namespace ruroviz {
namespace {

constexpr double kGoal = 1.3;
constexpr int kMeasurements = 3;  // taken before the goal counts as missed

class SilentMessages : public MessageBoxService {
  public:
    MessageResult ShowMessageBox(const MessageBoxRequest&) override { return MessageResult::Ok; }
};

// The floor: the rebuild's Windows calls in the rebuild's order, with buffers that are
// large enough for this machine and results that are not looked at beyond what steers the
// next call.
class BareScan {
  public:
    BareScan()
        : entries_(), ids_(1024), modules_(1024), drivers_(1024), text_(MAX_PATH + 1, '\0') {}

    std::size_t Run() {
        std::size_t calls = 0;
        auto& e = entries_;
        ::OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = sizeof version;
        e.GetVersionExA.Get(resolve_)(&version);
        DWORD bytes = 0;
        e.EnumProcesses.Get(resolve_)(ids_.data(), ByteSize(ids_), &bytes);
        for (DWORD at = 0; at < bytes / sizeof(DWORD); ++at) {
            calls += Process(ids_[at]);
        }
        DWORD needed = 0;
        e.EnumDeviceDrivers.Get(resolve_)(drivers_.data(), ByteSize(drivers_), &needed);
        for (DWORD at = 0; at < needed / sizeof(LPVOID); ++at) {
            e.GetDeviceDriverBaseNameA.Get(resolve_)(drivers_[at], text_.data(), Size(text_));
            e.GetDeviceDriverFileNameA.Get(resolve_)(drivers_[at], text_.data(), Size(text_));
        }
        return calls;
    }

  private:
    template <typename T>
    static DWORD ByteSize(const std::vector<T>& items) {
        return static_cast<DWORD>(items.size() * sizeof(T));
    }
    static DWORD Size(const std::string& text) { return static_cast<DWORD>(text.size()); }

    std::size_t Process(DWORD id) {
        auto& e = entries_;
        const HANDLE process = e.OpenProcess.Get(resolve_)(0x410, FALSE, id);
        if (process == nullptr) {
            return 0;
        }
        DWORD needed = 0;
        if (e.EnumProcessModules.Get(resolve_)(process, modules_.data(), ByteSize(modules_),
                                               &needed)) {
            FullForm(process);
        }
        Native(process);
        e.CloseHandle.Get(resolve_)(process);
        return 1;
    }

    void FullForm(HANDLE process) {
        auto& e = entries_;
        const HMODULE first = modules_[0];
        const DWORD length =
            e.GetModuleFileNameExA.Get(resolve_)(process, first, text_.data(), Size(text_));
        const std::string path(text_.data(), length);
        win32::NativeModuleInfo module{};
        e.GetModuleInformation.Get(resolve_)(process, first, &module, sizeof module);
        win32::NativeProcessMemoryCounters counters{};
        counters.cb = sizeof counters;
        e.GetProcessMemoryInfo.Get(resolve_)(process, &counters, sizeof counters);
        SIZE_T minimum = 0, maximum = 0;
        e.GetProcessWorkingSetSize.Get(resolve_)(process, &minimum, &maximum);
        ::FILETIME creation{}, exit{}, kernel{}, user{};
        e.GetProcessTimes.Get(resolve_)(process, &creation, &exit, &kernel, &user);
        ::FILETIME local{};
        e.FileTimeToLocalFileTime.Get(resolve_)(&creation, &local);
        ::SYSTEMTIME fields{};
        e.FileTimeToSystemTime.Get(resolve_)(&local, &fields);
        char formatted[255];
        e.GetTimeFormatA.Get(resolve_)(0, 0, &fields, nullptr, formatted, 255);
        e.GetDateFormatA.Get(resolve_)(0, 0, &fields, nullptr, formatted, 255);
        ExeType(path);

        DWORD needed = 0;
        e.EnumProcessModules.Get(resolve_)(process, modules_.data(), ByteSize(modules_), &needed);
        for (DWORD at = 0; at < needed / sizeof(HMODULE); ++at) {
            e.GetModuleFileNameExA.Get(resolve_)(process, modules_[at], text_.data(), Size(text_));
            e.GetModuleInformation.Get(resolve_)(process, modules_[at], &module, sizeof module);
        }
    }

    // The executable type check's two reads, each opening the file as ReadFileBytes does.
    void ExeType(const std::string& path) {
        char head[64] = {};
        if (Read(path, 0, head, sizeof head) < sizeof head) {
            return;
        }
        LONG lfanew = 0;
        std::memcpy(&lfanew, head + 60, sizeof lfanew);
        char header[26];
        Read(path, static_cast<std::uint64_t>(lfanew), header, sizeof header);
    }

    static DWORD Read(const std::string& path, std::uint64_t offset, char* bytes, DWORD count) {
        wchar_t wide[MAX_PATH * 4];
        const int length = ::MultiByteToWideChar(
            CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide, MAX_PATH * 4 - 1);
        wide[length] = L'\0';
        const HANDLE file = ::CreateFileW(wide, GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return 0;
        }
        DWORD got = 0;
        BY_HANDLE_FILE_INFORMATION information{};
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(offset);
        if (::GetFileType(file) == FILE_TYPE_DISK &&
            ::GetFileInformationByHandle(file, &information) &&
            ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) {
            ::ReadFile(file, bytes, count, &got, nullptr);
        }
        ::CloseHandle(file);
        return got;
    }

    void Native(HANDLE process) {
        auto& query = *entries_.NtQueryInformationProcess.Get(resolve_);
        ULONG returned = 0;
        win32::NativeProcessBasicInformation basic{};
        query(process, 0, &basic, sizeof basic, &returned);
        win32::NativeVmCounters vm{};
        query(process, 3, &vm, sizeof vm, &returned);
        win32::NativePooledUsageAndLimits pool{};
        query(process, 14, &pool, sizeof pool, &returned);
        const ULONG singles[][2] = {
            {7, sizeof(HANDLE)}, {12, 4}, {8, sizeof(HANDLE)}, {19, 4}, {20, 4}, {22, 4}};
        for (const auto& single : singles) {
            ULONG_PTR value = 0;
            query(process, single[0], &value, single[1], &returned);
        }
    }

    win32::EntryResolver resolve_ = win32::LoadEntry;
    win32::Win32Entries entries_;
    std::vector<DWORD> ids_;
    std::vector<HMODULE> modules_;
    std::vector<LPVOID> drivers_;
    std::string text_;
};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Options {
    int rounds = 21;
    double seconds = 0;
    bool check = false;
    double slowRebuild = 0;  // milliseconds
};

// Busy work of `milliseconds` on the wall clock: the deliberate regression.
void Spin(double milliseconds) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(milliseconds);
    volatile std::uint64_t sink = 0;
    while (milliseconds > 0 && std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 10000; ++i) {
            sink = sink + static_cast<std::uint64_t>(i);
        }
    }
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int at = 1; at < argc; ++at) {
        const std::string_view arg = argv[at];
        if (arg == "--check") {
            options.check = true;
        } else if (arg == "--rounds" && at + 1 < argc) {
            options.rounds = std::max(1, std::atoi(argv[++at]));
        } else if (arg == "--seconds" && at + 1 < argc) {
            options.seconds = std::atof(argv[++at]);
        } else if (arg == "--slow-rebuild" && at + 1 < argc) {
            options.slowRebuild = std::atof(argv[++at]);
        } else {
            return false;
        }
    }
    return true;
}

// One measurement: rounds of both halves side by side; its figures printed; the median of
// its rounds' ratios.
double Measure(const Options& options, int measurement, win32::Win32Services& services,
               BareScan& bare) {
    SilentMessages messages;
    std::vector<double> live, floor, ratios;
    std::size_t processes = 0;
    const auto begin = std::chrono::steady_clock::now();
    int round = 0;
    for (; round < options.rounds ||
           Seconds(std::chrono::steady_clock::now() - begin) < options.seconds;
         ++round) {
        double halves[2] = {};
        for (int half = 0; half < 2; ++half) {
            const bool liveFirst = round % 2 == 0;
            const bool runLive = (half == 0) == liveFirst;
            const auto start = std::chrono::steady_clock::now();
            if (runLive) {
                TreeView tree;
                ProcessTreeBuilder(tree, services, messages).EnumProcess();
                Spin(options.slowRebuild);
            } else {
                processes = bare.Run();
            }
            halves[runLive ? 0 : 1] = Seconds(std::chrono::steady_clock::now() - start);
        }
        live.push_back(halves[0]);
        floor.push_back(halves[1]);
        ratios.push_back(halves[0] / halves[1]);
    }
    const double ratio = Median(ratios);
    std::printf("measurement %d: processes opened: %zu, rounds: %d (%d-bit build)\n", measurement,
                processes, round, static_cast<int>(8 * sizeof(void*)));
    std::printf("live rebuild  median %10.3f ms\n", 1e3 * Median(live));
    std::printf("bare calls    median %10.3f ms\n", 1e3 * Median(floor));
    std::printf("rebuild / bare calls, median of the rounds: %.3f (goal: at most %.1f)\n", ratio,
                kGoal);
    return ratio;
}

int Run(const Options& options) {
    win32::Win32Services services;
    SilentMessages messages;
    BareScan bare;
    // One of each first: libraries loaded, entries bound, buffers grown.
    {
        TreeView tree;
        ProcessTreeBuilder(tree, services, messages).EnumProcess();
        bare.Run();
    }
    for (int measurement = 1; measurement <= kMeasurements; ++measurement) {
        if (Measure(options, measurement, services, bare) <= kGoal) {
            return 0;
        }
    }
    std::printf("the goal was missed in all %d measurements\n", kMeasurements);
    return options.check ? 1 : 0;
}

}  // namespace
}  // namespace ruroviz

int main(int argc, char** argv) {
    ruroviz::Options options;
    if (!ruroviz::ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--seconds S] [--check] [--slow-rebuild MS]\n",
                     argv[0]);
        return 2;
    }
    return ruroviz::Run(options);
}
