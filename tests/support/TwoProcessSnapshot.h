#pragma once

// A fixed little system for the control's and the host's tests, as a snapshot: "System"
// (pid 8, whose modules cannot be read: the short form) and notepad.exe (pid 0x1A4, two
// modules, created 22.12.2026 12:00:00 local time), and one driver. The platform id is the
// test's to choose, so the tree off NT is reachable. The snapshot's services count handles
// as a live system does (CloseHandle fails on a handle that is not open); these count the
// builds and the handles a caller has left open.

#include <cstdint>
#include <map>
#include <string>

#include "sysinfo/ForwardingServices.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace ruroviz::test {

inline std::string TwoProcessSnapshot(std::uint64_t platformId) {
    // 22.12.2026 11:00:00 UTC in FILETIME ticks; the offset makes it 12:00:00 local time.
    return R"({"format": "ruroviz-snapshot", "version": 1,
  "system": {"osVersion": {"platformId": )" +
           std::to_string(platformId) + R"(, "majorVersion": 4}, "utcOffsetMinutes": 60},
  "processes": [
    {"id": 8, "handle": 264},
    {"id": 420, "handle": 676,
     "modules": [{"handle": 16777216, "fileName": "C:\\WINNT\\system32\\notepad.exe"},
                 {"handle": 2012217344, "fileName": "C:\\WINNT\\system32\\ntdll.dll"}],
     "times": {"creation": 134424108000000000, "exit": 0, "kernel": 0, "user": 0}}],
  "drivers": [{"imageBase": 2148532224, "baseName": "ntoskrnl.exe",
               "fileName": "\\SystemRoot\\System32\\ntoskrnl.exe"}]})";
}

class TwoProcessSystem final : public ForwardingServices {
  public:
    static constexpr ProcessId kSystemPid = 8;
    static constexpr ProcessId kNotepadPid = 0x1A4;
    static constexpr Handle kNotepadHandle = 0x2A4;  // what OpenProcess gives for notepad.exe

    explicit TwoProcessSystem(std::uint64_t platformId = kVerPlatformWin32Nt)
        : snapshot_(snapshot::ParseSnapshot(TwoProcessSnapshot(platformId), "two-process")) {}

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
        return snapshot_.GetVersionExA(info);
    }
    Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle, ProcessId id) override {
        const Handle handle = snapshot_.OpenProcess(desiredAccess, inheritHandle, id);
        if (handle != 0) {
            ++open_[handle];
        }
        return handle;
    }
    bool CloseHandle(Handle handle) override {
        if (!snapshot_.CloseHandle(handle)) {
            return false;
        }
        if (--open_[handle] == 0) {
            open_.erase(handle);
        }
        return true;
    }

  protected:
    SystemServices& Target() const override { return snapshot_; }

  private:
    mutable snapshot::SnapshotServices snapshot_;
    int builds_ = 0;
    std::map<Handle, std::size_t> open_;
};

}  // namespace ruroviz::test
