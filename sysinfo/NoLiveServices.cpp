// The factory of a build without a live backend: there is no live system to read, only
// snapshots.

#include "sysinfo/LiveServices.h"

namespace ruroviz {

std::unique_ptr<SystemServices> MakeLiveServices() { return nullptr; }

std::unique_ptr<SystemServices> MakeLongLivedLiveServices(std::size_t /*maxKeptDescriptors*/) {
    return nullptr;
}

}  // namespace ruroviz
