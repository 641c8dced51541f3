#pragma once

// A system seen for one process (--pid on the live system): the process list holds that
// process alone and no driver is listed (the branch of one process shows none), so a build
// opens that process only and costs its reads, however many others run. Listing every
// process would cost each of them (the kernel makes an entry for each), and only the key
// would change with it: the branch is keyed as the first process of the list ("C0"), and
// its nodes' indexes are those of the tree it stands in, as a --diff branch's are.

#include <cstdint>
#include <vector>

#include "sysinfo/ForwardingServices.h"

namespace ruroviz {

class OneProcessServices final : public ForwardingServices {
  public:
    OneProcessServices(SystemServices& system, ProcessId process)
        : system_(system), process_(process) {}

    bool EnumProcesses(std::vector<ProcessId>& processIds) override {
        processIds.assign(1, process_);
        return true;
    }

    bool EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) override {
        imageBases.clear();
        return true;
    }

  protected:
    SystemServices& Target() const override { return system_; }

  private:
    SystemServices& system_;
    ProcessId process_;
};

}  // namespace ruroviz
