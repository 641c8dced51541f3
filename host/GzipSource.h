#pragma once

// A gzip body undone as it streams (RFC 1952, with zlib): what another source yields
// compressed, read uncompressed. Members that follow one another are read as one text, as
// gzip(1) reads them; a broken stream is a ReadFailure. Implemented with zlib in
// host/posix, where the window fetches URLs (the Win32 window opens none).

#include <array>
#include <cstddef>
#include <memory>

#include "sysinfo/snapshot/ByteSource.h"

namespace ruroviz {

class GzipSource final : public snapshot::ByteSource {
  public:
    explicit GzipSource(snapshot::ByteSource& compressed);
    ~GzipSource() override;
    GzipSource(const GzipSource&) = delete;
    GzipSource& operator=(const GzipSource&) = delete;

    std::size_t Read(char* buffer, std::size_t size) override;

  private:
    struct Stream;  // zlib's, kept out of this header
    snapshot::ByteSource& compressed_;
    std::unique_ptr<Stream> stream_;
    std::array<char, 64 * 1024> input_{};
    bool inputEnded_ = false;
    bool memberEnded_ = false;  // between members, or at the end
};

}  // namespace ruroviz
