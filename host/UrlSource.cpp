#include "host/UrlSource.h"

#include <optional>
#include <utility>

#include "host/GzipSource.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace ruroviz {

namespace {

// The snapshot in the body, undone from gzip where it came so. Both the bytes sent and the
// text they make are bounded: a gzip body that unpacks to nothing would never end else.
SourceReading ReadBody(ByteChannel& body, const std::string& url) {
    snapshot::LimitedSource sent(body, kStreamedSnapshotBytes);
    if (!body.AwaitGzip()) {
        return ReadStreamedSnapshot(sent, url);
    }
    std::optional<GzipSource> unpacked;
    try {
        unpacked.emplace(sent);  // zlib's own memory may be refused
    } catch (const snapshot::ReadFailure& failure) {
        return {nullptr, url + ": cannot read: " + failure.reason};
    }
    snapshot::LimitedSource limited(*unpacked, kStreamedSnapshotBytes);
    return ReadStreamedSnapshot(limited, url);
}

class UrlSource final : public WindowSource {
  public:
    UrlSource(std::string url, std::string host, StartFetch start, PostToWindow post)
        : url_(std::move(url)),
          host_(std::move(host)),
          start_(std::move(start)),
          post_(std::move(post)) {}

    std::string Name() const override { return host_; }

    void Read(SourceDone done) override {
        if (run_) {
            return;  // one reading at a time; the one under way answers
        }
        auto run = std::make_shared<Run>();
        run->body = std::make_shared<ByteChannel>(kBodyChannelBytes);
        const std::weak_ptr<Run> weak = run;
        run->body->SetRoomListener([post = post_, weak] {
            post([weak] {
                if (const auto run = weak.lock(); run && run->fetch) {
                    run->fetch->Resume();
                }
            });
        });
        run->fetch = start_(*run->body);
        run->reading = std::make_unique<BackgroundReading>(
            post_, [body = run->body, url = url_] { return ReadBody(*body, url); },
            [this, done = std::move(done)](SourceReading reading) { Finish(reading, done); });
        run_ = std::move(run);
    }

    void Stop() override { run_.reset(); }

  private:
    // The reading under way. Going, it ends the body, so that the reader stops, waits for
    // the reader, then stops the transfer.
    struct Run {
        std::shared_ptr<ByteChannel> body;
        std::unique_ptr<BodyFetch> fetch;
        std::unique_ptr<BackgroundReading> reading;
        ~Run() {
            if (body) {
                body->Fail("stopped");
            }
            reading.reset();
            fetch.reset();
        }
    };

    // On the window's thread. The transfer's own failure says more than the reader's
    // "cannot read" (the server's status, the network's words).
    void Finish(SourceReading reading, const SourceDone& done) {
        const std::string failure = run_->body->Failure();
        run_.reset();
        if (!failure.empty()) {
            reading = {nullptr, url_ + ": " + failure};
        }
        done(std::move(reading));
    }

    std::string url_;
    std::string host_;
    StartFetch start_;
    PostToWindow post_;
    std::shared_ptr<Run> run_;
};

}  // namespace

std::unique_ptr<WindowSource> MakeUrlSource(std::string url, std::string host, StartFetch start,
                                            PostToWindow post) {
    return std::make_unique<UrlSource>(std::move(url), std::move(host), std::move(start),
                                       std::move(post));
}

}  // namespace ruroviz
