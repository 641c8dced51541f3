#pragma once

// A failed read of the Linux backend: the errno it ended with and a text that names the
// operation and the file ("read /proc/42/status: No such file or directory"); and the one
// place where an errno becomes the NTSTATUS a native query reports.

#include <string>

#include "sysinfo/Records.h"

namespace ruroviz {

struct Failure {
    int error = 0;
    std::string message;
};

Failure MakeFailure(const char* operation, const std::string& file, int error);

// ntstatus.h: EACCES/EPERM → STATUS_ACCESS_DENIED, ENOENT/ESRCH (the process has exited)
// → STATUS_PROCESS_IS_TERMINATING, anything else → STATUS_UNSUCCESSFUL.
NTSTATUS NtStatusOfErrno(int error);

}  // namespace ruroviz
