#include "sysinfo/LiveServices.h"

#include "sysinfo/linux/LinuxServices.h"

namespace ruroviz {

std::unique_ptr<SystemServices> MakeLiveServices() {
    return std::make_unique<linux::LinuxServices>();
}

std::unique_ptr<SystemServices> MakeLongLivedLiveServices(std::size_t maxKeptDescriptors) {
    auto services = std::make_unique<linux::LinuxServices>();
    services->KeepProcessFiles(maxKeptDescriptors);
    return services;
}

}  // namespace ruroviz
