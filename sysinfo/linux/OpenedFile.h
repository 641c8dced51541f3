#pragma once

#include <variant>

#include "sysinfo/CallFailure.h"
#include "sysinfo/linux/PosixFiles.h"

namespace ruroviz::linux {

// A file opened for reading, or the failure that kept it closed: the one answer of every way
// the backend opens a file a process maps.
using OpenedFile = std::variant<posix::UniqueFd, CallFailure>;

}  // namespace ruroviz::linux
