#include "tools/ruroviz-exporter/HostFacts.h"

#include <algorithm>

#include "sysinfo/PsApi.h"

namespace ruroviz::exporter {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// 1970-01-01 in FILETIME ticks.
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;
constexpr std::string_view kNtObjectPrefix = "\\??\\";
constexpr ProcessId kKernelThreadDaemon = 2;
// Kernel threads are Linux's: Windows's System process may have pid 2 too (NT 4).
constexpr std::string_view kLinuxSeparator = "/";

// Closes the process handle when its read ends.
class OpenedProcess {
  public:
    OpenedProcess(SystemServices& services, ProcessId id)
        : services_(services),
          handle_(services.OpenProcess(kProcessQueryInformation | kProcessVmRead, false, id)) {}
    ~OpenedProcess() {
        if (handle_ != 0) {
            services_.CloseHandle(handle_);
        }
    }
    OpenedProcess(const OpenedProcess&) = delete;
    OpenedProcess& operator=(const OpenedProcess&) = delete;
    Handle Get() const { return handle_; }

  private:
    SystemServices& services_;
    Handle handle_;
};

double Seconds(const FILETIME& duration) {
    return static_cast<double>(duration.Ticks()) / kTicksPerSecond;
}

// The name the tree gives the process and, in the full form, its executable's path.
void NameProcess(SystemServices& services, Handle handle, const std::string& separator,
                 const std::vector<Handle>* modules, ProcessFacts& facts) {
    if (modules) {
        std::string path =
            services.GetModuleFileNameExA(handle, modules->empty() ? 0 : modules->front());
        if (path.starts_with(kNtObjectPrefix)) {
            path.erase(0, kNtObjectPrefix.size());
        }
        facts.name = FileNameOf(path, separator);
        facts.executable = std::move(path);
        return;
    }
    facts.shortForm = true;
    const std::string image = services.GetProcessImageFileNameA(handle);
    const bool isPath = !separator.empty() && image.starts_with(separator);
    facts.name = isPath ? FileNameOf(image, separator) : image;
    if (facts.name.empty()) {
        facts.name = "System";
    }
    PROCESS_BASIC_INFORMATION basic;
    if (separator == kLinuxSeparator &&
        services.NtQueryInformationProcess(handle, basic) == kStatusSuccess) {
        facts.kernelThread =
            IsKernelThread(facts.pid, basic.InheritedFromUniqueProcessId, true, isPath);
    }
}

std::vector<std::string> ModulePaths(SystemServices& services, Handle handle,
                                     const std::vector<Handle>& modules) {
    std::vector<std::string> paths;
    paths.reserve(modules.size());
    for (const Handle module : modules) {
        std::string path = services.GetModuleFileNameExA(handle, module);
        if (!path.empty()) {
            paths.push_back(std::move(path));
        }
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

void ReadDrivers(SystemServices& services, HostFacts& host) {
    std::vector<std::uint64_t> bases;
    if (!services.EnumDeviceDrivers(bases)) {
        return;
    }
    host.driversRead = true;
    host.drivers.reserve(bases.size());
    for (std::size_t i = 0; i < bases.size(); ++i) {
        host.drivers.push_back({services.GetDeviceDriverBaseNameA(i, bases[i]),
                                services.GetDeviceDriverFileNameA(i, bases[i])});
    }
}

}  // namespace

double UnixSeconds(std::uint64_t fileTimeTicks) {
    if (fileTimeTicks < kUnixEpochTicks) {
        return 0;
    }
    return static_cast<double>(fileTimeTicks - kUnixEpochTicks) / kTicksPerSecond;
}

bool IsKernelThread(ProcessId pid, ProcessId parent, bool shortForm, bool nameIsPath) {
    if (!shortForm || nameIsPath) {
        return false;
    }
    return parent == kKernelThreadDaemon || (pid == kKernelThreadDaemon && parent == 0);
}

bool HostReader::ReadProcess(SystemServices& services, ProcessId id, const std::string& separator,
                             const ReadRequest& request, ProcessFacts& facts, Names& seen) {
    const OpenedProcess process(services, id);
    const Handle handle = process.Get();
    if (handle == 0) {
        return false;
    }
    facts.pid = id;
    FILETIME creation, exit, kernel, user;
    if (services.GetProcessTimes(handle, creation, exit, kernel, user)) {
        facts.creationTicks = creation.Ticks();
        facts.systemSeconds = Seconds(kernel);
        facts.userSeconds = Seconds(user);
    }
    const bool keep = keepNames_ && !request.modules && facts.creationTicks != 0;
    const Key key{id, facts.creationTicks};
    std::string reported;
    const Name* known = nullptr;
    if (keep) {
        reported = services.GetProcessImageFileNameA(handle);
        const auto it = names_.find(key);
        known = it != names_.end() && it->second.reported == reported ? &it->second : nullptr;
    }
    if (known) {
        facts.name = known->name;
        facts.executable = known->executable;
        facts.shortForm = known->shortForm;
        facts.kernelThread = known->kernelThread;
    } else {
        std::vector<Handle> modules;
        const bool fullForm = services.EnumProcessModules(handle, modules);
        NameProcess(services, handle, separator, fullForm ? &modules : nullptr, facts);
        if (fullForm && request.modules) {
            facts.modules = ModulePaths(services, handle, modules);
        }
    }
    if (keep) {
        seen[key] = known ? *known
                          : Name{std::move(reported), facts.name, facts.executable, facts.shortForm,
                                 facts.kernelThread};
    }
    PROCESS_MEMORY_COUNTERS counters;
    if (services.GetProcessMemoryInfo(handle, counters)) {
        facts.workingSet = counters.WorkingSetSize;
        facts.peakWorkingSet = counters.PeakWorkingSetSize;
        facts.privateBytes = counters.PagefileUsage;
        facts.pageFaults = counters.PageFaultCount;
    }
    std::uint64_t handles = 0;
    if (services.NtQueryInformationProcess(handle, PROCESSINFOCLASS::ProcessHandleCount, handles) ==
        kStatusSuccess) {
        facts.handles = handles;
    }
    return true;
}

HostFacts HostReader::Read(SystemServices& services, const ReadRequest& request) {
    HostFacts host;
    Names seen;
    const std::string separator = services.FileNameSeparator();
    host.os = separator == "\\" ? "windows" : "linux";
    std::vector<ProcessId> ids;
    if (IsWindowsNT(services) && services.EnumProcesses(ids)) {
        host.enumerated = ids.size();
        host.processes.reserve(ids.size());
        for (const ProcessId id : ids) {
            ProcessFacts facts;
            if (ReadProcess(services, id, separator, request, facts, seen)) {
                host.processes.push_back(std::move(facts));
            } else {
                ++host.leftOut;
            }
        }
    }
    names_ = std::move(seen);  // the names of processes that have gone go with them
    if (request.drivers) {
        ReadDrivers(services, host);
    }
    return host;
}

}  // namespace ruroviz::exporter
