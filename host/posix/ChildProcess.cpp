// The POSIX child: posix_spawnp (the program looked up on PATH, no shell), standard input
// from /dev/null, standard output and error into two pipes. It stays in the window's
// process group: started from a terminal, ssh and pkexec ask for a password on it, which a
// process of a background group could not (SIGTTIN would stop it). One poll waits on both
// pipes and on a third that a kill writes to: a kill ends the program itself, and the
// reading returns at once even where something it started keeps the pipes.

#include "host/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sysinfo/posix/UniqueFd.h"

extern char** environ;

namespace ruroviz {

namespace {

// How long a killed program is waited for: 50 times 2 ms.
constexpr int kReapTries = 50;
constexpr std::chrono::milliseconds kReapPause{2};

struct Pipe {
    posix::UniqueFd read;
    posix::UniqueFd write;
};

[[noreturn]] void FailStarting(const Command& command, int error) {
    throw ChildStartError("run " + ProgramName(command) + ": " + std::strerror(error));
}

Pipe MakePipe(const Command& command) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        FailStarting(command, errno);
    }
    return {posix::UniqueFd(fds[0]), posix::UniqueFd(fds[1])};
}

// posix_spawn's attribute and file-action objects, destroyed when they go.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

class PosixChild final : public ChildProcess {
  public:
    PosixChild(pid_t pid, posix::UniqueFd output, posix::UniqueFd errors, Pipe wake)
        : pid_(pid),
          output_(std::move(output)),
          errors_(std::move(errors)),
          wake_(std::move(wake)) {}
    ~PosixChild() override {
        Kill();
        if (!reaped_) {
            Reap(WNOHANG);
        }
    }

    std::size_t ReadOutput(char* buffer, std::size_t size) override {
        while (output_.Get() >= 0) {
            switch (AwaitBytes()) {
                case Ready::Woken:
                    return 0;
                case Ready::Output: {
                    const auto count = ::read(output_.Get(), buffer, size);
                    if (count > 0) {
                        return static_cast<std::size_t>(count);
                    }
                    if (count == 0 || errno != EINTR) {
                        output_.Reset();
                    }
                    break;
                }
                case Ready::Errors:
                    ReadErrors();
                    break;
            }
        }
        return 0;
    }

    ChildOutcome Wait() override {
        ChildOutcome outcome;
        output_.Reset();
        bool woken = false;
        while (errors_.Get() >= 0 && !woken) {
            woken = AwaitBytes() == Ready::Woken;
            if (!woken) {
                ReadErrors();
            }
        }
        outcome.errors = std::move(errorTail_);
        if (woken) {
            // Killed: standard error may stay open (what the program started, or a program
            // that cannot be signalled, such as a set-user-id one); it is reaped where it
            // has already gone.
            errors_.Reset();
            outcome.exited = false;
            outcome.status = SIGKILL;
            ReapSoon();
            return outcome;
        }
        const int status = Reap(0);
        outcome.exited = WIFEXITED(status);
        outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
        return outcome;
    }

    void Kill() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (reaped_) {
            return;
        }
        ::kill(pid_, SIGKILL);
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(wake_.write.Get(), &byte, 1);
    }

  private:
    enum class Ready { Output, Errors, Woken };

    // Waits until a pipe still open has bytes (or its end) or Kill woke the wait; the wake
    // stays readable, so that every wait after a kill returns at once.
    Ready AwaitBytes() {
        for (;;) {
            std::array<pollfd, 3> fds{{{wake_.read.Get(), POLLIN, 0},
                                       {output_.Get(), POLLIN, 0},
                                       {errors_.Get(), POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return Ready::Woken;  // cannot wait: as good as killed
            }
            if (fds[0].revents != 0) {
                return Ready::Woken;
            }
            if (fds[1].revents != 0) {
                return Ready::Output;
            }
            if (fds[2].revents != 0) {
                return Ready::Errors;
            }
        }
    }

    void ReadErrors() {
        std::array<char, 4096> buffer;
        const auto count = ::read(errors_.Get(), buffer.data(), buffer.size());
        if (count > 0) {
            KeepErrorTail(errorTail_, {buffer.data(), static_cast<std::size_t>(count)});
        } else if (count == 0 || errno != EINTR) {
            errors_.Reset();
        }
    }

    // A killed program ends within moments and is reaped; one that cannot be signalled is
    // left to end on its own (then waiting to be reaped until the window ends, at worst).
    void ReapSoon() {
        for (int tries = 0; tries < kReapTries && !reaped_; ++tries) {
            if (Reap(WNOHANG) == 0 && !reaped_) {
                std::this_thread::sleep_for(kReapPause);
            }
        }
    }

    // Waits for the program without reaping it, then reaps it under the lock, so that Kill
    // never signals a process id that has been handed on. 0 with WNOHANG where it still runs.
    int Reap(int options) {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | options) != 0) {
            if (errno != EINTR) {
                return 0;
            }
        }
        if (info.si_pid == 0) {
            return 0;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status;
    }

    pid_t pid_;
    posix::UniqueFd output_;
    posix::UniqueFd errors_;
    Pipe wake_;
    std::string errorTail_;
    std::mutex mutex_;
    bool reaped_ = false;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const Command& command) {
    Pipe output = MakePipe(command);
    Pipe errors = MakePipe(command);
    Pipe wake = MakePipe(command);
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, output.write.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, errors.write.Get(), STDERR_FILENO);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const auto& argument : command.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, command.program.c_str(), &setup.actions,
                                     &setup.attributes, argv.data(), environ);
    if (error != 0) {
        FailStarting(command, error);
    }
    return std::make_unique<PosixChild>(pid, std::move(output.read), std::move(errors.read),
                                        std::move(wake));
}

}  // namespace ruroviz
