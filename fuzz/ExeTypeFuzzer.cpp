// The executable type check on any file: the answer is one of the four, and the one the
// file's bytes call for (an independent reading of the same rules).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "sysinfo/PsApi.h"
#include "sysinfo/snapshot/SnapshotServices.h"

using namespace ruroviz;

namespace {

std::string Expected(std::string_view bytes) {
    if (bytes.substr(0, 4) ==
        "\x7f"
        "ELF") {
        if (bytes.size() < 5) {
            return "unknown";
        }
        return bytes[4] == 1 ? "32-Bit" : bytes[4] == 2 ? "64-Bit" : "unknown";
    }
    if (bytes.size() < 64) {
        return "unknown";
    }
    std::int64_t lfanew = 0;
    for (int i = 3; i >= 0; --i) {
        lfanew = lfanew << 8 | static_cast<unsigned char>(bytes[60 + i]);
    }
    if (lfanew >= 0x80000000) {
        return "unknown";  // negative as a signed 32-bit number
    }
    const auto at = static_cast<std::size_t>(lfanew);
    if (at + 2 > bytes.size()) {
        return "unknown";
    }
    if (bytes.substr(at, 2) != "PE") {
        return "16-Bit";
    }
    return bytes.size() >= at + 26 && bytes.substr(at + 24, 2) == "\x0B\x02" ? "64-Bit" : "32-Bit";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    snapshot::Snapshot system;
    system.files["C:\\fuzz.exe"] = snapshot::FileRecord{snapshot::FileRecord::Kind::Regular, bytes};
    snapshot::SnapshotServices services(std::move(system));
    const std::string type = GetExeType(services, {}, "C:\\fuzz.exe");
    fuzz::Check(type == Expected(bytes), "the type the bytes call for");
    return 0;
}
