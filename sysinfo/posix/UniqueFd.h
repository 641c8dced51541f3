#pragma once

// The one owner of a POSIX file descriptor: closed when it goes, moved but never copied.
// Every descriptor the programs open is held by one from the call that made it.

#include <unistd.h>

namespace ruroviz::posix {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it; the owner is empty afterwards.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held, if any, and holds `fd` instead. close(2)'s result is not
    // looked at: after it the descriptor is gone whatever it says (Linux closes it even
    // where it reports EINTR); a caller whose data depends on it closes the Release()d
    // descriptor itself.
    void Reset(int fd = -1) {
        if (fd_ >= 0 && fd_ != fd) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

}  // namespace ruroviz::posix
