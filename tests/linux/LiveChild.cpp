// A child of known properties for the live backend tests. Arguments: the library to load,
// the number of descriptors to open, the MiB of memory to touch. It then burns CPU until
// the kernel has counted user time, writes "ready" to stdout and waits for stdin to close.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "live child: %s\n", what);
    return 2;
}

// Spins until the kernel has accounted at least `ticks` clock ticks of user time.
void BurnUserTime(clock_t ticks) {
    volatile unsigned long sink = 0;
    tms usage{};
    while (::times(&usage) != static_cast<clock_t>(-1) && usage.tms_utime < ticks) {
        for (int i = 0; i < 1'000'000; ++i) {
            sink = sink + static_cast<unsigned long>(i);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return Fail("usage: live-child LIBRARY DESCRIPTORS MIB");
    }
    void* library = ::dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        return Fail(::dlerror());
    }
    auto mark = reinterpret_cast<int (*)()>(::dlsym(library, "RurovizLiveChildMark"));
    if (mark == nullptr || mark() != 42) {
        return Fail("library without its mark");
    }
    const int descriptors = std::atoi(argv[2]);
    for (int i = 0; i < descriptors; ++i) {
        if (::open("/dev/null", O_RDONLY) < 0) {
            return Fail("open /dev/null");
        }
    }
    const std::size_t bytes = static_cast<std::size_t>(std::atoi(argv[3])) << 20;
    std::vector<char> memory(bytes);
    std::memset(memory.data(), 0x5a, memory.size());
    BurnUserTime(2);

    if (::write(STDOUT_FILENO, "ready\n", 6) != 6) {
        return Fail("write");
    }
    char buffer[16];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return memory[bytes / 2] == 0x5a ? 0 : 1;
}
