#pragma once

// What every fuzz target shares: a check that stops the run with a message when a promise
// of the system is broken (libFuzzer then keeps the input that broke it), and the tree a
// set of services builds, as the tree document.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sysinfo/SystemServices.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz::fuzz {

inline void Check(bool kept, const char* promise) {
    if (!kept) {
        std::fprintf(stderr, "broken: %s\n", promise);
        std::abort();
    }
}

inline std::string TreeDocument(SystemServices& services) {
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    return RenderTreeJson(tree, messages.Messages());
}

}  // namespace ruroviz::fuzz
