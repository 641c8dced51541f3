#pragma once

// Writing a snapshot file: JSON text that ParseSnapshot reads back to the same answers.

#include <string>
#include <string_view>

#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz::snapshot {

// Integers are written exactly; in texts (paths are bytes on Linux) every byte that is no
// part of a valid UTF-8 sequence becomes U+FFFD. Ends with a newline.
std::string WriteSnapshot(const Snapshot& snapshot);

// `text` with each byte that is no part of a valid UTF-8 sequence replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view text);

}  // namespace ruroviz::snapshot
