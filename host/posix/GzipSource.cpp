// zlib's inflate behind GzipSource.h: a POSIX system's library, as the Qt window's URLs are.

#include "host/GzipSource.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace ruroviz {

namespace {

// windowBits: 15 (the largest window) + 16: a gzip header and trailer, not zlib's (zlib.h,
// inflateInit2).
constexpr int kGzipWindowBits = 15 + 16;

[[noreturn]] void Broken(const z_stream& stream) {
    throw snapshot::ReadFailure{std::string("the body's gzip is broken") +
                                (stream.msg != nullptr ? std::string(": ") + stream.msg : "")};
}

}  // namespace

struct GzipSource::Stream {
    z_stream z{};
};

GzipSource::GzipSource(snapshot::ByteSource& compressed)
    : compressed_(compressed), stream_(std::make_unique<Stream>()) {
    if (inflateInit2(&stream_->z, kGzipWindowBits) != Z_OK) {
        throw snapshot::ReadFailure{"cannot undo gzip: out of memory"};
    }
}

GzipSource::~GzipSource() { inflateEnd(&stream_->z); }

std::size_t GzipSource::Read(char* buffer, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    z_stream& z = stream_->z;
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    // Until a byte comes out or the compressed text ends: a block may hold none.
    for (;;) {
        if (z.avail_in == 0 && !inputEnded_) {
            const std::size_t count = compressed_.Read(input_.data(), input_.size());
            inputEnded_ = count == 0;
            z.next_in = reinterpret_cast<Bytef*>(input_.data());
            z.avail_in = static_cast<uInt>(count);
        }
        if (z.avail_in == 0 && inputEnded_) {
            if (!memberEnded_) {
                throw snapshot::ReadFailure{"the body's gzip ends short"};
            }
            return 0;
        }
        if (memberEnded_) {  // another member follows
            if (inflateReset(&z) != Z_OK) {
                Broken(z);
            }
            memberEnded_ = false;
        }
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            memberEnded_ = true;
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            Broken(z);
        }
        const auto produced =
            static_cast<std::size_t>(reinterpret_cast<char*>(z.next_out) - buffer);
        if (produced > 0) {
            return produced;
        }
    }
}

}  // namespace ruroviz
