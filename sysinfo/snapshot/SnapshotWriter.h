#pragma once

// Writing a snapshot file: JSON text that ParseSnapshot reads back to the same answers.

#include <string>

#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz::snapshot {

// Integers are written exactly; in texts (paths are bytes on Linux) every byte that is no
// part of a valid UTF-8 sequence becomes U+FFFD (ReplaceInvalidUtf8), and control
// characters are escaped. Ends with a newline.
std::string WriteSnapshot(const Snapshot& snapshot);

}  // namespace ruroviz::snapshot
