#pragma once

// A generated system for the benchmarks: `processes` processes of `modulesPerProcess`
// modules each (the first the program, with a file of `fileBytes`, 4 KiB unless said),
// every record filled, and 100 drivers.

#include <cstddef>
#include <string>
#include <utility>

#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz::bench {

inline snapshot::Snapshot GeneratedSnapshot(int processes, int modulesPerProcess,
                                            std::size_t fileBytes = 4096) {
    using namespace snapshot;
    constexpr int kDrivers = 100;
    Snapshot snapshot;
    auto& list = snapshot.processes.emplace();
    for (int p = 0; p < processes; ++p) {
        ProcessRecord process;
        process.id = 4u * static_cast<unsigned>(p) + 8u;
        process.handle = 100u + static_cast<unsigned>(p);
        auto& modules = process.modules.emplace();
        for (int m = 0; m < modulesPerProcess; ++m) {
            ModuleRecord module;
            module.handle = 0x10000000ull + 0x100000ull * static_cast<unsigned>(m);
            module.fileName = "C:\\WINNT\\system32\\module" + std::to_string(m) + ".dll";
            module.info = MODULEINFO{module.handle, 65536, module.handle + 0x1000};
            modules.push_back(std::move(module));
        }
        (*process.modules)[0].fileName = "C:\\apps\\program" + std::to_string(p) + ".exe";
        process.memoryCounters.emplace().WorkingSetSize = 2'097'152;
        process.workingSetSize = WorkingSetSize{204'800, 1'413'120};
        process.times = Times{134'424'183'092'500'000, 0, 25'000'000, 1'562'500};
        NativeRecord& native = process.native.emplace();
        native.basicInformation.emplace().UniqueProcessId = process.id;
        native.vmCounters.emplace().VirtualSize = 8'388'608;
        native.pooledUsageAndLimits.emplace().PagedPoolUsage = 5'700;
        native.handleCount = 40;
        snapshot.files[*(*process.modules)[0].fileName] =
            FileRecord{FileRecord::Kind::Regular, std::string(fileBytes, 'M')};
        list.push_back(std::move(process));
    }
    auto& drivers = snapshot.drivers.emplace();
    for (int d = 0; d < kDrivers; ++d) {
        drivers.push_back({0xF7000000ull + 0x10000ull * static_cast<unsigned>(d),
                           "driver" + std::to_string(d) + ".sys",
                           "\\SystemRoot\\System32\\DRIVERS\\driver" + std::to_string(d) + ".sys"});
    }
    return snapshot;
}

}  // namespace ruroviz::bench
