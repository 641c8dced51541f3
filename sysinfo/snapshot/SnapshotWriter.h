#pragma once

// Writing a snapshot file: JSON text that ParseSnapshot reads back to the same answers.

#include <ostream>
#include <string>

#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz::snapshot {

// Integers are written exactly; in texts (paths are bytes on Linux) every byte that is no
// part of a valid UTF-8 sequence becomes U+FFFD (ReplaceInvalidUtf8), and control
// characters are escaped. Ends with a newline. Written to `out` as it is produced, in large
// chunks: no document is built in memory.
void WriteSnapshot(const Snapshot& snapshot, std::ostream& out);

// The same text as one string.
std::string WriteSnapshot(const Snapshot& snapshot);

}  // namespace ruroviz::snapshot
