#pragma once

// The process services of a real Windows system: PSAPI, kernel32 and NTDLL, each entry bound
// by library and name at its first call (Win32Entries.h), so a missing library or entry is a
// failed call. docs/windows-mapping.md has each operation and the call behind it.
//
// - Records are asked in the size of the running build and copied, zero-extended, into the
//   64-bit records only when the call succeeded; the native record is zeroed before every
//   call.
// - Lists (processes, modules, drivers) grow until everything fits; texts are read whole.
// - Texts from the ANSI calls are converted from the ANSI code page to UTF-8.
// - A process that exits while it is examined is normal: the calls on it fail.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/SystemServices.h"
#include "sysinfo/win32/EntryResolver.h"
#include "sysinfo/win32/Win32Errors.h"

namespace ruroviz::win32 {

struct Win32Entries;
enum class FailureReport;
template <typename Function, FailureReport kReport>
class BoundEntry;

class Win32Services final : public SystemServices {
  public:
    explicit Win32Services(EntryResolver resolver = LoadEntry);
    ~Win32Services() override;
    Win32Services(const Win32Services&) = delete;
    Win32Services& operator=(const Win32Services&) = delete;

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

    std::string FileNameSeparator() const override { return "\\"; }
    std::int32_t UtcOffsetMinutes() const override;
    std::string DefaultDatePicture() const override;
    std::string DefaultTimePicture() const override;

    // Such as "OpenProcess 1234: error 87 (The parameter is incorrect.)".
    std::string LastFailure() const override { return DescribeFailure(lastFailure_); }
    FailureCause LastFailureCause() const override { return CauseOf(lastFailure_); }

  private:
    // How a list call says that its buffer was too small: PSAPI's EnumProcesses reports the
    // bytes it wrote (a full buffer may have cut the list), EnumProcessModules and
    // EnumDeviceDrivers the bytes the whole list needs ("EnumProcesses function (psapi.h)",
    // Microsoft Learn).
    enum class ListAnswer { BytesWritten, BytesNeeded };

    template <typename Function, FailureReport kReport, typename... Args>
    auto Call(BoundEntry<Function, kReport>& entry, const std::string& subject, Args... args);
    template <typename Length, typename Reader>
    std::string ReadText(const char* operation, const std::string& subject, Reader call);
    template <typename Item, typename Reader>
    std::optional<std::size_t> ReadList(const char* operation, const std::string& subject,
                                        ListAnswer answer, std::vector<Item>& buffer, Reader call);
    template <typename Entry>
    std::optional<std::string> FormatDefault(Entry& entry, const SYSTEMTIME& fields);
    template <typename Native>
    NTSTATUS QueryNative(Handle process, std::uint32_t infoClass, Native& native,
                         unsigned long length = sizeof(Native));
    bool Fail(CallFailure::Kind kind, const char* operation, std::string subject,
              std::uint32_t code);
    // Whether the last failed call failed with this Windows error code.
    bool FailedWith(std::uint32_t error) const;

    EntryResolver resolver_;
    std::unique_ptr<Win32Entries> entries_;
    // Buffers kept from call to call: a build asks for every process's modules twice.
    std::vector<std::uint32_t> processBuffer_;
    std::vector<void*> moduleBuffer_;
    std::vector<void*> driverBuffer_;
    std::string textBuffer_;
    CallFailure lastFailure_;
};

}  // namespace ruroviz::win32
