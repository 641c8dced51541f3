#pragma once

// The process services answered from a Linux system's /proc (docs/linux-mapping.md has
// the mapping of every operation and leaf). A process handle is a descriptor on the
// /proc/<pid> directory, and every later read of that process goes through it (openat),
// so a pid that is reused while the tree is built never lends its values to another
// process: once the process has gone, the reads fail.
//
// What the backend read for a handle is kept until the handle is closed, so each /proc
// file is read at most once per process however many leaves it feeds; each read keeps its
// own failure, so a query reports the failure of the file it needed.
//
// A services object that builds again and again (an exporter) may keep each process's
// /proc descriptors from one build to the next (KeepProcessFiles; KeptProcessFiles.h says
// how they are bounded and why a reused pid is never mistaken); a one-shot build keeps
// none and pays nothing for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sysinfo/SystemServices.h"
#include "sysinfo/linux/ExecutableFiles.h"
#include "sysinfo/linux/Failure.h"
#include "sysinfo/linux/KeptProcessFiles.h"
#include "sysinfo/linux/KernelDrivers.h"
#include "sysinfo/linux/LinuxRoots.h"
#include "sysinfo/linux/OpenedFile.h"
#include "sysinfo/linux/ProcParsers.h"

namespace ruroviz::linux {

class LinuxServices final : public SystemServices {
  public:
    explicit LinuxServices(LinuxRoots roots = {});
    ~LinuxServices() override;
    LinuxServices(const LinuxServices&) = delete;
    LinuxServices& operator=(const LinuxServices&) = delete;

    bool GetVersionExA(OSVERSIONINFOA& info) override;
    std::string GetWindowsDirectoryA() override;
    bool CloseHandle(Handle handle) override;
    bool FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) override;
    bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) override;
    std::optional<std::string> GetDateFormatA(const SYSTEMTIME& date) override;
    std::optional<std::string> GetTimeFormatA(const SYSTEMTIME& time) override;
    Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                       ProcessId processId) override;
    bool GetProcessTimes(Handle process, FILETIME& creationTime, FILETIME& exitTime,
                         FILETIME& kernelTime, FILETIME& userTime) override;
    bool GetProcessWorkingSetSize(Handle process, std::uint64_t& minimumWorkingSetSize,
                                  std::uint64_t& maximumWorkingSetSize) override;

    bool EnumProcesses(std::vector<ProcessId>& processIds) override;
    bool EnumProcessModules(Handle process, std::vector<Handle>& modules) override;
    std::string GetModuleFileNameExA(Handle process, Handle module) override;
    std::string GetProcessImageFileNameA(Handle process) override;
    bool GetModuleInformation(Handle process, Handle module, MODULEINFO& info) override;
    bool GetProcessMemoryInfo(Handle process, PROCESS_MEMORY_COUNTERS& counters) override;
    bool EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) override;
    std::string GetDeviceDriverBaseNameA(std::size_t position, std::uint64_t imageBase) override;
    std::string GetDeviceDriverFileNameA(std::size_t position, std::uint64_t imageBase) override;

    NTSTATUS NtQueryInformationProcess(Handle process,
                                       PROCESS_BASIC_INFORMATION& information) override;
    NTSTATUS NtQueryInformationProcess(Handle process, VM_COUNTERS& information) override;
    NTSTATUS NtQueryInformationProcess(Handle process,
                                       POOLED_USAGE_AND_LIMITS& information) override;
    NTSTATUS NtQueryInformationProcess(Handle process, PROCESSINFOCLASS singleValueClass,
                                       std::uint64_t& value) override;

    std::optional<std::string> ReadFileBytes(const FileOwner& owner, const std::string& path,
                                             std::uint64_t offset, std::size_t count) override;

    std::string FileNameSeparator() const override { return "/"; }
    std::int32_t UtcOffsetMinutes() const override { return utcOffsetMinutes_; }
    std::string DefaultDatePicture() const override { return datePicture_; }
    std::string DefaultTimePicture() const override { return timePicture_; }

    // Such as "open /proc/42/maps: Permission denied".
    std::string LastFailure() const override { return FailureText(lastFailure_); }
    FailureCause LastFailureCause() const override { return CauseOf(lastFailure_); }

    // The number of processes open right now (for tests: every handle gets closed).
    std::size_t OpenHandleCount() const { return processes_.size(); }

    // Keeps the /proc descriptors of each process closed for the next build, at most
    // `maxDescriptors` of them and at most a quarter of the soft RLIMIT_NOFILE (raise it
    // first to keep more); 0 keeps none. Only on the live procfs, whose files the kernel
    // writes anew at each read.
    void KeepProcessFiles(std::size_t maxDescriptors = KeptProcessFiles::DefaultCap());
    std::size_t KeptDescriptorCount() const { return keptFiles_.DescriptorCount(); }

  private:
    struct Process;
    struct Limits;

    // The handle of `process` once its maps is open and its stat names it (and, where
    // `startTime` is given, the process started then); else 0.
    Handle Admit(std::unique_ptr<Process> process, std::optional<std::uint64_t> startTime);
    Handle OpenKept(ProcessId processId, ProcessFiles files);
    std::unique_ptr<Process> NewProcess(ProcessId processId, const std::string& name) const;
    Process* Find(Handle handle);
    const ProcStat* Stat(Process& process);
    const ProcStatus* Status(Process& process);
    const Limits* LimitsOf(Process& process);
    void LoadLimits(Process& process);
    // 0 while the handle's process lives, else the errno of a read through the handle: made
    // after a call that named the process by its pid.
    int ErrorIfGone(Process& process);
    bool LoadModules(Process& process);
    const MappedModule* ModuleOf(Process& process, Handle module);
    const FileFacts& FactsOf(Process& process, const MappedModule& module);
    // The module's file opened for reading, through the process's own view of it.
    OpenedFile OpenModuleFile(Process& process, const MappedModule& module);
    std::optional<std::uint64_t> HandleCountOf(Process& process);
    // The errno of the memory counters' failure: that of stat or of status.
    int MemoryFailureOf(const Process& process) const;
    std::optional<std::uint64_t> BootTime();
    // Keeps `failure` as the backend's last and returns its errno.
    int Record(const CallFailure& failure);

    LinuxRoots roots_;
    int procFd_ = -1;
    // The /proc root is this kernel's procfs of this process's pid namespace: its pids are
    // the ones system calls take, and it reports what only procfs reports (fd/'s size).
    bool liveProc_ = false;
    // The kernel reports a process's descriptor count as the size of its fd/ directory.
    bool countsBySize_ = false;
    std::uint64_t clockTicks_;
    std::uint64_t pageSize_;
    std::int32_t utcOffsetMinutes_ = 0;
    std::string datePicture_;
    std::string timePicture_;
    std::optional<std::uint64_t> bootTime_;
    std::unordered_map<Handle, std::unique_ptr<Process>> processes_;
    KeptProcessFiles keptFiles_;
    ExecutableFiles files_;
    CallFailure lastFailure_;
    KernelDrivers drivers_;
    std::string readBuffer_;  // every /proc file is read into it, then parsed
};

}  // namespace ruroviz::linux
