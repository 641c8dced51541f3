#include "sysinfo/LiveServices.h"

#include "sysinfo/linux/LinuxServices.h"

namespace ruroviz {

std::unique_ptr<SystemServices> MakeLiveServices() {
    return std::make_unique<linux::LinuxServices>();
}

}  // namespace ruroviz
