#pragma once

// A fixed little system for the control's and the host's tests: "System" (pid 8, whose
// modules cannot be read: the short form) and notepad.exe (pid 0x1A4, two modules), and
// one driver. The platform id is the test's to choose, so the tree off NT is reachable.
// Handles are counted as a live system holds them: CloseHandle fails on a handle that is not
// open, and OpenHandleCount shows what a caller has left open.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/SystemServices.h"

namespace ruroviz::test {

class TwoProcessSystem : public SystemServices {
  public:
    static constexpr ProcessId kSystemPid = 8;
    static constexpr ProcessId kNotepadPid = 0x1A4;
    static constexpr Handle kNotepadExe = 0x1000000;
    static constexpr Handle kNtdll = 0x77F00000;

    explicit TwoProcessSystem(std::uint64_t platformId = kVerPlatformWin32Nt)
        : platformId_(platformId) {}

    // How many times the tree was built (each build asks for the version once).
    int Builds() const { return builds_; }
    // OpenProcess answers not closed yet.
    std::size_t OpenHandleCount() const {
        std::size_t count = 0;
        for (const auto& [handle, opened] : open_) {
            count += opened;
        }
        return count;
    }

    bool GetVersionExA(OSVERSIONINFOA& info) override {
        ++builds_;
        info.dwMajorVersion = 4;
        info.dwPlatformId = platformId_;
        return true;
    }
    std::string GetWindowsDirectoryA() override { return "C:\\WINNT"; }
    bool CloseHandle(Handle handle) override {
        const auto it = open_.find(handle);
        if (it == open_.end()) {
            return false;
        }
        if (--it->second == 0) {
            open_.erase(it);
        }
        return true;
    }
    bool FileTimeToLocalFileTime(const FILETIME& in, FILETIME& out) override {
        out = in;
        return true;
    }
    bool FileTimeToSystemTime(const FILETIME&, SYSTEMTIME& out) override {
        out = SYSTEMTIME{2026, 12, 2, 22, 12, 0, 0, 0};
        return true;
    }
    std::optional<std::string> GetDateFormatA(const SYSTEMTIME&) override { return "22.12.2026"; }
    std::optional<std::string> GetTimeFormatA(const SYSTEMTIME&) override { return "12:00:00"; }
    Handle OpenProcess(std::uint32_t, bool, ProcessId id) override {
        if (id != kSystemPid && id != kNotepadPid) {
            return 0;
        }
        const Handle handle = 0x100 + id;
        ++open_[handle];
        return handle;
    }
    bool GetProcessTimes(Handle, FILETIME&, FILETIME&, FILETIME&, FILETIME&) override {
        return true;
    }
    bool GetProcessWorkingSetSize(Handle, std::uint64_t&, std::uint64_t&) override { return true; }
    bool EnumProcesses(std::vector<ProcessId>& ids) override {
        ids = {kSystemPid, kNotepadPid};
        return true;
    }
    bool EnumProcessModules(Handle process, std::vector<Handle>& modules) override {
        if (process != 0x100 + kNotepadPid) {
            return false;
        }
        modules = {kNotepadExe, kNtdll};
        return true;
    }
    std::string GetProcessImageFileNameA(Handle) override { return {}; }
    std::string GetModuleFileNameExA(Handle, Handle module) override {
        return module == kNotepadExe ? "C:\\WINNT\\system32\\notepad.exe"
                                     : "C:\\WINNT\\system32\\ntdll.dll";
    }
    bool GetModuleInformation(Handle, Handle, MODULEINFO&) override { return true; }
    bool GetProcessMemoryInfo(Handle, PROCESS_MEMORY_COUNTERS&) override { return true; }
    bool EnumDeviceDrivers(std::vector<std::uint64_t>& bases) override {
        bases = {0x80100000};
        return true;
    }
    std::string GetDeviceDriverBaseNameA(std::size_t, std::uint64_t) override {
        return "ntoskrnl.exe";
    }
    std::string GetDeviceDriverFileNameA(std::size_t, std::uint64_t) override {
        return "\\SystemRoot\\System32\\ntoskrnl.exe";
    }
    NTSTATUS NtQueryInformationProcess(Handle, PROCESS_BASIC_INFORMATION&) override {
        return kStatusSuccess;
    }
    NTSTATUS NtQueryInformationProcess(Handle, VM_COUNTERS&) override { return kStatusSuccess; }
    NTSTATUS NtQueryInformationProcess(Handle, POOLED_USAGE_AND_LIMITS&) override {
        return kStatusSuccess;
    }
    NTSTATUS NtQueryInformationProcess(Handle, PROCESSINFOCLASS, std::uint64_t&) override {
        return kStatusSuccess;
    }
    std::optional<std::string> ReadFileBytes(const FileOwner&, const std::string&, std::uint64_t,
                                             std::size_t) override {
        return std::nullopt;
    }
    std::string FileNameSeparator() const override { return "\\"; }
    std::int32_t UtcOffsetMinutes() const override { return 60; }
    std::string DefaultDatePicture() const override { return "dd.MM.yyyy"; }
    std::string DefaultTimePicture() const override { return "HH:mm:ss"; }
    std::string LastFailure() const override { return {}; }
    FailureCause LastFailureCause() const override { return FailureCause::None; }

  private:
    std::uint64_t platformId_;
    int builds_ = 0;
    std::map<Handle, std::size_t> open_;
};

}  // namespace ruroviz::test
