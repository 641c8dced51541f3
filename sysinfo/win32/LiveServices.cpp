#include "sysinfo/LiveServices.h"

#include "sysinfo/win32/Win32Services.h"

namespace ruroviz {

std::unique_ptr<SystemServices> MakeLiveServices() {
    return std::make_unique<win32::Win32Services>();
}

// This backend keeps nothing from one build to the next: each build opens the processes
// afresh.
std::unique_ptr<SystemServices> MakeLongLivedLiveServices(std::size_t /*maxKeptDescriptors*/) {
    return MakeLiveServices();
}

}  // namespace ruroviz
