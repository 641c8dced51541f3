#pragma once

// The one place where the Linux backend's failures become words and statuses. A failure is
// kept as numbers (CallFailure, Kind::Errno: the operation, the file, the errno) and its
// text is made only when asked for: "read /proc/42/status: No such file or directory".
// A refusal the system did not report (a file on a pseudo file system) keeps an errno that
// says what the refusal means (EPERM) and names the reason in its subject.

#include <string>

#include "sysinfo/CallFailure.h"
#include "sysinfo/Records.h"

namespace ruroviz::linux {

// `operation` is a string literal ("open", "read", "list").
CallFailure MakeFailure(const char* operation, std::string file, int error);

// "<operation> <file>: <strerror>"; empty where nothing failed.
std::string FailureText(const CallFailure& failure);

// The errno a failure ended with (0 where none did).
int ErrnoOf(const CallFailure& failure);

// ntstatus.h: EACCES/EPERM → STATUS_ACCESS_DENIED, ENOENT/ESRCH (the process has exited)
// → STATUS_PROCESS_IS_TERMINATING, anything else → STATUS_UNSUCCESSFUL.
NTSTATUS NtStatusOfErrno(int error);

// EACCES/EPERM: no access; ENOENT/ESRCH: gone; any other errno: other.
FailureCause CauseOf(const CallFailure& failure);

}  // namespace ruroviz::linux
