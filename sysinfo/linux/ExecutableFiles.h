#pragma once

// The first bytes of the files processes run and map, read once a build: many processes
// run one program and map the same libraries. Kept by the device and inode that maps names
// for the mapping, never by path (each process may name quite another file by a path).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "sysinfo/linux/ElfImage.h"
#include "sysinfo/linux/Failure.h"
#include "sysinfo/linux/ProcParsers.h"

namespace ruroviz {

struct FileHead {
    bool read = false;  // false: the file could not be opened or read, as `failure` says
    // The first kHeadBytes (fewer in a shorter file), or as far as the ELF program headers
    // reach where they lie further in (up to kHeadersLimit).
    std::string bytes;
    std::optional<ElfLoadInfo> elf;
    CallFailure failure;
};

class ExecutableFiles {
  public:
    // What the type check and the ELF headers need in practice; a program header table
    // further in is read up to kHeadersLimit.
    static constexpr std::size_t kHeadBytes = 4096;
    static constexpr std::uint64_t kHeadersLimit = 64 * 1024;

    // A descriptor for reading the module's file, which the cache closes; or nullopt with
    // the failure filled in.
    using Opener = std::function<std::optional<int>(CallFailure& failure)>;

    // A new build: files may have changed since the last one.
    void Clear() {
        heads_.clear();
        fileSystems_.clear();
    }

    // posix::PseudoFileSystemOf for `fd`, which lies on the device `device` (st_dev): asked
    // of the kernel once per device and build, as one device is one file system.
    const char* PseudoFileSystemOf(int fd, std::uint64_t device);

    // The head of `module`'s file, read through `open` the first time it is asked for.
    const FileHead& HeadOf(const MappedModule& module, const Opener& open);

  private:
    struct Identity {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        std::size_t operator()(const Identity& identity) const {
            return std::hash<std::uint64_t>()(identity.inode * 0x9E3779B97F4A7C15u ^
                                              identity.device);
        }
    };

    std::unordered_map<Identity, FileHead, IdentityHash> heads_;
    std::unordered_map<std::uint64_t, const char*> fileSystems_;
};

}  // namespace ruroviz
