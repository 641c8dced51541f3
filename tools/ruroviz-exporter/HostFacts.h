#pragma once

// What one scrape reads of a system through its services, and nothing more: each process's
// name, times and memory, its modules only where a module collector asks, the drivers only
// where the driver collector asks. A process that cannot be opened (another user's,
// without privilege) or exits while it is read is counted as left out, never an error.

#include <cstdint>
#include <string>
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

HostFacts ReadHostFacts(SystemServices& services, const ReadRequest& request);

// FILETIME ticks (100 ns since 1601) as seconds since the Unix epoch.
double UnixSeconds(std::uint64_t fileTimeTicks);

// A Linux kernel thread: a process without a module list whose name is no path and that
// kthreadd (pid 2) started, or kthreadd itself (kernel/kthread.c).
bool IsKernelThread(ProcessId pid, ProcessId parent, bool shortForm, bool nameIsPath);

}  // namespace ruroviz::exporter
