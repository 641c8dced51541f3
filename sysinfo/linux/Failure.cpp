#include "sysinfo/linux/Failure.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace ruroviz::linux {

namespace {

// ntstatus.h: a query on a process that has exited; any other failure.
constexpr NTSTATUS STATUS_PROCESS_IS_TERMINATING = 0xC000010A;
constexpr NTSTATUS STATUS_UNSUCCESSFUL = 0xC0000001;

struct ErrnoMeaning {
    int error;
    NTSTATUS status;
    FailureCause cause;
};

constexpr ErrnoMeaning kErrnoMeanings[] = {
    {EACCES, kStatusAccessDenied, FailureCause::NoAccess},
    {EPERM, kStatusAccessDenied, FailureCause::NoAccess},
    {ENOENT, STATUS_PROCESS_IS_TERMINATING, FailureCause::Gone},
    {ESRCH, STATUS_PROCESS_IS_TERMINATING, FailureCause::Gone},
};

const ErrnoMeaning* MeaningOf(int error) {
    for (const ErrnoMeaning& entry : kErrnoMeanings) {
        if (entry.error == error) {
            return &entry;
        }
    }
    return nullptr;
}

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
    const ErrnoMeaning* meaning = MeaningOf(error);
    return meaning ? meaning->status : STATUS_UNSUCCESSFUL;
}

FailureCause CauseOf(const CallFailure& failure) {
    if (failure.kind == CallFailure::Kind::None) {
        return FailureCause::None;
    }
    const ErrnoMeaning* meaning = MeaningOf(ErrnoOf(failure));
    return meaning ? meaning->cause : FailureCause::Other;
}

}  // namespace ruroviz::linux
