#pragma once

// Builds small ELF images for the tests: a header and a program header table.

#include <cstdint>
#include <string>
#include <vector>

namespace ruroviz::test {

// A minimal ELF image: the header and a program header table right after it.
struct ElfSpec {
    bool is64 = true;
    bool bigEndian = false;
    std::uint64_t entry = 0x1040;
    std::uint64_t phoff = 0;      // 0: right after the header
    std::uint16_t phentsize = 0;  // 0: the class's size
    std::uint16_t phnum = 0;      // 0: the number of segments
    struct Segment {
        std::uint32_t type;
        std::uint64_t offset, vaddr;
    };
    std::vector<Segment> segments{{6, 0x40, 0x40}, {1, 0, 0}, {1, 0x1000, 0x1000}};
};

inline void Put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t size,
                bool big) {
    if (bytes.size() < at + size) {
        bytes.resize(at + size, '\0');
    }
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = 8 * (big ? size - 1 - i : i);
        bytes[at + i] = static_cast<char>((value >> shift) & 0xff);
    }
}

inline std::string MakeElf(const ElfSpec& spec) {
    const std::size_t word = spec.is64 ? 8 : 4;
    const std::size_t headerSize = spec.is64 ? 64 : 52;
    const std::size_t phdrSize = spec.is64 ? 56 : 32;
    std::string bytes(headerSize, '\0');
    bytes.replace(0, 4,
                  "\x7f"
                  "ELF");
    bytes[4] = spec.is64 ? 2 : 1;
    bytes[5] = spec.bigEndian ? 2 : 1;
    const bool big = spec.bigEndian;
    const std::uint64_t phoff = spec.phoff ? spec.phoff : headerSize;
    Put(bytes, 24, spec.entry, word, big);
    Put(bytes, spec.is64 ? 32 : 28, phoff, word, big);
    Put(bytes, spec.is64 ? 54 : 42, spec.phentsize ? spec.phentsize : phdrSize, 2, big);
    Put(bytes, spec.is64 ? 56 : 44, spec.phnum ? spec.phnum : spec.segments.size(), 2, big);
    if (spec.phoff != 0) {
        return bytes;  // a table placed elsewhere is left out of the bytes
    }
    for (std::size_t i = 0; i < spec.segments.size(); ++i) {
        const std::size_t at = headerSize + i * phdrSize;
        Put(bytes, at, spec.segments[i].type, 4, big);
        Put(bytes, at + (spec.is64 ? 8 : 4), spec.segments[i].offset, word, big);
        Put(bytes, at + (spec.is64 ? 16 : 8), spec.segments[i].vaddr, word, big);
        Put(bytes, at + phdrSize - 1, 0, 1, big);
    }
    return bytes;
}

}  // namespace ruroviz::test
