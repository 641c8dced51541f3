#include "sysinfo/linux/Failure.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace ruroviz::linux {

namespace {

// ntstatus.h: a query on a process that has exited; any other failure.
constexpr NTSTATUS STATUS_PROCESS_IS_TERMINATING = 0xC000010A;
constexpr NTSTATUS STATUS_UNSUCCESSFUL = 0xC0000001;

struct ErrnoStatus {
    int error;
    NTSTATUS status;
};

constexpr ErrnoStatus kErrnoStatuses[] = {
    {EACCES, kStatusAccessDenied},
    {EPERM, kStatusAccessDenied},
    {ENOENT, STATUS_PROCESS_IS_TERMINATING},
    {ESRCH, STATUS_PROCESS_IS_TERMINATING},
};

}  // namespace

CallFailure MakeFailure(const char* operation, std::string file, int error) {
    return CallFailure{CallFailure::Kind::Errno, operation, std::move(file),
                       static_cast<std::uint32_t>(error)};
}

std::string FailureText(const CallFailure& failure) {
    if (failure.kind == CallFailure::Kind::None) {
        return {};
    }
    const std::string reason = failure.kind == CallFailure::Kind::Errno
                                   ? std::strerror(ErrnoOf(failure))
                                   : "error " + std::to_string(failure.code);  // not this system's
    return std::string(failure.operation) + " " + failure.subject + ": " + reason;
}

int ErrnoOf(const CallFailure& failure) {
    return failure.kind == CallFailure::Kind::Errno ? static_cast<int>(failure.code) : 0;
}

NTSTATUS NtStatusOfErrno(int error) {
    for (const ErrnoStatus& entry : kErrnoStatuses) {
        if (entry.error == error) {
            return entry.status;
        }
    }
    return STATUS_UNSUCCESSFUL;
}

}  // namespace ruroviz::linux
