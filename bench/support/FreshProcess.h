#pragma once

// Work measured as a program's run does it: in a process of its own, whose heap maps every
// page it uses anew. Run after run within one benchmark process, a run finds the memory
// the runs before it freed, but glibc keeps freed memory for reuse only up to its trim
// threshold (malloc(3), M_TRIM_THRESHOLD: at most 64 MiB once it has grown): a small run
// then takes almost no page fault and a large one a fault for every page it touches (a
// replay of 10,000 processes: 1; of 100,000: 117,000), and the pair's ratio would say more
// of the allocator than of the code.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bench/support/InterleavedRatio.h"

namespace ruroviz::bench {

// The processor time (user and system, page faults included) `work` takes in a child
// process forked for it, which ends at once after it (what `work` leaves is not freed).
// The parent gives its free memory back first, so that the child starts from a heap as
// empty as a new program's. A child that fails ends the benchmark.
template <typename Work>
double SecondsInFreshProcess(Work work) {
    ::malloc_trim(0);
    int pipe[2];
    if (::pipe(pipe) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (child == 0) {
        ::close(pipe[0]);
        const double start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        work();
        const double spent = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
        const bool told = ::write(pipe[1], &spent, sizeof spent) == sizeof spent;
        ::_exit(told ? 0 : 1);
    }
    ::close(pipe[1]);
    double spent = 0;
    const bool read = ::read(pipe[0], &spent, sizeof spent) == sizeof spent;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a measured child process failed (status %d)\n", status);
        std::exit(2);
    }
    return spent;
}

}  // namespace ruroviz::bench
