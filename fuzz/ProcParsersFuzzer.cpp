// Every /proc parser on any text (the first byte picks the parser): none crashes, and what
// each returns keeps the shape its callers rely on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "sysinfo/linux/LocalePictures.h"
#include "sysinfo/linux/ProcParsers.h"

using namespace ruroviz;
using namespace ruroviz::linux;

namespace {

void Maps(std::string_view text) {
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    const auto modules = ModulesOfMaps(text);
    fuzz::Check(modules.size() <= lines, "at most one module a line");
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const MappedModule& module = modules[i];
        fuzz::Check(module.base <= module.lowestMapEnd && module.lowestMapEnd <= module.end,
                    "a module spans its lowest mapping");
        fuzz::Check(!module.path.empty() && module.path.front() == '/', "a module is a file");
        fuzz::Check(i == 0 || modules[i - 1].base <= module.base, "modules in address order");
    }
}

void Names(std::string_view text) {
    if (IsProcessIdName(text)) {
        fuzz::Check(!text.empty() && std::all_of(text.begin(), text.end(),
                                                 [](char c) { return c >= '0' && c <= '9'; }),
                    "a process id name is decimal digits");
    }
    (void)ModuleNameOfFile(text);
    (void)ParseKernelRelease(text);
}

void Picture(std::string_view text) {
    const std::string picture = StrftimeToPicture(text);
    fuzz::Check(std::count(picture.begin(), picture.end(), '%') <=
                    std::count(text.begin(), text.end(), '%'),
                "no conversion is invented");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 9) {
        case 0:
            if (const auto stat = ParseStat(text)) {
                fuzz::Check(stat->comm.size() <= text.size(), "the name is part of the line");
            }
            break;
        case 1:
            (void)ParseStatus(text);
            break;
        case 2:
            (void)ParseCpuMask(text);
            break;
        case 3:
            Maps(text);
            break;
        case 4:
            if (const auto limit = ParseLimit(text, "Max resident set")) {
                fuzz::Check(text.find("Max resident set") != std::string_view::npos,
                            "a limit is read from its own line");
            }
            break;
        case 5:
            for (const auto& module : ParseModules(text)) {
                fuzz::Check(!module.name.empty(), "a driver has a name");
            }
            break;
        case 6:
            for (const auto& file : ParseModulesDep(text)) {
                fuzz::Check(file.find(':') == std::string::npos, "a module file ends at ':'");
            }
            break;
        case 7:
            (void)ParseBootTime(text);
            Names(text);
            break;
        default:
            Picture(text);
            break;
    }
    return 0;
}
