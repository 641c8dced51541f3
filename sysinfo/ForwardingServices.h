#pragma once

// System services that pass every call on, as it is, to the services Target() names: the
// base of whoever answers from services chosen elsewhere (the window's switched source),
// so that each member is forwarded once, here, and a new member is forwarded with it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/SystemServices.h"

namespace ruroviz {

class ForwardingServices : public SystemServices {
  public:
    bool GetVersionExA(OSVERSIONINFOA& info) override { return Target().GetVersionExA(info); }
    std::string GetWindowsDirectoryA() override { return Target().GetWindowsDirectoryA(); }
    bool CloseHandle(Handle handle) override { return Target().CloseHandle(handle); }
    bool FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) override {
        return Target().FileTimeToLocalFileTime(fileTime, localFileTime);
    }
    bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) override {
        return Target().FileTimeToSystemTime(fileTime, systemTime);
    }
    std::optional<std::string> GetDateFormatA(const SYSTEMTIME& date) override {
        return Target().GetDateFormatA(date);
    }
    std::optional<std::string> GetTimeFormatA(const SYSTEMTIME& time) override {
        return Target().GetTimeFormatA(time);
    }
    Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                       ProcessId processId) override {
        return Target().OpenProcess(desiredAccess, inheritHandle, processId);
    }
    bool GetProcessTimes(Handle process, FILETIME& creationTime, FILETIME& exitTime,
                         FILETIME& kernelTime, FILETIME& userTime) override {
        return Target().GetProcessTimes(process, creationTime, exitTime, kernelTime, userTime);
    }
    bool GetProcessWorkingSetSize(Handle process, std::uint64_t& minimumWorkingSetSize,
                                  std::uint64_t& maximumWorkingSetSize) override {
        return Target().GetProcessWorkingSetSize(process, minimumWorkingSetSize,
                                                 maximumWorkingSetSize);
    }
    bool EnumProcesses(std::vector<ProcessId>& processIds) override {
        return Target().EnumProcesses(processIds);
    }
    bool EnumProcessModules(Handle process, std::vector<Handle>& modules) override {
        return Target().EnumProcessModules(process, modules);
    }
    std::string GetModuleFileNameExA(Handle process, Handle module) override {
        return Target().GetModuleFileNameExA(process, module);
    }
    std::string GetProcessImageFileNameA(Handle process) override {
        return Target().GetProcessImageFileNameA(process);
    }
    bool GetModuleInformation(Handle process, Handle module, MODULEINFO& info) override {
        return Target().GetModuleInformation(process, module, info);
    }
    bool GetProcessMemoryInfo(Handle process, PROCESS_MEMORY_COUNTERS& counters) override {
        return Target().GetProcessMemoryInfo(process, counters);
    }
    bool EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) override {
        return Target().EnumDeviceDrivers(imageBases);
    }
    std::string GetDeviceDriverBaseNameA(std::size_t position, std::uint64_t imageBase) override {
        return Target().GetDeviceDriverBaseNameA(position, imageBase);
    }
    std::string GetDeviceDriverFileNameA(std::size_t position, std::uint64_t imageBase) override {
        return Target().GetDeviceDriverFileNameA(position, imageBase);
    }
    NTSTATUS NtQueryInformationProcess(Handle process,
                                       PROCESS_BASIC_INFORMATION& information) override {
        return Target().NtQueryInformationProcess(process, information);
    }
    NTSTATUS NtQueryInformationProcess(Handle process, VM_COUNTERS& information) override {
        return Target().NtQueryInformationProcess(process, information);
    }
    NTSTATUS NtQueryInformationProcess(Handle process,
                                       POOLED_USAGE_AND_LIMITS& information) override {
        return Target().NtQueryInformationProcess(process, information);
    }
    NTSTATUS NtQueryInformationProcess(Handle process, PROCESSINFOCLASS singleValueClass,
                                       std::uint64_t& value) override {
        return Target().NtQueryInformationProcess(process, singleValueClass, value);
    }
    std::optional<std::string> ReadFileBytes(const FileOwner& owner, const std::string& path,
                                             std::uint64_t offset, std::size_t count) override {
        return Target().ReadFileBytes(owner, path, offset, count);
    }
    std::string FileNameSeparator() const override { return Target().FileNameSeparator(); }
    std::int32_t UtcOffsetMinutes() const override { return Target().UtcOffsetMinutes(); }
    std::string DefaultDatePicture() const override { return Target().DefaultDatePicture(); }
    std::string DefaultTimePicture() const override { return Target().DefaultTimePicture(); }
    std::string LastFailure() const override { return Target().LastFailure(); }
    FailureCause LastFailureCause() const override { return Target().LastFailureCause(); }

  protected:
    // The services the calls go to now.
    virtual SystemServices& Target() const = 0;
};

}  // namespace ruroviz
