#include "tools/ruroviz-print/OwnProcess.h"

#include <unistd.h>

namespace ruroviz {

// getpid(2): never fails.
ProcessId OwnProcessId() { return static_cast<ProcessId>(::getpid()); }

// geteuid(2): never fails. What root may not open (a process of another user namespace
// that its owner made undumpable) nobody on this machine shows.
std::string_view WhoSeesEveryProcess() {
    return ::geteuid() == 0 ? std::string_view() : "ruroviz --all or root";
}

}  // namespace ruroviz
