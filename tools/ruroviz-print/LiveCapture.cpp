#include "tools/ruroviz-print/LiveCapture.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tools/ruroviz-print/StandardOutput.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {

std::string CapturedAtNow() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(time.hours().count()),
                  static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    return text;
}

snapshot::Snapshot CaptureLive(SystemServices& live, std::size_t& withoutAccess) {
    snapshot::SnapshotRecorder recorder(live);
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder builder(tree, recorder, messages);
    builder.EnumProcess();
    withoutAccess += builder.ProcessesWithoutAccess();
    return recorder.TakeSnapshot(CapturedAtNow());
}

std::size_t WriteLiveCapture(SystemServices& live) {
    std::size_t withoutAccess = 0;
    const snapshot::Snapshot captured = CaptureLive(live, withoutAccess);
    UseBinaryStandardOutput();
    snapshot::WriteSnapshot(captured, std::cout);
    return withoutAccess;
}

}  // namespace ruroviz
