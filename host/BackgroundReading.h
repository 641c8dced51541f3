#pragma once

// A reading that runs on a thread of its own, so that the window stays usable while it
// waits for a program or a server: the work reads and builds the snapshot there, and its
// SourceReading is answered on the window's thread, from its event loop. The answer is
// dropped where the reading went first; going, it waits for the thread, so that whoever
// owns it ends the work's input first (kills the program, closes the stream).

#include <functional>
#include <memory>
#include <thread>

#include "host/WindowSource.h"

namespace ruroviz {

// Runs `task` on the front end's user-interface thread, later, from its event loop. Called
// from the reading's thread; must be safe to call from any thread.
using PostToWindow = std::function<void(std::function<void()> task)>;

class BackgroundReading {
  public:
    using Work = std::function<SourceReading()>;

    // `done` is called once on the window's thread, unless this goes first.
    BackgroundReading(const PostToWindow& post, Work work, SourceDone done);
    ~BackgroundReading();
    BackgroundReading(const BackgroundReading&) = delete;
    BackgroundReading& operator=(const BackgroundReading&) = delete;

  private:
    struct Answer {
        bool wanted = true;  // on the window's thread only
        SourceDone done;
    };
    std::shared_ptr<Answer> answer_;
    std::thread thread_;
};

}  // namespace ruroviz
