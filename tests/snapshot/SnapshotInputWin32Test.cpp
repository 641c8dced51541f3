// Opening a snapshot input on Windows: only a file on a disk is read; a device or a named
// pipe, which opens as well, is refused before a byte is read and without waiting.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "tests/support/SnapshotErrors.h"

namespace ruroviz::snapshot {
namespace {

using test::ErrorReading;

TEST(SnapshotInputWin32, RefusesADeviceAndANamedPipe) {
    EXPECT_EQ(ErrorReading("NUL"), "NUL: cannot read: not a regular file");

    const std::string pipe =
        "\\\\.\\pipe\\ruroviz-snapshot-input-" + std::to_string(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND,
                                             PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ErrorReading(pipe), pipe + ": cannot read: not a regular file");
    ::CloseHandle(server);
}

}  // namespace
}  // namespace ruroviz::snapshot
