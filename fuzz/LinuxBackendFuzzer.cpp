// The Linux backend on a /proc tree generated from the input: the tree it builds, through
// the recorder, is the tree the replay of the recording builds; nothing crashes or hangs.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "FuzzCheck.h"
#include "ProcFixture.h"
#include "sysinfo/linux/LinuxServices.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"

using namespace ruroviz;
using namespace ruroviz::linux;
using test::ProcTree;
using test::StatFields;
using test::WriteFile;

namespace {

constexpr const char* kProgram = "/bin/app";

// A stat line: mostly well formed with fuzzed fields, sometimes any text.
std::string StatText(FuzzedDataProvider& input, std::uint64_t pid) {
    if (input.ConsumeBool()) {
        return input.ConsumeRandomLengthString(256);
    }
    StatFields stat;
    stat.pid = pid;
    stat.comm = input.ConsumeRandomLengthString(20);
    stat.state = input.ConsumeBool() ? 'S' : 'Z';
    stat.ppid = input.ConsumeIntegral<std::uint32_t>();
    stat.minflt = input.ConsumeIntegral<std::uint64_t>();
    stat.majflt = input.ConsumeIntegral<std::uint64_t>();
    stat.utime = input.ConsumeIntegral<std::uint64_t>();
    stat.stime = input.ConsumeIntegral<std::uint64_t>();
    stat.priority = input.ConsumeIntegral<std::int64_t>();
    stat.starttime = input.ConsumeIntegral<std::uint64_t>();
    stat.argStart = input.ConsumeIntegral<std::uint64_t>();
    stat.exitCode = input.ConsumeIntegral<std::uint32_t>();
    return test::StatLine(stat);
}

// Fuzzed map lines, and the program's own mapping with its true inode. The program is the
// only file of the process's root: a fuzzed line may not name it with another inode, as no
// two processes of one recording may see one path as two files.
std::string MapsText(FuzzedDataProvider& input, std::uint64_t programInode,
                     const std::string& programDevice) {
    std::string maps;
    for (std::string line = input.ConsumeRandomLengthString(200); !line.empty();
         line = input.ConsumeRandomLengthString(200)) {
        if (line.find(kProgram) == std::string::npos) {
            maps += line + "\n";
        }
    }
    maps += "555555554000-555555556000 r-xp 00000000 " + programDevice + " " +
            std::to_string(programInode) + " " + kProgram + "\n";
    return maps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const ProcTree tree;
    const auto rootfs = tree.Root() / "rootfs";
    WriteFile(rootfs / "bin/app", input.ConsumeRandomLengthString(512));
    const std::uint64_t programInode = test::InodeOf(rootfs / "bin/app");
    const std::string programDevice = test::DeviceOf(rootfs / "bin/app");
    WriteFile(tree.Proc() / "stat", input.ConsumeRandomLengthString(100));
    WriteFile(tree.Proc() / "modules", input.ConsumeRandomLengthString(300));
    WriteFile(tree.Root() / "modules/modules.dep", input.ConsumeRandomLengthString(200));

    std::set<std::uint64_t> pids;
    const int count = input.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < count; ++i) {
        const std::uint64_t pid = input.ConsumeIntegralInRange<std::uint64_t>(1, 4'000'000);
        if (!pids.insert(pid).second) {
            continue;
        }
        const auto dir = tree.Pid(pid);
        std::filesystem::create_directories(dir / "fd");
        WriteFile(dir / "stat", StatText(input, pid));
        WriteFile(dir / "status", input.ConsumeRandomLengthString(300));
        WriteFile(dir / "limits", input.ConsumeRandomLengthString(300));
        if (input.ConsumeBool()) {
            WriteFile(dir / "maps", MapsText(input, programInode, programDevice));
            std::filesystem::create_symlink(kProgram, dir / "exe");
        }
        for (int fd = input.ConsumeIntegralInRange(0, 3); fd > 0; --fd) {
            std::filesystem::create_symlink("/dev/null", dir / "fd" / std::to_string(fd));
        }
        std::filesystem::create_directory_symlink(rootfs, dir / "root");
    }

    LinuxRoots roots;
    roots.proc = tree.Proc().string();
    roots.modules = (tree.Root() / "modules").string();
    LinuxServices live(roots);
    snapshot::SnapshotRecorder recorder(live);
    const std::string liveDocument = fuzz::TreeDocument(recorder);
    fuzz::Check(live.OpenHandleCount() == 0, "every process handle is closed");

    const std::string written =
        snapshot::WriteSnapshot(recorder.TakeSnapshot("2026-12-22T12:00:00Z"));
    snapshot::SnapshotServices replay(snapshot::ParseSnapshot(written, "capture.json"));
    fuzz::Check(fuzz::TreeDocument(replay) == liveDocument,
                "the live tree through the recorder is the tree of its replay");
    return 0;
}
