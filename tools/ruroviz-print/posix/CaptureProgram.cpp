// ruroviz-capture: every process of the live system, captured to standard output. This is
// what the window's --all runs as root through pkexec, and the one thing the administrator's
// answer allows: it takes no argument, names no file, and reads nothing of its caller's but
// the standard output it writes to. The capture is the printer's own ("ruroviz-print
// --capture -"), made by the same code.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <string_view>

#include "sysinfo/LiveServices.h"
#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "tools/ruroviz-print/CheckedOutput.h"
#include "tools/ruroviz-print/ExitStatus.h"
#include "tools/ruroviz-print/LiveCapture.h"

namespace {

using namespace ruroviz;

constexpr std::string_view kProgram = "ruroviz-capture: ";

int Trouble(std::string_view message) {
    std::cerr << kProgram << EscapeForTerminal(message) << '\n';
    return kExitTrouble;
}

// Said without repeating what was given: an argument is refused, not read or echoed.
int Usage() {
    std::cerr << kProgram << "takes no arguments\n"
              << "Usage: ruroviz-capture\n"
              << "Writes a capture of every process of this system to standard output, as\n"
              << "'ruroviz-print --capture -' does.\n";
    return kExitTrouble;
}

// A caller that closed standard input, output or error would see the first files this
// program opens (a process's /proc entries) take their numbers, and messages or the capture
// written to them; each closed one is /dev/null instead (open(2): the lowest free number).
bool OpenStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF &&
            ::open("/dev/null", O_RDWR | O_CLOEXEC) != fd) {
            return false;
        }
    }
    return true;
}

int CaptureToStandardOutput() {
    try {
        const std::unique_ptr<SystemServices> live = MakeLiveServices();
        if (!live) {
            return Trouble("no live backend in this build");
        }
        WriteLiveCapture(*live);
        return kExitSuccess;
    } catch (const snapshot::SnapshotError& error) {
        return Trouble(error.what());
    } catch (const std::bad_alloc&) {
        return Trouble("out of memory");
    }
}

}  // namespace

int main(int argc, char** /*argv*/) {
    if (!OpenStandardStreams()) {
        return kExitTrouble;
    }
    // Nothing below looks at the environment; emptied, it cannot reach what a library might
    // read from it either (pkexec passes a few variables on, the caller chooses their values).
    ::clearenv();
    if (argc > 1) {
        return Usage();
    }
    CheckedOutput output;
    const int status = CaptureToStandardOutput();
    if (const auto reason = output.Finish()) {
        return Trouble("standard output: cannot write: " + *reason);
    }
    return status;
}
