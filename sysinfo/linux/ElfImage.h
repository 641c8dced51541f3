#pragma once

// The load layout of an ELF image, read from its first bytes with every offset checked
// against what was read (elf(5); the file is untrusted input).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ruroviz::linux {

struct ElfLoadSegment {
    std::uint64_t offset = 0;  // p_offset
    std::uint64_t vaddr = 0;   // p_vaddr
};

struct ElfLoadInfo {
    std::uint64_t entry = 0;            // e_entry; 0: the image has no entry point
    std::vector<ElfLoadSegment> loads;  // the PT_LOAD segments, in file order
};

// How many leading bytes of the file ParseElfLoadInfo needs (the headers and the program
// header table), or nullopt where `head` is no ELF header.
std::optional<std::uint64_t> ElfHeadersEnd(std::string_view head);

// nullopt: no ELF image, a class or byte order it does not know, or a program header table
// that lies beyond the bytes given.
std::optional<ElfLoadInfo> ParseElfLoadInfo(std::string_view head);

// The entry point in a process that maps the image's file offset `mapOffset` at
// `mapStart`: the load bias (mapStart minus the page-aligned p_vaddr of the PT_LOAD
// segment that starts at that offset) plus e_entry. 0 where the image has no entry point
// or no segment starts at that offset.
std::uint64_t EntryPointAt(const ElfLoadInfo& info, std::uint64_t mapStart, std::uint64_t mapOffset,
                           std::uint64_t pageSize);

}  // namespace ruroviz::linux
