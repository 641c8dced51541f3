#pragma once

// The printer's own process, which --diff leaves out of a side it captures live: its
// capture is no change of the system it looks at. Each platform's folder provides it.

#include "sysinfo/Records.h"

namespace ruroviz {

ProcessId OwnProcessId();

}  // namespace ruroviz
