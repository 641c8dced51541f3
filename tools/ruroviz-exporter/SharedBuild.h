#pragma once

// At most one build at a time, and the scrapes that wait for one share its result: a
// request takes the result of a build that ended after the request arrived, or, where
// there is none, builds anew once the build before has ended. A hundred parallel scrapes
// thus cost about what one costs, and the system's services (which are not made for two
// callers at once) only ever serve one build. Of each kind the last result is kept until
// the next build replaces it: memory for one body a kind, whatever the clients do.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace ruroviz::exporter {

// A response body, with its gzip form made once at the first client that asks.
class SharedBody {
  public:
    explicit SharedBody(std::string plain) : plain_(std::move(plain)) {}
    const std::string& Plain() const { return plain_; }
    const std::string& Gzipped() const;

  private:
    std::string plain_;
    mutable std::once_flag gzipOnce_;
    mutable std::string gzipped_;
};

class SharedBuild {
  public:
    using Clock = std::chrono::steady_clock;
    using Body = std::shared_ptr<const SharedBody>;

    // The kinds of build: each shares only with its own kind, all wait for one another.
    enum Kind { kMetrics, kCapture, kKinds };

    Body Get(Kind kind, Clock::time_point arrived, const std::function<std::string()>& build);

  private:
    struct Last {
        Body body;
        Clock::time_point ended;
    };
    std::mutex mutex_;
    Last last_[kKinds];
};

}  // namespace ruroviz::exporter
