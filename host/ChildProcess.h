#pragma once

// A program started with its standard output and standard error read through pipes, its
// standard input empty. One implementation per platform (host/posix: posix_spawnp,
// host/win32: CreateProcessW); the caller's thread waits, any thread may kill.

#include <memory>
#include <stdexcept>
#include <string>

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
    std::string output;   // all of standard output
    std::string errors;   // all of standard error
};

class ChildProcess {
  public:
    virtual ~ChildProcess() = default;

    // Starts `command`; ChildStartError where it cannot be run.
    static std::unique_ptr<ChildProcess> Start(const Command& command);

    // Reads both pipes to their end and waits for the program to end. Once only.
    virtual ChildOutcome Wait() = 0;
    // Ends the program at once (SIGKILL; on Windows TerminateJobObject, which ends what it
    // started too), and a Wait under way returns; nothing after it has ended. Safe to call
    // from another thread while Wait runs, and more than once.
    virtual void Kill() = 0;
};

}  // namespace ruroviz
