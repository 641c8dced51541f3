#pragma once

// A program started with its standard output and standard error read through pipes, its
// standard input empty. Its standard output is read as it comes, by the caller, so that
// nothing keeps more of it than the caller does; of its standard error only the end is
// kept. One implementation per platform (host/posix: posix_spawnp, host/win32:
// CreateProcessW); one thread reads and waits, any thread may kill.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/Command.h"

namespace ruroviz {

// The program could not be started; what() names it and says why
// ("run ssh: No such file or directory").
class ChildStartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ChildOutcome {
    bool exited = false;  // false: ended by a signal (or killed)
    int status = 0;       // the exit status, or the signal's number
    std::string errors;   // the last kErrorTailBytes of standard error
};

// How much of standard error is kept: its last line is what a failure shows.
inline constexpr std::size_t kErrorTailBytes = 8192;

// Appends `bytes` to `tail`, keeping its last kErrorTailBytes.
inline void KeepErrorTail(std::string& tail, std::string_view bytes) {
    tail.append(bytes);
    if (tail.size() > kErrorTailBytes) {
        tail.erase(0, tail.size() - kErrorTailBytes);
    }
}

class ChildProcess {
  public:
    virtual ~ChildProcess() = default;

    // Starts `command`; ChildStartError where it cannot be run.
    static std::unique_ptr<ChildProcess> Start(const Command& command);

    // Up to `size` bytes of standard output, waiting for at least one; 0 at its end, and
    // at once after a kill. Standard error is read meanwhile, so that a program writing
    // much of it never stalls.
    virtual std::size_t ReadOutput(char* buffer, std::size_t size) = 0;
    // Closes standard output where it is still open (a program writing on gets a broken
    // pipe), reads standard error to its end and waits for the program to end. Once only.
    virtual ChildOutcome Wait() = 0;
    // Ends the program at once (SIGKILL; on Windows TerminateJobObject, which ends what it
    // started too), and a ReadOutput or Wait under way returns; nothing after it has ended.
    // Safe to call from another thread while they run, and more than once.
    virtual void Kill() = 0;
};

}  // namespace ruroviz
