#pragma once

// A child process that maps many distinct executable files (for the measures of what a
// live build keeps of them): each an ELF image whose program header table lies far into
// the file, written sparsely. Its files are made in `folder`; it runs until this object goes.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace ruroviz::bench {

namespace fs = std::filesystem;

// Where each file's program header table lies: a reader that kept what it read for the
// entry point would keep this much of every file.
constexpr std::uint64_t kTableOffset = 60 * 1024;

// An ELF image whose program header table lies at kTableOffset, written sparsely.
inline void WriteFarTable(const fs::path& path) {
    // An ELF64 header (elf(5)): e_phoff at 32, e_phentsize 56 at 54, e_phnum 1 at 56, and
    // one PT_LOAD program header at kTableOffset.
    std::string header(64, '\0');
    header.replace(0, 6,
                   "\x7f"
                   "ELF\x02\x01");
    header[24] = 0x40;  // e_entry 0x1040
    header[25] = 0x10;
    for (int i = 0; i < 8; ++i) {
        header[32 + i] = static_cast<char>((kTableOffset >> (8 * i)) & 0xff);
    }
    header[54] = 56;
    header[56] = 1;
    std::string image(64 + 56, '\0');
    image[64] = 1;  // PT_LOAD at offset 0, address 0
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written =
        fd >= 0 && ::pwrite(fd, header.data(), header.size(), 0) == 64 &&
        ::pwrite(fd, image.data() + 64, image.size() - 64, static_cast<off_t>(kTableOffset)) ==
            static_cast<ssize_t>(image.size() - 64);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        ::_exit(3);
    }
}

// A child that maps `files` distinct files with execute permission and waits until its
// stdin closes.
class ManyFilesChild {
  public:
    ManyFilesChild(const fs::path& folder, int files) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);  // else its own end keeps the pipe open
            ::close(fromChild[0]);
            for (int i = 0; i < files; ++i) {
                const fs::path file = folder / ("lib" + std::to_string(i) + ".so");
                WriteFarTable(file);
                const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0) ==
                                  MAP_FAILED) {
                    ::_exit(2);
                }
                ::close(fd);
            }
            const bool told = ::write(fromChild[1], "r", 1) == 1;
            char c;
            while (told && ::read(toChild[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        stdin_ = toChild[1];
        char c = 0;
        ready_ = ::read(fromChild[0], &c, 1) == 1;
        ::close(fromChild[0]);
    }
    ~ManyFilesChild() {
        ::close(stdin_);
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ManyFilesChild(const ManyFilesChild&) = delete;
    ManyFilesChild& operator=(const ManyFilesChild&) = delete;

    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    bool ready_ = false;
};

}  // namespace ruroviz::bench
