#pragma once

// The printer's own process, which --diff leaves out of a side it captures live: its
// capture is no change of the system it looks at. Each platform's folder provides it.

#include <string_view>

#include "sysinfo/Records.h"

namespace ruroviz {

ProcessId OwnProcessId();

// Who would see the processes this run may not open, said after "no access": on Linux
// "ruroviz --all or root" where the printer is not root; empty where nobody would (root; on
// Windows even an administrator cannot open protected processes).
std::string_view WhoSeesEveryProcess();

}  // namespace ruroviz
