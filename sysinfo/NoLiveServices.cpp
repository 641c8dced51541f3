// The factory of a build without a live backend: there is no live system to read, only
// snapshots.

#include "sysinfo/LiveServices.h"

namespace ruroviz {

std::unique_ptr<SystemServices> MakeLiveServices() { return nullptr; }

}  // namespace ruroviz
