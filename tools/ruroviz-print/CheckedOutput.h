#pragma once

// Standard output that remembers why it failed: a full disk ("> /dev/full") or a closed
// file is trouble like any other write error, said with its reason. std::cout writes
// through it while it lives; the C runtime's stdout stays below, so the console's line
// ends and the binary mode of StandardOutput.h still apply.

#include <array>
#include <optional>
#include <streambuf>
#include <string>

namespace ruroviz {

class CheckedOutput : public std::streambuf {
  public:
    CheckedOutput();  // std::cout writes here from now on
    ~CheckedOutput() override;
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    // Hands everything on and closes stdout; the reason of the first failure, if any
    // ("No space left on device").
    std::optional<std::string> Finish();

  protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;

  private:
    bool Drain();
    bool Put(const char* data, std::size_t size);

    std::array<char, 64 * 1024> buffer_{};
    std::streambuf* previous_;
    int error_ = 0;  // errno of the first failure
    bool failed_ = false;
};

}  // namespace ruroviz
