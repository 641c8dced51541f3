#include "tools/ruroviz-print/OwnProcess.h"

#include <windows.h>

namespace ruroviz {

// GetCurrentProcessId (processthreadsapi.h): never fails.
ProcessId OwnProcessId() { return static_cast<ProcessId>(::GetCurrentProcessId()); }

// Protected processes refuse PROCESS_VM_READ to administrators too ("Protected Processes",
// Microsoft Learn): nobody to point to.
std::string_view WhoSeesEveryProcess() { return {}; }

}  // namespace ruroviz
