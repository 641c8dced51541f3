#pragma once

// How many descriptors the test process holds open (the entries of /proc/self/fd, the
// listing's own descriptor not counted): the same before and after an operation that
// failed or finished shows that it closed all it opened.

#include <cstddef>
#include <filesystem>

namespace ruroviz::test {

inline std::size_t OpenDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count - 1;
}

}  // namespace ruroviz::test
