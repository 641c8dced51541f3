#pragma once

// The live system recorded as a snapshot: the tree built through the recorder, so that the
// capture holds exactly what the build asked for, stamped with the time it was made. Both
// the printer's --capture and the administrator's capture program (posix/CaptureProgram.cpp) write
// it; WriteLiveCapture is the one way either puts it on standard output.

#include <cstddef>
#include <string>

#include "sysinfo/SystemServices.h"
#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz {

// `withoutAccess` grows by the processes the system would not let this run open.
snapshot::Snapshot CaptureLive(SystemServices& live, std::size_t& withoutAccess);

// The capture of `live` on standard output, its bytes unchanged on every platform; returns
// how many processes it left out for want of access.
std::size_t WriteLiveCapture(SystemServices& live);

}  // namespace ruroviz
