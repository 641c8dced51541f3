#pragma once

// The recorder: system services that forward every call to a live backend, hand back its
// answer unchanged and record that answer, so that replaying the snapshot it takes answers
// the same calls with the same values.
//
// A live system hands out a handle value again once it is closed, so each query on a handle
// is recorded for the process that holds the handle at that moment: the one OpenProcess
// was last called for with that answer. For each file read, the first 4096 bytes are kept
// (more where a read reaches further, up to 64 KiB).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sysinfo/SystemServices.h"
#include "sysinfo/snapshot/OpenHandles.h"
#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz::snapshot {

class SnapshotRecorder final : public SystemServices {
  public:
    // Records the system facts at once: version, Windows directory, separator, clock offset
    // and pictures. The separator, the offset and the pictures are answered from that record
    // afterwards, so the snapshot holds what the capture was given.
    explicit SnapshotRecorder(SystemServices& live);

    // What was recorded so far, stamped with `capturedAt` (e.g. "2026-12-22T11:00:00Z").
    Snapshot TakeSnapshot(std::string capturedAt) const;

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

    std::string FileNameSeparator() const override;
    std::int32_t UtcOffsetMinutes() const override;
    std::string DefaultDatePicture() const override;
    std::string DefaultTimePicture() const override;
    std::string LastFailure() const override { return live_.LastFailure(); }
    FailureCause LastFailureCause() const override { return live_.LastFailureCause(); }

  private:
    // The record of the process that holds `handle` now, or nullptr.
    ProcessRecord* Holding(Handle handle);
    ModuleRecord* Module(Handle process, Handle module);
    DriverRecord* Driver(std::size_t position);
    void RecordFileHead(const FileOwner& owner, const std::string& path, std::uint64_t end);
    void RecordIdentity(Handle handle);

    SystemServices& live_;
    Snapshot snapshot_;
    std::unordered_map<ProcessId, std::size_t> processById_;
    // For each process's recorded module list: each handle's first entry.
    std::unordered_map<ProcessId, std::unordered_map<Handle, std::size_t>> moduleByHandle_;
    OpenHandles<ProcessId> holders_;
    std::unordered_set<Handle> identityUnasked_;  // open, and GetProcessTimes not asked yet
    std::unordered_map<std::string, std::size_t> fileHeadLength_;  // bytes asked for so far
};

}  // namespace ruroviz::snapshot
