#include "sysinfo/snapshot/JsonInput.h"

#include <algorithm>
#include <cerrno>

namespace ruroviz::snapshot {

JsonInput::JsonInput(std::string_view text)
    : window_(text.data()), next_(text.data()), end_(text.data()), text_(text) {}

JsonInput::JsonInput(std::FILE* file) : file_(file), buffer_(1 + kSliceBytes) {
    // buffer_[0] is kept for the last byte of the slice before (see Refill).
    window_ = next_ = end_ = buffer_.data() + 1;
}

bool JsonInput::Refill() { return file_ == nullptr ? RefillFromText() : RefillFromFile(); }

void JsonInput::CheckLimits(std::uint64_t newEnd) const {
    if (OffsetOf(next_) - tokenStart_ > kMaxTokenBytes) {
        throw JsonInputError{JsonInputError::Kind::TokenTooLong};
    }
    if (newEnd > kMaxTextBytes) {
        throw JsonInputError{JsonInputError::Kind::TooLarge};
    }
}

bool JsonInput::RefillFromText() {
    const std::size_t left = static_cast<std::size_t>(text_.data() + text_.size() - end_);
    if (left == 0) {
        return false;
    }
    const std::size_t slice = std::min(left, kSliceBytes);
    CheckLimits(OffsetOf(end_) + slice);
    end_ += slice;
    return true;
}

bool JsonInput::RefillFromFile() {
    char* const data = buffer_.data();
    if (end_ > window_) {
        // The parser may step back one byte and report an error there: the last byte
        // stays readable for PositionOf, the lines before it are counted now.
        const char* const last = end_ - 1;
        for (const char* at = window_; at < last; ++at) {
            if (*at == '\n') {
                ++linesBeforeWindow_;
                lineStartBeforeWindow_ = OffsetOf(at) + 1;
            }
        }
        windowOffset_ = OffsetOf(last);
        data[0] = *last;
        window_ = data;
    }
    const std::size_t got = std::fread(data + 1, 1, kSliceBytes, file_);
    if (got == 0) {
        if (std::ferror(file_)) {
            throw JsonInputError{JsonInputError::Kind::ReadFailed, errno};
        }
        next_ = end_ = data + 1;
        return false;
    }
    next_ = data + 1;
    end_ = next_;
    CheckLimits(OffsetOf(end_) + got);
    end_ += got;
    return true;
}

TextPosition JsonInput::PositionOf(std::uint64_t bytesRead) const {
    // The offending byte is the last one read; it is not counted itself.
    const std::uint64_t offending = bytesRead == 0 ? 0 : bytesRead - 1;
    const std::uint64_t stop = std::clamp(offending, windowOffset_, OffsetOf(end_));
    std::size_t line = linesBeforeWindow_;
    std::uint64_t lineStart = lineStartBeforeWindow_;
    const char* const last = window_ + (stop - windowOffset_);
    for (const char* at = window_; at < last; ++at) {
        if (*at == '\n') {
            ++line;
            lineStart = OffsetOf(at) + 1;
        }
    }
    return {line + 1, static_cast<std::size_t>(stop - lineStart) + 1};
}

}  // namespace ruroviz::snapshot
