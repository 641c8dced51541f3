#pragma once

// The live tests' child program (LiveChild.cpp), started with pipes on its stdin and
// stdout.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "sysinfo/posix/UniqueFd.h"

namespace ruroviz::test {

inline constexpr int kChildDescriptors = 7;
inline constexpr int kChildMebibytes = 32;

// The child runs until the test closes its stdin (when this object goes). `beforeExec`
// runs in the forked child just before it starts the program.
class LiveChild {
  public:
    explicit LiveChild(const char* program = RUROVIZ_LIVE_CHILD,
                       const char* library = RUROVIZ_LIVE_LIBRARY,
                       const std::function<void()>& beforeExec = {}) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0) {
            return;
        }
        posix::UniqueFd childIn(toChild[0]), input(toChild[1]);
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            return;
        }
        posix::UniqueFd output(fromChild[0]), childOut(fromChild[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(childIn.Get(), STDIN_FILENO);
            ::dup2(childOut.Get(), STDOUT_FILENO);
            const std::string descriptors = std::to_string(kChildDescriptors);
            const std::string mebibytes = std::to_string(kChildMebibytes);
            if (beforeExec) {
                beforeExec();
            }
            ::execl(program, program, library, descriptors.c_str(), mebibytes.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) {
            return;
        }
        childIn.Reset();
        childOut.Reset();
        stdin_ = std::move(input);
        char ready[6] = {};
        std::size_t got = 0;
        ssize_t n;
        while (got < sizeof ready &&
               (n = ::read(output.Get(), ready + got, sizeof ready - got)) > 0) {
            got += static_cast<std::size_t>(n);
        }
        ready_ = got == sizeof ready && std::string_view(ready, 6) == "ready\n";
    }
    ~LiveChild() {
        stdin_.Reset();
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
        }
    }
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    posix::UniqueFd stdin_;
    bool ready_ = false;
};

}  // namespace ruroviz::test
