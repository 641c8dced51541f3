#include "tools/ruroviz-exporter/Capture.h"

#include "sysinfo/UtcNow.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"
#include "tree/TreeView.h"

namespace ruroviz::exporter {

std::string CaptureText(SystemServices& services) {
    snapshot::SnapshotRecorder recorder(services);
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, recorder, messages).EnumProcess();
    return snapshot::WriteSnapshot(recorder.TakeSnapshot(UtcNowText()));
}

}  // namespace ruroviz::exporter
