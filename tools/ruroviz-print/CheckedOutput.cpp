#include "tools/ruroviz-print/CheckedOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace ruroviz {

CheckedOutput::CheckedOutput() : previous_(std::cout.rdbuf(this)) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CheckedOutput::~CheckedOutput() {
    Drain();
    std::cout.rdbuf(previous_);
}

bool CheckedOutput::Put(const char* data, std::size_t size) {
    if (failed_) {
        return false;
    }
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) != size) {
        failed_ = true;
        error_ = errno;
    }
    return !failed_;
}

bool CheckedOutput::Drain() {
    const bool put = Put(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return put;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
    if (!Drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int CheckedOutput::sync() {
    if (!Drain()) {
        return -1;
    }
    errno = 0;
    if (std::fflush(stdout) != 0 && !failed_) {
        failed_ = true;
        error_ = errno;
    }
    return failed_ ? -1 : 0;
}

// Large pieces (a whole rendered tree) go straight on, past the buffer.
std::streamsize CheckedOutput::xsputn(const char* data, std::streamsize size) {
    if (size < static_cast<std::streamsize>(epptr() - pptr())) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(size));
        pbump(static_cast<int>(size));
        return size;
    }
    if (!Drain() || !Put(data, static_cast<std::size_t>(size))) {
        return 0;
    }
    return size;
}

std::optional<std::string> CheckedOutput::Finish() {
    sync();
    errno = 0;
    if (std::fclose(stdout) != 0 && !failed_) {
        failed_ = true;
        error_ = errno;
    }
    if (!failed_) {
        return std::nullopt;
    }
    return error_ != 0 ? std::strerror(error_) : "write error";
}

}  // namespace ruroviz
