#include "tools/ruroviz-exporter/OpenFileLimit.h"

#include <sys/resource.h>

namespace ruroviz::exporter {

OpenFileLimit RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return {};
    }
    // An infinite hard limit is left alone: Linux has none (setrlimit(2) refuses one above
    // fs.nr_open), and no build needs an infinite soft one.
    if (limit.rlim_cur < limit.rlim_max && limit.rlim_max != RLIM_INFINITY) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return {static_cast<std::uint64_t>(limit.rlim_cur), static_cast<std::uint64_t>(limit.rlim_max)};
}

}  // namespace ruroviz::exporter
