#pragma once

// ruroviz-print's exit status, as grep and diff give theirs: 0 and 1 are answers, 2 is
// trouble. A script that tests for 1 never mistakes a broken capture for a clean system.

namespace ruroviz {

enum ExitStatus : int {
    kExitSuccess = 0,       // printed; --find found something; --diff: the two are alike
    kExitNothingFound = 1,  // --find matched nothing
    kExitDiffer = 1,        // --diff: the two differ
    kExitTrouble = 2,       // an input unreadable or invalid, a write error, a usage error
};

}  // namespace ruroviz
