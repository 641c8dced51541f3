#pragma once

// The bytes of a JSON text as the parser reads them: from memory or from a file, in slices
// of 64 KiB, so that a file is never held whole. Private to the snapshot backend.
//
// Three limits keep the memory of reading bounded whatever the file holds:
// - the whole text is at most 1 GiB: a stream that never ends (a FIFO fed forever) stops
//   within about 20 seconds even in tokens of a few bytes, while a server of 20,000
//   processes with 40 modules each takes 290 MB;
// - no single token (a text, a number, a member name, with the blanks before it) is longer
//   than 16 MiB, checked at each slice: the JSON library keeps the token it is reading in
//   memory, and a snapshot's longest legitimate text, a file head of 64 KiB in base64, is
//   87,384 bytes;
// - nesting is at most 512 levels (checked by the reader): the snapshot's own records are
//   five deep, and the library keeps one bit a level.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace ruroviz::snapshot {

// Thrown while reading where the text passes one of the limits, or the file fails.
struct JsonInputError {
    enum class Kind { TooLarge, TokenTooLong, ReadFailed };
    Kind kind;
    int error = 0;  // errno for ReadFailed
};

struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

class JsonInput {
  public:
    static constexpr std::uint64_t kMaxTextBytes = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kMaxTokenBytes = std::uint64_t{16} << 20;
    static constexpr std::size_t kSliceBytes = 64 * 1024;

    // Reads `text`, which must outlive the input.
    explicit JsonInput(std::string_view text);
    // Reads `file` from where it stands, which must stay open while the input reads.
    explicit JsonInput(std::FILE* file);

    JsonInput(const JsonInput&) = delete;
    JsonInput& operator=(const JsonInput&) = delete;

    // The parser's iterator: a default-constructed one is the end.
    class Iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        Iterator() = default;
        explicit Iterator(JsonInput* input) : input_(input) {}

        reference operator*() const { return *input_->next_; }
        Iterator& operator++() {
            ++input_->next_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return AtEnd() == other.AtEnd(); }

      private:
        bool AtEnd() const {
            return input_ == nullptr || (input_->next_ == input_->end_ && !input_->Refill());
        }

        JsonInput* input_ = nullptr;
    };

    Iterator begin() { return Iterator(this); }
    static Iterator end() { return Iterator(); }

    // Called at every token the parser reports: the token limit counts from here.
    void MarkToken() { tokenStart_ = OffsetOf(next_); }

    // The count of bytes the parser has taken so far.
    std::uint64_t BytesRead() const { return OffsetOf(next_); }

    // The line and column of the byte before the `bytesRead`-th, as the JSON library counts
    // the bytes it read when it reports an error.
    TextPosition PositionOf(std::uint64_t bytesRead) const;

  private:
    std::uint64_t OffsetOf(const char* at) const {
        return windowOffset_ + static_cast<std::uint64_t>(at - window_);
    }
    // Makes the next slice readable; false at the end of the text.
    bool Refill();
    bool RefillFromText();
    bool RefillFromFile();
    void CheckLimits(std::uint64_t newEnd) const;

    // The readable bytes [next_, end_) lie in [window_, end_); window_ is at windowOffset_
    // of the text. Lines counted before window_ are kept for positions.
    const char* window_ = nullptr;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    std::uint64_t windowOffset_ = 0;
    std::size_t linesBeforeWindow_ = 0;
    std::uint64_t lineStartBeforeWindow_ = 0;  // offset of the first byte of that line
    std::uint64_t tokenStart_ = 0;

    std::string_view text_;  // reading from memory
    std::FILE* file_ = nullptr;
    std::vector<char>
        buffer_;  // reading from a file: the last byte of the slice before, then one slice
};

}  // namespace ruroviz::snapshot
