#pragma once

// A failed operating-system call as the system reported it, kept as numbers: the words are
// made only when someone asks for them (SystemServices::LastFailure). Both live backends keep
// their failures in this shape, and each describes its own kinds of code.

#include <cstdint>
#include <string>

#include "sysinfo/Records.h"

namespace ruroviz {

// What a failure means to a caller that counts what it could not see: the system refused
// access (another user's process), the thing is gone (a process that exited), or anything
// else.
enum class FailureCause { None, NoAccess, Gone, Other };

// What a status a process query ended with means.
constexpr FailureCause CauseOfStatus(NTSTATUS status) {
    return status == kStatusAccessDenied           ? FailureCause::NoAccess
           : status == kStatusProcessIsTerminating ? FailureCause::Gone
                                                   : FailureCause::Other;
}

struct CallFailure {
    enum class Kind { None, Errno, WindowsError, NtStatus };
    Kind kind = Kind::None;
    const char* operation = "";  // "read", "OpenProcess": a string literal
    std::string subject;         // the file, process id or handle asked about; may be empty
    std::uint32_t code = 0;      // the errno, Windows error code or NTSTATUS
};

}  // namespace ruroviz
