#pragma once

// The exporter's limit on open descriptors. The live services keep each process's files
// open from one scrape to the next, within a quarter of the soft limit; a server raises its
// soft limit to the hard one (which only privilege can raise) so that they keep every
// process's. Descriptors numbered beyond FD_SETSIZE are safe here: the server waits with
// poll(2), not select(2) (Debian's cpp-httplib imports poll alone). The POSIX folder
// provides it.

#include <cstdint>

namespace ruroviz::exporter {

struct OpenFileLimit {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
};

// Raises the soft limit to the hard one where it is lower and the hard one is finite; gives
// the limits in force afterwards (left as they were where raising fails).
OpenFileLimit RaiseOpenFileLimit();

}  // namespace ruroviz::exporter
