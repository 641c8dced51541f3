#include "sysinfo/linux/Failure.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace ruroviz::linux {

namespace {

// ntstatus.h: any other failure.
constexpr NTSTATUS STATUS_UNSUCCESSFUL = 0xC0000001;

struct ErrnoStatus {
    int error;
    NTSTATUS status;
};

constexpr ErrnoStatus kErrnoStatuses[] = {
    {EACCES, kStatusAccessDenied},
    {EPERM, kStatusAccessDenied},
    {ENOENT, kStatusProcessIsTerminating},
    {ESRCH, kStatusProcessIsTerminating},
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

FailureCause CauseOf(const CallFailure& failure) {
    return failure.kind == CallFailure::Kind::None
               ? FailureCause::None
               : CauseOfStatus(NtStatusOfErrno(ErrnoOf(failure)));
}

}  // namespace ruroviz::linux
