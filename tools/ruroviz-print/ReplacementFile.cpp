#include "tools/ruroviz-print/ReplacementFile.h"

#include <array>
#include <exception>
#include <streambuf>

namespace ruroviz {

namespace {

// A stream's bytes handed to a ReplacementFile in large pieces. The first failure is
// kept, and the stream stops taking bytes.
class ReplacementBuffer : public std::streambuf {
  public:
    explicit ReplacementBuffer(ReplacementFile& file) : file_(file) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    // Hands on what is buffered; rethrows the failure, if any.
    void Finish() {
        Drain();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

  protected:
    int_type overflow(int_type c) override {
        if (!Drain()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return Drain() ? 0 : -1; }

  private:
    bool Drain() {
        if (failure_) {
            return false;
        }
        try {
            file_.Write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
        } catch (...) {
            failure_ = std::current_exception();
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return !failure_;
    }

    ReplacementFile& file_;
    std::array<char, 64 * 1024> buffer_{};
    std::exception_ptr failure_;
};

}  // namespace

void WriteFileWhole(const std::string& target, const std::function<void(std::ostream&)>& write) {
    ReplacementFile file(target);
    ReplacementBuffer buffer(file);
    std::ostream out(&buffer);
    write(out);
    out.flush();
    buffer.Finish();
    file.Commit();
}

}  // namespace ruroviz
