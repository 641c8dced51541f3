#include "sysinfo/linux/Failure.h"

#include <cerrno>
#include <cstring>

namespace ruroviz {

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

Failure MakeFailure(const char* operation, const std::string& file, int error) {
    return Failure{error, std::string(operation) + " " + file + ": " + std::strerror(error)};
}

NTSTATUS NtStatusOfErrno(int error) {
    for (const ErrnoStatus& entry : kErrnoStatuses) {
        if (entry.error == error) {
            return entry.status;
        }
    }
    return STATUS_UNSUCCESSFUL;
}

}  // namespace ruroviz
