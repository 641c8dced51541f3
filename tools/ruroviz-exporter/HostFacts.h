#pragma once

// What one scrape reads of a system through its services, and nothing more: each process's
// name, times and memory, its modules only where a module collector asks, the drivers only
// where the driver collector asks. A process that cannot be opened (another user's,
// without privilege) or exits while it is read is counted as left out, never an error.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sysinfo/SystemServices.h"

namespace ruroviz::exporter {

struct ProcessFacts {
    ProcessId pid = 0;
    std::uint64_t creationTicks = 0;  // FILETIME ticks: with the pid, the process's identity
    std::string name;                 // as the tree names it
    std::string executable;           // its path; empty in the short form
    bool shortForm = false;           // its module list could not be read
    bool kernelThread = false;
    double userSeconds = 0;
    double systemSeconds = 0;
    std::uint64_t workingSet = 0;
    std::uint64_t peakWorkingSet = 0;
    std::uint64_t privateBytes = 0;
    std::uint64_t pageFaults = 0;
    std::uint64_t handles = 0;
    std::vector<std::string> modules;  // distinct paths, sorted; only where asked for
};

struct DriverFacts {
    std::string name;
    std::string file;
};

struct HostFacts {
    std::string os;              // "linux" or "windows": whose figures these are
    std::size_t enumerated = 0;  // what EnumProcesses listed
    std::size_t leftOut = 0;     // could not be opened
    std::vector<ProcessFacts> processes;
    bool driversRead = false;  // EnumDeviceDrivers answered
    std::vector<DriverFacts> drivers;
};

struct ReadRequest {
    bool modules = false;
    bool drivers = false;
};

// Reads a system's facts, scrape after scrape. Naming a process takes its module list, the
// dearest read of all (Linux: the kernel writes out every mapping of the process); a live
// system's names are therefore kept from one scrape to the next for each process, known by
// its pid and start time, as long as the name the system reports without the module list
// stays the same (an execve changes it: Linux sets the command name from the new file,
// fs/exec.c, __set_task_comm). Only the names of processes that are still there are kept.
class HostReader {
  public:
    // `keepNames`: for a live system (a replayed capture is cheap to name, and a capture
    // read again may give another system the same pids and start times).
    explicit HostReader(bool keepNames) : keepNames_(keepNames) {}

    HostFacts Read(SystemServices& services, const ReadRequest& request);

  private:
    struct Name {
        std::string reported;  // GetProcessImageFileNameA's answer when it was named
        std::string name;
        std::string executable;
        bool shortForm = false;
        bool kernelThread = false;
    };
    struct Key {
        ProcessId pid;
        std::uint64_t creationTicks;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return std::hash<std::uint64_t>()(key.pid * 0x9E3779B97F4A7C15ull ^ key.creationTicks);
        }
    };
    using Names = std::unordered_map<Key, Name, KeyHash>;

    bool ReadProcess(SystemServices& services, ProcessId id, const std::string& separator,
                     const ReadRequest& request, ProcessFacts& facts, Names& seen);

    bool keepNames_;
    Names names_;
};

// FILETIME ticks (100 ns since 1601) as seconds since the Unix epoch.
double UnixSeconds(std::uint64_t fileTimeTicks);

// A Linux kernel thread: a process without a module list whose name is no path and that
// kthreadd (pid 2) started, or kthreadd itself (kernel/kthread.c).
bool IsKernelThread(ProcessId pid, ProcessId parent, bool shortForm, bool nameIsPath);

}  // namespace ruroviz::exporter
