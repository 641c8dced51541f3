#pragma once

// The replay: system services that answer from a snapshot, the same on every platform.
//
// Handles are tracked as a live system hands them out: OpenProcess makes its process the
// owner of the snapshot's handle value until CloseHandle, and every query on a handle
// answers for its current owner; a query on a handle that nobody holds fails. Nothing
// throws.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sysinfo/SystemServices.h"
#include "sysinfo/snapshot/OpenHandles.h"
#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz::snapshot {

class SnapshotServices : public SystemServices {
  public:
    explicit SnapshotServices(Snapshot snapshot);

    const Snapshot& Data() const { return snapshot_; }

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
    // A replay keeps no record of why a call failed: the snapshot says only that it did.
    std::string LastFailure() const override { return {}; }
    FailureCause LastFailureCause() const override { return FailureCause::None; }

  private:
    // The process that holds `handle` now, or nullptr; its index in `index`.
    const ProcessRecord* Owner(Handle handle, std::size_t* index = nullptr) const;
    const ModuleRecord* FindModule(Handle process, Handle module) const;
    const DriverRecord* Driver(std::size_t position) const;
    template <typename Record>
    NTSTATUS AnswerNative(Handle process, std::optional<Record> NativeRecord::*member,
                          Record& information) const;

    // The place in the snapshot's list of the first process with `id`.
    std::optional<std::size_t> PlaceOf(ProcessId id);

    Snapshot snapshot_;
    // Every process's id and place, sorted: 16 bytes a process, where a hash table would
    // cost more than a process that holds nothing but its id.
    std::vector<std::pair<ProcessId, std::size_t>> places_;
    // A build asks for the processes in the list's order: where no id repeats, the place
    // after the last one asked for is tried first.
    std::size_t nextPlace_ = 0;
    bool idsUnique_ = true;
    // By process index: each module handle's first entry, so that a process with very many
    // modules costs what as many modules spread over many processes cost; none for a
    // process with no more modules than a look through them all costs less than a table
    // of them (three allocations a process, a million for a large system).
    static constexpr std::size_t kModulesLookedThrough = 32;
    std::vector<std::unique_ptr<std::unordered_map<Handle, std::size_t>>> moduleByHandle_;
    // The files by path, found in one step: a search of the ordered map costs the more, the
    // more files a large system's snapshot holds.
    std::unordered_map<std::string_view, const FileRecord*> fileByPath_;
    OpenHandles<std::size_t> open_;  // owner: the index into the snapshot's processes
};

}  // namespace ruroviz::snapshot
