#include "tools/ruroviz-print/OwnProcess.h"

#include <unistd.h>

namespace ruroviz {

// getpid(2): never fails.
ProcessId OwnProcessId() { return static_cast<ProcessId>(::getpid()); }

}  // namespace ruroviz
