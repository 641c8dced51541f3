/*
 * Listeners are held weakly: dropping the token ends the registration, and Notify clears out dead
 * entries.
 */
#include "tree/Font.h"

#include <algorithm>

namespace ruroviz {

std::shared_ptr<void> Font::Listen(Listener listener) {
    auto token = std::make_shared<Listener>(std::move(listener));
    listeners_.push_back(token);
    return token;
}

void Font::Notify() {
    std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
    const auto current = listeners_;  // a listener may register another
    for (const auto& weak : current) {
        // Locked one at a time, since an earlier listener may have dropped this one's token.
        if (auto listener = weak.lock()) {
            (*listener)();
        }
    }
}

}  // namespace ruroviz
