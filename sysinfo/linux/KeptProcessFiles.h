#pragma once

// The /proc/<pid> descriptors a long-lived services object keeps from one build to the
// next (an exporter that builds at every scrape): the directory, stat and status of each
// process it closed, so that the next build reads stat and status again with one pread(2)
// each in place of open, read and close, and opens the rest through the kept directory.
//
// A kept descriptor answers only for the process it was opened on: once that process has
// gone, reads through it fail with ESRCH (the descriptor holds the process's struct pid, not
// its number; fs/proc/base.c, get_proc_task), even when its pid has been handed out again.
// The start time kept beside it is checked all the same. maps is not kept: its descriptor
// holds the memory of the moment it was opened (fs/proc/base.c, proc_mem_open), which after
// an exec is the old program's (or, for a vfork(2) child, its parent's).
//
// What is kept is bounded: a process missing from an enumeration is dropped with its
// descriptors, and no more descriptors are kept than the cap (a quarter of the soft
// RLIMIT_NOFILE at most, so that a build's own opens and a server's connections always have
// room); the processes beyond it are opened afresh at each build, as a one-shot build does.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "sysinfo/SystemServices.h"
#include "sysinfo/linux/PosixFiles.h"

namespace ruroviz::linux {

// One process's descriptors; stat and status may be closed (not read, or failed).
struct ProcessFiles {
    posix::UniqueFd dir;
    posix::UniqueFd stat;
    posix::UniqueFd status;
    std::uint64_t startTime = 0;  // stat field 22, in clock ticks since boot
};

class KeptProcessFiles {
  public:
    // The cap when nothing else is asked for: a quarter of the soft RLIMIT_NOFILE.
    static std::size_t DefaultCap();

    // Keeps at most `maxDescriptors` (at most DefaultCap()); 0 keeps nothing.
    void SetCap(std::size_t maxDescriptors);
    bool Enabled() const { return cap_ > 0; }

    // The kept files of `pid`, taken out; nothing where none are kept.
    std::optional<ProcessFiles> Take(ProcessId pid);
    // Keeps `files` for `pid`, or closes them where the cap is reached or `pid` already has
    // files kept.
    void Keep(ProcessId pid, ProcessFiles files);
    // Closes the files of every process that is not in `living`.
    void KeepOnly(const std::vector<ProcessId>& living);

    std::size_t DescriptorCount() const { return descriptors_; }

  private:
    std::unordered_map<ProcessId, ProcessFiles> kept_;
    std::size_t descriptors_ = 0;
    std::size_t cap_ = 0;
};

}  // namespace ruroviz::linux
