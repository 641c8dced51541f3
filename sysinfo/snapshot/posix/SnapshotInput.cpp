#include "sysinfo/snapshot/SnapshotInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "sysinfo/posix/PseudoFileSystem.h"
#include "sysinfo/posix/UniqueFd.h"

namespace ruroviz::snapshot {

namespace {

[[noreturn]] void Refuse(std::string reason) { throw ReadFailure{std::move(reason)}; }

// Reads a descriptor until its end: standard input, or a file it owns. Standard input may
// have been left non-blocking by whoever started the program: then it waits for the next
// bytes instead of failing.
class DescriptorSource final : public ByteSource {
  public:
    explicit DescriptorSource(int borrowed) : fd_(borrowed) {}
    explicit DescriptorSource(posix::UniqueFd owned)
        : owned_(std::move(owned)), fd_(owned_.Get()) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd_, POLLIN, 0};
                ::poll(&ready, 1, -1);
            } else if (errno != EINTR) {
                Refuse(std::strerror(errno));
            }
        }
    }

  private:
    posix::UniqueFd owned_;
    int fd_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenSnapshotInput(const std::string& path) {
    if (path == kStandardInput) {
        return std::make_unique<DescriptorSource>(STDIN_FILENO);
    }
    // O_NONBLOCK: opening a FIFO does not wait for a writer, and a device is not read;
    // O_NOCTTY: a terminal does not become the program's.
    posix::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        Refuse(std::strerror(errno));
    }
    struct stat about {};
    if (::fstat(file.Get(), &about) != 0) {
        Refuse(std::strerror(errno));
    }
    if (S_ISDIR(about.st_mode)) {
        Refuse(std::strerror(EISDIR));
    }
    if (!S_ISREG(about.st_mode)) {
        Refuse("not a regular file");
    }
    if (posix::FileSystemTypeOf(file.Get()) == std::nullopt) {
        Refuse("its file system cannot be told");
    }
    if (const char* pseudo = posix::PseudoFileSystemOf(file.Get())) {
        Refuse(std::string("a pseudo file system (") + pseudo + ")");
    }
    return std::make_unique<DescriptorSource>(std::move(file));
}

}  // namespace ruroviz::snapshot
