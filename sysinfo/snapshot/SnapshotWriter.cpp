#include "sysinfo/snapshot/SnapshotWriter.h"

#include <sstream>
#include <string>
#include <utility>

#include "sysinfo/JsonWriter.h"
#include "sysinfo/snapshot/SnapshotFields.h"

namespace ruroviz::snapshot {

namespace {

// One space a level, every member on a line of its own: readable, and small.
constexpr int kIndent = 1;

}  // namespace

void WriteSnapshot(const Snapshot& snapshot, std::ostream& out) {
    JsonWriter json(out, kIndent);
    fields::WriteRecord(json, fields::Table<Snapshot>(fields::kSnapshot), snapshot);
}

std::string WriteSnapshot(const Snapshot& snapshot) {
    std::ostringstream out;
    WriteSnapshot(snapshot, out);
    return std::move(out).str();
}

}  // namespace ruroviz::snapshot
