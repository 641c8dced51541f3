// A gzip body undone as it streams: whole, in members one after another, in slices of one
// byte; cut short or broken, a failure that says so.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "host/GzipSource.h"
#include "sysinfo/snapshot/JsonReader.h"

namespace ruroviz {
namespace {

// `text` as one gzip member, as gzip(1) writes it.
std::string Gzip(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A source that gives at most `slice` bytes a read.
class SlicedSource final : public snapshot::ByteSource {
  public:
    SlicedSource(std::string text, std::size_t slice) : text_(std::move(text)), slice_(slice) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min({size, slice_, text_.size() - at_});
        text_.copy(buffer, count, at_);
        at_ += count;
        return count;
    }

  private:
    std::string text_;
    std::size_t slice_;
    std::size_t at_ = 0;
};

std::string Unpacked(const std::string& packed, std::size_t slice, std::size_t out = 4096) {
    SlicedSource source(packed, slice);
    GzipSource gzip(source);
    std::string text;
    std::string buffer(out, '\0');
    while (const auto count = gzip.Read(buffer.data(), buffer.size())) {
        text.append(buffer, 0, count);
    }
    return text;
}

TEST(GzipSource, UndoesAWholeBodyMembersAfterOneAnotherAndTinySlices) {
    std::string text;
    for (int at = 0; at < 20000; ++at) {
        text += "{\"id\": " + std::to_string(at) + "},\n";
    }
    const std::string packed = Gzip(text);
    ASSERT_LT(packed.size(), text.size() / 4);
    EXPECT_EQ(Unpacked(packed, 1 << 20), text);
    EXPECT_EQ(Unpacked(packed, 1, 1), text);
    EXPECT_EQ(Unpacked(packed + Gzip("and more"), 7), text + "and more");
    EXPECT_EQ(Unpacked(Gzip(""), 3), "");
}

TEST(GzipSource, ABodyCutShortOrBrokenIsAFailureThatSaysSo) {
    const std::string packed = Gzip(std::string(100000, 'x') + "end");
    const std::pair<std::string, std::string> cases[] = {
        {packed.substr(0, packed.size() / 2), "the body's gzip ends short"},
        {"", "the body's gzip ends short"},
        {"not gzip at all", "the body's gzip is broken: incorrect header check"},
        {packed + "trailing garbage", "the body's gzip is broken: incorrect header check"},
    };
    for (const auto& [body, reason] : cases) {
        try {
            Unpacked(body, 1000);
            ADD_FAILURE() << reason;
        } catch (const snapshot::ReadFailure& failure) {
            EXPECT_EQ(failure.reason, reason);
        }
    }
}

}  // namespace
}  // namespace ruroviz
