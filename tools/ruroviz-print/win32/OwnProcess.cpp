#include "tools/ruroviz-print/OwnProcess.h"

#include <windows.h>

namespace ruroviz {

// GetCurrentProcessId (processthreadsapi.h): never fails.
ProcessId OwnProcessId() { return static_cast<ProcessId>(::GetCurrentProcessId()); }

}  // namespace ruroviz
