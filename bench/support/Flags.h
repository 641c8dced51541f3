#pragma once

// The benchmarks' own flags (--check, --large), taken out of the arguments before Google
// Benchmark reads the rest.

#include <algorithm>
#include <string_view>
#include <vector>

namespace ruroviz::bench {

// Whether `flag` is among the arguments; it is taken out.
inline bool TakeFlag(std::vector<char*>& args, std::string_view flag) {
    const auto found = std::find(args.begin(), args.end(), flag);
    if (found == args.end()) {
        return false;
    }
    args.erase(found);
    return true;
}

}  // namespace ruroviz::bench
