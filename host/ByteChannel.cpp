#include "host/ByteChannel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ruroviz {

std::size_t ByteChannel::Room() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return ended_ || failed_ ? 0 : capacity_ - Held();
}

void ByteChannel::Append(std::string_view bytes) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (ended_ || failed_) {
            return;
        }
        // The bytes already read go first, once they are half of what is held: the buffer
        // stays within twice the capacity.
        if (taken_ > 0 && taken_ >= bytes_.size() / 2) {
            bytes_.erase(0, taken_);
            taken_ = 0;
        }
        bytes_.append(bytes.substr(0, capacity_ - Held()));
        full_ = Held() == capacity_;
    }
    changed_.notify_all();
}

void ByteChannel::End() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) {
            return;
        }
        ended_ = true;
    }
    changed_.notify_all();
}

void ByteChannel::Fail(std::string reason) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (ended_ || failed_) {
            return;
        }
        failed_ = true;
        failure_ = std::move(reason);
    }
    changed_.notify_all();
}

std::string ByteChannel::Failure() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void ByteChannel::SetRoomListener(std::function<void()> listener) {
    const std::lock_guard<std::mutex> lock(mutex_);
    roomListener_ = std::move(listener);
}

void ByteChannel::MarkGzip() {
    const std::lock_guard<std::mutex> lock(mutex_);
    gzip_ = true;
}

bool ByteChannel::AwaitGzip() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return Held() > 0 || ended_ || failed_; });
    return gzip_;
}

std::size_t ByteChannel::Read(char* buffer, std::size_t size) {
    std::function<void()> listener;
    std::size_t count = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return Held() > 0 || ended_ || failed_; });
        if (failed_) {
            throw snapshot::ReadFailure{failure_};
        }
        count = std::min(size, Held());
        std::memcpy(buffer, bytes_.data() + taken_, count);
        taken_ += count;
        // Room again once half is free: the window's side is not woken for every slice.
        if (full_ && Held() <= capacity_ / 2) {
            full_ = false;
            listener = roomListener_;
        }
    }
    if (listener) {
        listener();
    }
    return count;
}

}  // namespace ruroviz
