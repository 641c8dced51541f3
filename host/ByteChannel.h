#pragma once

// The bytes of a body that arrives on the window's thread (a network reply), handed to the
// snapshot reader on its reading thread as they come. The channel holds at most its
// capacity: the window's side appends no more than Room() and waits for the room listener
// before it takes more from the network, so that the transfer waits while the reader
// works, and nothing keeps more than the reader does.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "sysinfo/snapshot/ByteSource.h"

namespace ruroviz {

class ByteChannel final : public snapshot::ByteSource {
  public:
    explicit ByteChannel(std::size_t capacity) : capacity_(capacity) {}

    // The window's side. What Append takes now; 0 once the body has ended or failed.
    std::size_t Room() const;
    // At most Room() bytes; the rest is dropped. A full channel calls the room listener
    // once the reader has made room again.
    void Append(std::string_view bytes);
    // The body is whole: the reader's Read gives 0 once it has taken all before.
    void End();
    // The body cannot be had: the reader's next Read throws ReadFailure{reason}; Failure()
    // says it from then on. The first end counts.
    void Fail(std::string reason);
    std::string Failure() const;
    // Called on the reader's thread, outside the channel's lock.
    void SetRoomListener(std::function<void()> listener);
    // Before the first Append: the body comes in gzip (the server's Content-Encoding).
    void MarkGzip();

    // The reader's side: waits for bytes, the end or the failure.
    std::size_t Read(char* buffer, std::size_t size) override;
    // Waits for the first byte, the end or the failure: whether the body comes in gzip.
    bool AwaitGzip();

  private:
    std::size_t Held() const { return bytes_.size() - taken_; }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string bytes_;  // bytes_[taken_, size) are still to read
    std::size_t taken_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool full_ = false;  // the window's side waits for room
    bool gzip_ = false;
    std::string failure_;
    std::function<void()> roomListener_;
};

}  // namespace ruroviz
