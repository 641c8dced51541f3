// Builds the live tree N times on one services object that keeps its process files across
// builds, as an exporter does at every scrape; bench/linux/syscalls-per-rebuild.sh counts
// its system calls. After each build one line on standard output, "build K: N processes",
// marks where the build ended in a trace. With --fresh the object keeps nothing (each build
// opens every file), to compare.
//   ruroviz_repeated_builds N [--fresh]

#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sysinfo/linux/LinuxServices.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

int main(int argc, char** argv) {
    unsigned builds = 0;
    const bool fresh = argc == 3 && std::strcmp(argv[2], "--fresh") == 0;
    if (argc != 2 + (fresh ? 1 : 0) ||
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), builds).ec != std::errc()) {
        std::fprintf(stderr, "usage: %s BUILDS [--fresh]\n", argv[0]);
        return 2;
    }
    // As a server that keeps descriptors does: its soft limit raised to the hard one, so that
    // the cap (a quarter of it) holds every process.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    ruroviz::linux::LinuxServices services;
    if (!fresh) {
        services.KeepProcessFiles();
    }
    for (unsigned build = 0; build < builds; ++build) {
        ruroviz::TreeView tree;
        ruroviz::RecordedMessages messages;
        ruroviz::ProcessTreeBuilder(tree, services, messages).EnumProcess();
        std::vector<ruroviz::ProcessId> ids;
        services.EnumProcesses(ids);
        std::printf("build %u: %zu processes\n", build + 1, ids.size());
        std::fflush(stdout);
    }
    return 0;
}
