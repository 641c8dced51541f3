#pragma once

// Opening a snapshot input: a file that is refused unless it is a regular file on a file
// system of stored bytes, checked on the opened descriptor before a byte is read, or
// standard input. Opening never waits (a FIFO planted where a file was expected has no
// writer to wait for). Each platform provides it in its subfolder. Private to the snapshot
// backend.

#include <memory>
#include <string>
#include <string_view>

#include "sysinfo/snapshot/JsonReader.h"

namespace ruroviz::snapshot {

// The path that stands for standard input, and how messages name it.
inline constexpr std::string_view kStandardInput = "-";
inline constexpr std::string_view kStandardInputName = "(standard input)";

// Throws ReadFailure with the reason, e.g. "not a regular file",
// "a pseudo file system (proc)", "No such file or directory".
std::unique_ptr<ByteSource> OpenSnapshotInput(const std::string& path);

}  // namespace ruroviz::snapshot
