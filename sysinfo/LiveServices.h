#pragma once

// The live system's services for the platform this program was built for. Exactly one
// backend folder provides this function; the build picks it.

#include <memory>

#include "sysinfo/SystemServices.h"

namespace ruroviz {

std::unique_ptr<SystemServices> MakeLiveServices();

}  // namespace ruroviz
