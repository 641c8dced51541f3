// The ELF reader on any bytes: it says how many leading bytes it needs, and reading just
// those gives what reading more gives; the entry point of any layout at any place is
// computed without overflow faults.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "sysinfo/linux/ElfImage.h"

using namespace ruroviz;
using namespace ruroviz::linux;

namespace {

bool SameLayout(const ElfLoadInfo& a, const ElfLoadInfo& b) {
    if (a.entry != b.entry || a.loads.size() != b.loads.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.loads.size(); ++i) {
        if (a.loads[i].offset != b.loads[i].offset || a.loads[i].vaddr != b.loads[i].vaddr) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    const auto info = ParseElfLoadInfo(head);
    const auto needed = ElfHeadersEnd(head);
    if (info) {
        fuzz::Check(needed.has_value(), "a readable image has headers");
    }
    if (needed && *needed <= head.size()) {
        const auto fromHeaders = ParseElfLoadInfo(head.substr(0, *needed));
        fuzz::Check(fromHeaders.has_value() == info.has_value() &&
                        (!info || SameLayout(*fromHeaders, *info)),
                    "the headers' bytes suffice");
    }
    if (info && size >= 16) {
        std::uint64_t start = 0;
        std::uint64_t offset = 0;
        for (int i = 0; i < 8; ++i) {
            start = start << 8 | data[size - 1 - i];
            offset = offset << 8 | data[size - 9 - i];
        }
        (void)EntryPointAt(*info, start, offset, 4096);
    }
    return 0;
}
