#include "host/BackgroundReading.h"

#include <exception>
#include <new>
#include <utility>

namespace ruroviz {

BackgroundReading::BackgroundReading(const PostToWindow& post, Work work, SourceDone done)
    : answer_(std::make_shared<Answer>(Answer{true, std::move(done)})) {
    thread_ = std::thread([post, work = std::move(work), answer = answer_] {
        auto reading = std::make_shared<SourceReading>();
        try {
            *reading = work();
        } catch (const std::bad_alloc&) {
            reading->failure = "out of memory";
        } catch (const std::exception& error) {
            reading->failure = error.what();
        }
        post([answer, reading] {
            if (!answer->wanted) {
                return;
            }
            answer->wanted = false;
            // Out of the shared answer first: `done` may end this reading's owner.
            const SourceDone done = std::move(answer->done);
            done(std::move(*reading));
        });
    });
}

BackgroundReading::~BackgroundReading() {
    answer_->wanted = false;
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace ruroviz
