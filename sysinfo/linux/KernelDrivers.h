#pragma once

// The drivers the kernel runs, as EnumDeviceDrivers lists them: the kernel image, the
// drivers built into it (modules.builtin, else what /sys/module shows driving something),
// then the loadable modules (/proc/modules); their files from modules.dep and
// modules.builtin, empty where unknown. Looked up by position, in constant time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sysinfo/linux/Failure.h"
#include "sysinfo/linux/LinuxRoots.h"
#include "sysinfo/linux/ProcParsers.h"

namespace ruroviz::linux {

// The kernel release of <proc>/sys/kernel/osrelease ("6.1.0-18-amd64"); empty on failure.
std::string ReadOsRelease(int procFd, const std::string& procPath, CallFailure& failure);

class KernelDrivers {
  public:
    // `procFd`: the /proc root, which the caller keeps open. Failures are recorded in
    // `lastFailure`.
    KernelDrivers(const LinuxRoots& roots, int procFd, CallFailure& lastFailure);

    // Reads the list afresh; false where /proc/modules exists but cannot be read.
    bool Enumerate(std::vector<std::uint64_t>& imageBases);
    // The names of the driver at `position` of the last list, if its address is `imageBase`.
    std::optional<std::string> BaseName(std::size_t position, std::uint64_t imageBase) const;
    std::optional<std::string> FileName(std::size_t position, std::uint64_t imageBase);

  private:
    // `file` is known at once for the kernel image, looked up by name for the others.
    struct Driver {
        std::string name;
        std::uint64_t address = 0;
        std::optional<std::string> file;
    };

    const Driver* At(std::size_t position, std::uint64_t imageBase) const;
    bool ReadLoadableModules(std::vector<KernelModule>& modules);
    std::uint64_t KernelLoadAddress();
    std::string ModulesDirectory();
    std::string KernelImageFile();
    std::vector<std::string> BuiltinModules();
    // Reads modules.builtin into builtinFiles_; false where it cannot be read.
    bool ReadBuiltinFiles();
    std::vector<std::string> BuiltinModulesThatDrive();
    std::unordered_set<std::string> NamesThatDrive();
    void LoadModuleFiles();
    std::optional<std::string> ReadModulesFile(const std::string& path);

    const LinuxRoots& roots_;
    int procFd_;
    CallFailure& lastFailure_;
    std::vector<Driver> drivers_;
    bool moduleFilesLoaded_ = false;
    std::unordered_map<std::string, std::string> moduleFiles_;   // loadable, from modules.dep
    std::unordered_map<std::string, std::string> builtinFiles_;  // from modules.builtin
};

}  // namespace ruroviz::linux
