#pragma once

// Reading a snapshot file. A file that is not a well-formed snapshot of a known version
// gives one SnapshotError naming the file and the member path, and no snapshot at all: the
// first problem in the order of the text (a repeated process id is found once the list of
// processes is read). The text streams through the reader, which keeps only the records
// the services answer from: members it does not know are skipped, keeping only the names
// of each open object to refuse a repeat; the text's size, its longest token and its
// nesting are limited (JsonReader.h). Running out of memory is std::bad_alloc.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sysinfo/snapshot/ByteSource.h"
#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz::snapshot {

// what(): "<file>: <member path>: <problem>", e.g.
// "snap.json: processes[3].modules[0].handle: expected an unsigned integer".
class SnapshotError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `fileName` only names the text in messages.
Snapshot ParseSnapshot(std::string_view jsonText, std::string_view fileName);

// Reads the snapshot as `source` yields it, to its end; a ReadFailure of the source is a
// SnapshotError "<name>: cannot read: <reason>". The reader's own limits hold.
Snapshot ReadSnapshot(ByteSource& source, std::string_view name);

// Also fails for a file that cannot be read ("x.json: cannot read: No such file or directory")
// and, before reading a byte, for one that is no regular file ("x.json: cannot read: not a
// regular file": a FIFO, a device, a socket) or lies on a pseudo file system ("x.json: cannot
// read: a pseudo file system (proc)"). "-" reads standard input to its end, whatever it is;
// messages name it "(standard input)".
Snapshot ReadSnapshotFile(const std::string& path);
// The same, refusing a text larger than `maxBytes` ("x.json: cannot read: larger than
// <maxBytes> bytes") as soon as it is known to be.
Snapshot ReadSnapshotFile(const std::string& path, std::uint64_t maxBytes);

}  // namespace ruroviz::snapshot
