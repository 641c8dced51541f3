#pragma once

// The live system's services for the platform this program was built for. Exactly one
// backend folder provides this function; the build picks it.

#include <cstddef>
#include <memory>

#include "sysinfo/SystemServices.h"

namespace ruroviz {

std::unique_ptr<SystemServices> MakeLiveServices();

// The live services for a program that builds again and again for as long as it runs (a
// server answering scrapes): a backend that can keep what it opened of each process from one
// build to the next does so, with at most `maxKeptDescriptors` descriptors kept; any other
// gives what MakeLiveServices gives.
std::unique_ptr<SystemServices> MakeLongLivedLiveServices(std::size_t maxKeptDescriptors);

}  // namespace ruroviz
