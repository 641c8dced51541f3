#pragma once

// The C library's heap for a server of many short-lived request threads: glibc gives each
// thread that allocates an arena of its own (up to eight per core, mallopt(3)), and each
// keeps what a build once took, so that the memory would grow with the number of threads
// that happened to run a build. The builds run one at a time anyway: two arenas serve them.
// The Linux folder provides it.

namespace ruroviz::exporter {

void LimitMemoryArenas();

}  // namespace ruroviz::exporter
