#include "tools/ruroviz-print/LiveCapture.h"

#include <iostream>

#include "sysinfo/UtcNow.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tools/ruroviz-print/StandardOutput.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {

snapshot::Snapshot CaptureLive(SystemServices& live, std::size_t& withoutAccess) {
    snapshot::SnapshotRecorder recorder(live);
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder builder(tree, recorder, messages);
    builder.EnumProcess();
    withoutAccess += builder.ProcessesWithoutAccess();
    return recorder.TakeSnapshot(UtcNowText());
}

std::size_t WriteLiveCapture(SystemServices& live) {
    std::size_t withoutAccess = 0;
    const snapshot::Snapshot captured = CaptureLive(live, withoutAccess);
    UseBinaryStandardOutput();
    snapshot::WriteSnapshot(captured, std::cout);
    return withoutAccess;
}

}  // namespace ruroviz
