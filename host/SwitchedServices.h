#pragma once

// System services that answer from whichever services the window shows right now: the
// control is created once, over these, and a source that reads a new snapshot on each
// refresh switches what they forward to. Every call is passed on as it is.

#include <memory>
#include <utility>

#include "sysinfo/SystemServices.h"

namespace ruroviz {

class SwitchedServices final : public SystemServices {
  public:
    explicit SwitchedServices(std::shared_ptr<SystemServices> current)
        : current_(std::move(current)) {}

    void Switch(std::shared_ptr<SystemServices> current) { current_ = std::move(current); }
    const std::shared_ptr<SystemServices>& Current() const { return current_; }

    bool GetVersionExA(OSVERSIONINFOA& info) override { return current_->GetVersionExA(info); }
    std::string GetWindowsDirectoryA() override { return current_->GetWindowsDirectoryA(); }
    bool CloseHandle(Handle handle) override { return current_->CloseHandle(handle); }
    bool FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) override {
        return current_->FileTimeToLocalFileTime(fileTime, localFileTime);
    }
    bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) override {
        return current_->FileTimeToSystemTime(fileTime, systemTime);
    }
    std::optional<std::string> GetDateFormatA(const SYSTEMTIME& date) override {
        return current_->GetDateFormatA(date);
    }
    std::optional<std::string> GetTimeFormatA(const SYSTEMTIME& time) override {
        return current_->GetTimeFormatA(time);
    }
    Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                       ProcessId processId) override {
        return current_->OpenProcess(desiredAccess, inheritHandle, processId);
    }
    bool GetProcessTimes(Handle process, FILETIME& creationTime, FILETIME& exitTime,
                         FILETIME& kernelTime, FILETIME& userTime) override {
        return current_->GetProcessTimes(process, creationTime, exitTime, kernelTime, userTime);
    }
    bool GetProcessWorkingSetSize(Handle process, std::uint64_t& minimumWorkingSetSize,
                                  std::uint64_t& maximumWorkingSetSize) override {
        return current_->GetProcessWorkingSetSize(process, minimumWorkingSetSize,
                                                  maximumWorkingSetSize);
    }
    bool EnumProcesses(std::vector<ProcessId>& processIds) override {
        return current_->EnumProcesses(processIds);
    }
    bool EnumProcessModules(Handle process, std::vector<Handle>& modules) override {
        return current_->EnumProcessModules(process, modules);
    }
    std::string GetModuleFileNameExA(Handle process, Handle module) override {
        return current_->GetModuleFileNameExA(process, module);
    }
    std::string GetProcessImageFileNameA(Handle process) override {
        return current_->GetProcessImageFileNameA(process);
    }
    bool GetModuleInformation(Handle process, Handle module, MODULEINFO& info) override {
        return current_->GetModuleInformation(process, module, info);
    }
    bool GetProcessMemoryInfo(Handle process, PROCESS_MEMORY_COUNTERS& counters) override {
        return current_->GetProcessMemoryInfo(process, counters);
    }
    bool EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) override {
        return current_->EnumDeviceDrivers(imageBases);
    }
    std::string GetDeviceDriverBaseNameA(std::size_t position, std::uint64_t imageBase) override {
        return current_->GetDeviceDriverBaseNameA(position, imageBase);
    }
    std::string GetDeviceDriverFileNameA(std::size_t position, std::uint64_t imageBase) override {
        return current_->GetDeviceDriverFileNameA(position, imageBase);
    }
    NTSTATUS NtQueryInformationProcess(Handle process,
                                       PROCESS_BASIC_INFORMATION& information) override {
        return current_->NtQueryInformationProcess(process, information);
    }
    NTSTATUS NtQueryInformationProcess(Handle process, VM_COUNTERS& information) override {
        return current_->NtQueryInformationProcess(process, information);
    }
    NTSTATUS NtQueryInformationProcess(Handle process,
                                       POOLED_USAGE_AND_LIMITS& information) override {
        return current_->NtQueryInformationProcess(process, information);
    }
    NTSTATUS NtQueryInformationProcess(Handle process, PROCESSINFOCLASS singleValueClass,
                                       std::uint64_t& value) override {
        return current_->NtQueryInformationProcess(process, singleValueClass, value);
    }
    std::optional<std::string> ReadFileBytes(const FileOwner& owner, const std::string& path,
                                             std::uint64_t offset, std::size_t count) override {
        return current_->ReadFileBytes(owner, path, offset, count);
    }
    std::string FileNameSeparator() const override { return current_->FileNameSeparator(); }
    std::int32_t UtcOffsetMinutes() const override { return current_->UtcOffsetMinutes(); }
    std::string DefaultDatePicture() const override { return current_->DefaultDatePicture(); }
    std::string DefaultTimePicture() const override { return current_->DefaultTimePicture(); }
    std::string LastFailure() const override { return current_->LastFailure(); }
    FailureCause LastFailureCause() const override { return current_->LastFailureCause(); }

  private:
    std::shared_ptr<SystemServices> current_;
};

}  // namespace ruroviz
