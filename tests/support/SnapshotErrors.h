#pragma once

// The message a snapshot file's reading stops with, for the tests of every input.

#include <string>

#include "sysinfo/snapshot/SnapshotReader.h"

namespace ruroviz::test {

// What reading the snapshot file `path` says; "(no error)" where it reads.
inline std::string ErrorReading(const std::string& path) {
    try {
        snapshot::ReadSnapshotFile(path);
    } catch (const snapshot::SnapshotError& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace ruroviz::test
