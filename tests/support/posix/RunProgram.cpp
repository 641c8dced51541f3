// The program runner on POSIX systems: posix_spawn with standard output and standard error
// sent to temporary files, standard input from /dev/null.

#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "sysinfo/posix/UniqueFd.h"

extern char** environ;

namespace ruroviz::test {

const std::string_view kTextLineEnd = "\n";

namespace {

// A temporary file that is already unlinked: it goes away with its descriptor.
class CaptureFile {
  public:
    CaptureFile() {
        char name[] = "/tmp/ruroviz-run-XXXXXX";
        fd_.Reset(::mkstemp(name));
        if (!fd_) {
            throw std::runtime_error("mkstemp: cannot create a capture file");
        }
        ::unlink(name);
    }

    int Descriptor() const { return fd_.Get(); }

    std::string Contents() const {
        std::string text;
        char buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd_.Get(), buffer, sizeof buffer, at);
            if (got <= 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
    }

  private:
    posix::UniqueFd fd_;
};

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    CaptureFile out;
    CaptureFile err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.Descriptor(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.Descriptor(), 2);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("posix_spawn " + program + ": error " + std::to_string(spawned));
    }
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out.Contents(), err.Contents()};
}

}  // namespace ruroviz::test
