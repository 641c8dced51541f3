#pragma once

// What the tree needs to know of the files processes run and map, read once a build: many
// processes run one program and map the same libraries. Kept by the device and inode that
// maps names for the mapping, never by path (each process may name quite another file by a
// path), and only the facts, never a file's bytes beyond them, within a fixed budget for
// the whole build, so that no process can make the viewer keep more by mapping more files.
//
// The facts are what the type check and the entry point read:
//   - the first 64 bytes: the ELF identification and the whole Elf64_Ehdr (elf(5); the
//     class byte gives the type, e_entry and the program header table's place the entry
//     point), which is also the whole IMAGE_DOS_HEADER of a PE image (winnt.h; its
//     e_lfanew at 0x3C says where the PE header lies);
//   - for a file that is no ELF image, the 26 bytes at e_lfanew: the "PE\0\0" signature,
//     the IMAGE_FILE_HEADER and the optional header's Magic (0x20B: PE32+);
//   - for an ELF image, e_entry and the file offset and address of its first kKeptLoads
//     PT_LOAD segments: the loader maps an image from its first PT_LOAD segment upwards
//     (elf(5): PT_LOAD entries are sorted by address), so a module's base is the start of
//     one of the first; glibc's and the kernel's images have four or five. The program
//     header table is read for this (up to kHeadersLimit bytes into the file) and dropped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "sysinfo/CallFailure.h"
#include "sysinfo/linux/ElfImage.h"
#include "sysinfo/linux/OpenedFile.h"
#include "sysinfo/linux/ProcParsers.h"

namespace ruroviz::linux {

struct FileFacts {
    bool read = false;  // false: the file could not be opened or read, as `failure` says
    CallFailure failure;
    std::string head;  // the first kTypeBytes (fewer in a shorter file: then all of it)
    std::uint64_t peHeaderOffset = 0;
    // kPeHeaderBytes at peHeaderOffset (fewer where the file ends); only for a file that is
    // no ELF image and has a whole DOS header.
    std::optional<std::string> peHeader;
    std::optional<ElfLoadInfo> elf;

    // The file's bytes [offset, offset + count) where these facts hold all of them (fewer
    // where the file ends there); nullopt where they do not.
    std::optional<std::string> Bytes(std::uint64_t offset, std::size_t count) const;
};

class ExecutableFiles {
  public:
    static constexpr std::size_t kTypeBytes = 64;
    static constexpr std::size_t kPeHeaderBytes = 26;
    static constexpr std::size_t kKeptLoads = 8;
    static constexpr std::uint64_t kHeadersLimit = 64 * 1024;
    // A desktop session maps about 2,000 distinct executable files; their facts take some
    // 300 bytes each, so 4 MiB keeps those of more than 10,000 files at once. Past it, a
    // file's facts are read again each time they are asked for, and not kept.
    static constexpr std::size_t kBudgetBytes = 4 * 1024 * 1024;

    explicit ExecutableFiles(std::size_t budgetBytes = kBudgetBytes) : budget_(budgetBytes) {}

    // The module's file opened for reading, or why it could not be.
    using Opener = std::function<OpenedFile()>;

    // A new build: files may have changed since the last one.
    void Clear();

    // posix::PseudoFileSystemOf for `fd`, which lies on `device` (DeviceNumber): asked
    // of the kernel once per device and build, as one device is one file system.
    const char* PseudoFileSystemOf(int fd, std::uint64_t device);

    // The facts of `module`'s file, read through `open` the first time they are asked for.
    // The reference holds until the next call (facts that are not kept live in one slot).
    const FileFacts& FactsOf(const MappedModule& module, const Opener& open);

    // The bytes the kept facts take, as the budget counts them.
    std::size_t KeptBytes() const { return keptBytes_; }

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

    std::size_t budget_;
    std::size_t keptBytes_ = 0;
    std::unordered_map<Identity, FileFacts, IdentityHash> facts_;
    FileFacts unkept_;
    std::unordered_map<std::uint64_t, const char*> fileSystems_;
};

}  // namespace ruroviz::linux
