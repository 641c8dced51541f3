#pragma once

// A file written whole or not at all: the bytes go to a new file beside the target, which
// is renamed over the target once it is complete and on the disk. A reader never sees half
// a capture, a full disk leaves the old one as it was, and nothing already at the target's
// name (a planted link, a FIFO, another user's file) is ever opened or written into: a
// target that is not a regular file is refused, and a regular one is only replaced as a
// directory entry. Each platform's folder provides the file operations.

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruroviz {

// what(): the reason, said after the target's name ("cannot write: No space left on
// device", "not a regular file; not overwritten").
class WriteFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ReplacementFile {
  public:
    // Refuses a target that exists and is not a regular file, and creates the new file:
    // only its owner may read or write it (0600).
    explicit ReplacementFile(const std::string& target);
    // Removes the new file unless Commit succeeded.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void Write(std::string_view bytes);
    // Puts the file on the disk, renames it over the target, and puts that on the disk.
    void Commit();

  private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

// Writes what `write` puts on the stream to `target` through a ReplacementFile; throws
// WriteFailure.
void WriteFileWhole(const std::string& target, const std::function<void(std::ostream&)>& write);

}  // namespace ruroviz
