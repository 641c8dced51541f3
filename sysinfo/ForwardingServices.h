#pragma once

// Services that hand every call on to other services unchanged: the base of a wrapper that
// changes a few answers (a narrower view of a system) and leaves the rest as they are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/SystemServices.h"

namespace ruroviz {

class ForwardingServices : public SystemServices {
  public:
    explicit ForwardingServices(SystemServices& inner) : inner_(inner) {}

    bool GetVersionExA(OSVERSIONINFOA& info) override { return inner_.GetVersionExA(info); }
    std::string GetWindowsDirectoryA() override { return inner_.GetWindowsDirectoryA(); }
    bool CloseHandle(Handle handle) override { return inner_.CloseHandle(handle); }
    bool FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) override {
        return inner_.FileTimeToLocalFileTime(fileTime, localFileTime);
    }
    bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) override {
        return inner_.FileTimeToSystemTime(fileTime, systemTime);
    }
    std::optional<std::string> GetDateFormatA(const SYSTEMTIME& date) override {
        return inner_.GetDateFormatA(date);
    }
    std::optional<std::string> GetTimeFormatA(const SYSTEMTIME& time) override {
        return inner_.GetTimeFormatA(time);
    }
    Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                       ProcessId processId) override {
        return inner_.OpenProcess(desiredAccess, inheritHandle, processId);
    }
    bool GetProcessTimes(Handle process, FILETIME& creationTime, FILETIME& exitTime,
                         FILETIME& kernelTime, FILETIME& userTime) override {
        return inner_.GetProcessTimes(process, creationTime, exitTime, kernelTime, userTime);
    }
    bool GetProcessWorkingSetSize(Handle process, std::uint64_t& minimumWorkingSetSize,
                                  std::uint64_t& maximumWorkingSetSize) override {
        return inner_.GetProcessWorkingSetSize(process, minimumWorkingSetSize,
                                               maximumWorkingSetSize);
    }

    bool EnumProcesses(std::vector<ProcessId>& processIds) override {
        return inner_.EnumProcesses(processIds);
    }
    bool EnumProcessModules(Handle process, std::vector<Handle>& modules) override {
        return inner_.EnumProcessModules(process, modules);
    }
    std::string GetModuleFileNameExA(Handle process, Handle module) override {
        return inner_.GetModuleFileNameExA(process, module);
    }
    std::string GetProcessImageFileNameA(Handle process) override {
        return inner_.GetProcessImageFileNameA(process);
    }
    bool GetModuleInformation(Handle process, Handle module, MODULEINFO& info) override {
        return inner_.GetModuleInformation(process, module, info);
    }
    bool GetProcessMemoryInfo(Handle process, PROCESS_MEMORY_COUNTERS& counters) override {
        return inner_.GetProcessMemoryInfo(process, counters);
    }
    bool EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) override {
        return inner_.EnumDeviceDrivers(imageBases);
    }
    std::string GetDeviceDriverBaseNameA(std::size_t position, std::uint64_t imageBase) override {
        return inner_.GetDeviceDriverBaseNameA(position, imageBase);
    }
    std::string GetDeviceDriverFileNameA(std::size_t position, std::uint64_t imageBase) override {
        return inner_.GetDeviceDriverFileNameA(position, imageBase);
    }

    NTSTATUS NtQueryInformationProcess(Handle process,
                                       PROCESS_BASIC_INFORMATION& information) override {
        return inner_.NtQueryInformationProcess(process, information);
    }
    NTSTATUS NtQueryInformationProcess(Handle process, VM_COUNTERS& information) override {
        return inner_.NtQueryInformationProcess(process, information);
    }
    NTSTATUS NtQueryInformationProcess(Handle process,
                                       POOLED_USAGE_AND_LIMITS& information) override {
        return inner_.NtQueryInformationProcess(process, information);
    }
    NTSTATUS NtQueryInformationProcess(Handle process, PROCESSINFOCLASS singleValueClass,
                                       std::uint64_t& value) override {
        return inner_.NtQueryInformationProcess(process, singleValueClass, value);
    }

    std::optional<std::string> ReadFileBytes(const FileOwner& owner, const std::string& path,
                                             std::uint64_t offset, std::size_t count) override {
        return inner_.ReadFileBytes(owner, path, offset, count);
    }

    std::string FileNameSeparator() const override { return inner_.FileNameSeparator(); }
    std::int32_t UtcOffsetMinutes() const override { return inner_.UtcOffsetMinutes(); }
    std::string DefaultDatePicture() const override { return inner_.DefaultDatePicture(); }
    std::string DefaultTimePicture() const override { return inner_.DefaultTimePicture(); }
    std::string LastFailure() const override { return inner_.LastFailure(); }

  protected:
    SystemServices& Inner() { return inner_; }

  private:
    SystemServices& inner_;
};

}  // namespace ruroviz
