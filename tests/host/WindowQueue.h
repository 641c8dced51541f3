#pragma once

// The window's event loop, headless: tasks posted from any thread wait in a queue until the
// test runs them on its own thread, as a front end's loop would.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "host/CommandSource.h"

namespace ruroviz::test {

class WindowQueue {
  public:
    PostToWindow Poster() {
        return [this](std::function<void()> task) {
            const std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
            posted_.notify_all();
        };
    }

    // Runs the first task posted, waiting for it up to `wait`; false where none came.
    bool RunOne(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!posted_.wait_for(lock, wait, [this] { return !tasks_.empty(); })) {
                return false;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace ruroviz::test
