#pragma once

// /capture: the snapshot of a system, as "ruroviz-print --capture -" writes it: the tree is
// built through the recorder, which keeps every answer the build asked for.

#include <string>

#include "sysinfo/SystemServices.h"

namespace ruroviz::exporter {

// The snapshot text, stamped with the time of the capture (UTC).
std::string CaptureText(SystemServices& services);

}  // namespace ruroviz::exporter
