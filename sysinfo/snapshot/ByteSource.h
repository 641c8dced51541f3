#pragma once

// Where a snapshot's bytes come from as they stream in: a text in memory, a file, standard
// input, or a reader's own source (a program's output, a network reply).

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruroviz::snapshot {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `buffer`, waiting for at least one; 0 at the end. Throws
    // ReadFailure.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// A source that cannot be read on; `reason` says why in words that follow "cannot read: "
// (as strerror says it, or a limit: "larger than 33554432 bytes").
struct ReadFailure {
    std::string reason;
};

// Another source cut at `maxBytes`: a byte past them is a ReadFailure "larger than
// <maxBytes> bytes", so that a stream that never ends, or ends late, costs no more than
// that much reading.
class LimitedSource final : public ByteSource {
  public:
    LimitedSource(ByteSource& source, std::uint64_t maxBytes)
        : source_(source), maxBytes_(maxBytes) {}
    std::size_t Read(char* buffer, std::size_t size) override;
    // Whether the source has said it ended (a Read gave 0).
    bool Ended() const { return ended_; }

  private:
    ByteSource& source_;
    std::uint64_t maxBytes_;
    std::uint64_t read_ = 0;
    bool ended_ = false;
};

}  // namespace ruroviz::snapshot
