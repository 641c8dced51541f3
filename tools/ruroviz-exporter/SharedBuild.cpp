#include "tools/ruroviz-exporter/SharedBuild.h"

#include "tools/ruroviz-exporter/Gzip.h"

namespace ruroviz::exporter {

const std::string& SharedBody::Gzipped() const {
    std::call_once(gzipOnce_, [this] { gzipped_ = GzipBytes(plain_); });
    return gzipped_;
}

SharedBuild::Body SharedBuild::Get(Kind kind, Clock::time_point arrived,
                                   const std::function<std::string()>& build) {
    const std::lock_guard lock(mutex_);
    Last& last = last_[kind];
    if (last.body && last.ended >= arrived) {
        return last.body;
    }
    last.body.reset();  // the old body goes before the new one is built
    auto body = std::make_shared<const SharedBody>(build());
    last.body = body;
    last.ended = Clock::now();
    return body;
}

}  // namespace ruroviz::exporter
