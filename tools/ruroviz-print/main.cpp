// ruroviz-print: the process tree as text or JSON, from a snapshot or the live system.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sysinfo/LiveServices.h"
#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tools/ruroviz-print/OwnProcess.h"
#include "tools/ruroviz-print/PrintOptions.h"
#include "tools/ruroviz-print/SnapshotDiff.h"
#include "tools/ruroviz-print/StandardOutput.h"
#include "tools/ruroviz-print/TreeFind.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace {

using namespace ruroviz;

constexpr int kExitUnreadable = 1;
constexpr int kExitNothingFound = 1;
constexpr int kExitDiffer = 1;
constexpr int kExitUsage = 2;

// A document (the tree JSON, a diff, a snapshot) is the same bytes on every platform.
// `write` puts it on the stream it is given, as it is produced.
template <typename Write>
void WriteDocument(Write write) {
    UseBinaryStandardOutput();
    write(std::cout);
}

// Without a document to hold them, the build's message boxes go to standard error.
void ShowMessagesOnStandardError(const RecordedMessages& messages) {
    for (const auto& message : messages.Messages()) {
        std::cerr << EscapeForTerminal(message.title) << ": " << EscapeForTerminal(message.text)
                  << '\n';
    }
}

int PrintTree(SystemServices& services, OutputFormat format) {
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    if (format == OutputFormat::Json) {
        WriteDocument([&](std::ostream& out) { WriteTreeJson(out, tree, messages.Messages()); });
    } else {
        ShowMessagesOnStandardError(messages);
        std::cout << RenderTreeText(tree);
    }
    return std::cout.flush() ? 0 : kExitUnreadable;
}

// --find: the full paths of the matching nodes, or those nodes of the tree document.
int PrintFound(SystemServices& services, const std::string& text, OutputFormat format) {
    TreeView tree;
    tree.SetPathSeparator(std::string(kPrintPathSeparator));
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    const std::vector<std::uint32_t> found = FindNodes(tree, text);
    if (format == OutputFormat::Json) {
        WriteDocument(
            [&](std::ostream& out) { WriteTreeJson(out, tree, messages.Messages(), &found); });
    } else {
        ShowMessagesOnStandardError(messages);
        std::cout << RenderFoundText(tree, found);
    }
    if (!std::cout.flush()) {
        return kExitUnreadable;
    }
    return found.empty() ? kExitNothingFound : 0;
}

// The capture's time stamp: now, in UTC, as "2026-12-22T11:00:00Z".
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

// Builds the live tree through the recorder: what the build asked for.
snapshot::Snapshot CaptureLive(SystemServices& live) {
    snapshot::SnapshotRecorder recorder(live);
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, recorder, messages).EnumProcess();
    return recorder.TakeSnapshot(CapturedAtNow());
}

int Capture(SystemServices& live, const std::string& target) {
    const snapshot::Snapshot captured = CaptureLive(live);
    if (target == "-") {
        WriteDocument([&](std::ostream& out) { snapshot::WriteSnapshot(captured, out); });
        return std::cout.flush() ? 0 : kExitUnreadable;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (out) {
        snapshot::WriteSnapshot(captured, out);
    }
    if (!out || !out.flush()) {
        std::cerr << "ruroviz-print: " << EscapeForTerminal(target)
                  << ": cannot write: " << std::strerror(errno) << '\n';
        return kExitUnreadable;
    }
    return 0;
}

// --diff: "-" is the live system, captured now; the printer's own process is left out of it.
int PrintDiff(const DiffSides& sides, const PrintOptions& options) {
    std::unique_ptr<SystemServices> live;
    const auto load = [&live](const std::string& side) -> std::optional<snapshot::Snapshot> {
        if (side != kLiveSystem) {
            return snapshot::ReadSnapshotFile(side);
        }
        if (!live && !(live = MakeLiveServices())) {
            return std::nullopt;
        }
        return CaptureLive(*live);
    };
    std::optional<snapshot::Snapshot> older;
    std::optional<snapshot::Snapshot> newer;
    try {
        older = load(sides.older);
        newer = load(sides.newer);
    } catch (const snapshot::SnapshotError& error) {
        std::cerr << "ruroviz-print: " << EscapeForTerminal(error.what()) << '\n';
        return kExitUnreadable;
    }
    if (!older || !newer) {
        std::cerr << "ruroviz-print: no live backend in this build; compare two snapshots\n";
        return kExitUsage;
    }
    DiffOptions diffOptions;
    diffOptions.pathSeparator = kPrintPathSeparator;
    diffOptions.structureOnly = options.changes == DiffChanges::Structure;
    const auto ownProcessOn = [](const std::string& side) -> std::optional<ProcessId> {
        return side == kLiveSystem ? std::optional(OwnProcessId()) : std::nullopt;
    };
    diffOptions.olderLeftOut = ownProcessOn(sides.older);
    diffOptions.newerLeftOut = ownProcessOn(sides.newer);
    const DiffResult result = DiffSnapshots(std::move(*older), std::move(*newer), diffOptions);
    if (options.format == OutputFormat::Json) {
        WriteDocument([&](std::ostream& out) { WriteDiffJson(out, result); });
    } else {
        std::cout << RenderDiffText(result);
    }
    if (!std::cout.flush()) {
        return kExitUnreadable;
    }
    return result.differ ? kExitDiffer : 0;
}

// The tree of one system, whole or the nodes --find asks for.
int PrintSystem(SystemServices& services, const PrintOptions& options) {
    if (options.find) {
        return PrintFound(services, *options.find, options.format);
    }
    return PrintTree(services, options.format);
}

int Run(const PrintOptions& options) {
    if (options.diff) {
        return PrintDiff(*options.diff, options);
    }
    if (options.snapshot) {
        std::unique_ptr<SystemServices> services;
        try {
            services = std::make_unique<snapshot::SnapshotServices>(
                snapshot::ReadSnapshotFile(*options.snapshot));
        } catch (const snapshot::SnapshotError& error) {
            std::cerr << "ruroviz-print: " << EscapeForTerminal(error.what()) << '\n';
            return kExitUnreadable;
        } catch (const std::bad_alloc&) {
            std::cerr << "ruroviz-print: " << EscapeForTerminal(*options.snapshot)
                      << ": cannot read: out of memory\n";
            return kExitUnreadable;
        }
        return PrintSystem(*services, options);
    }
    const std::unique_ptr<SystemServices> live = MakeLiveServices();
    if (!live) {
        std::cerr << "ruroviz-print: no live backend in this build; use --snapshot FILE\n";
        return kExitUsage;
    }
    if (options.capture) {
        return Capture(*live, *options.capture);
    }
    return PrintSystem(*live, options);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = ParsePrintOptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "ruroviz-print: " << EscapeForTerminal(error->message) << "\n\n"
                  << PrintUsage();
        return kExitUsage;
    }
    const auto& options = std::get<PrintOptions>(parsed);
    if (options.help) {
        std::cout << PrintUsage();
        return 0;
    }
    if (options.version) {
        std::cout << PrintVersion();
        return 0;
    }
    try {
        return Run(options);
    } catch (const std::bad_alloc&) {
        std::cerr << "ruroviz-print: out of memory\n";
        return kExitUnreadable;
    }
}
