// ruroviz-print: the process tree as text or JSON, from a snapshot or the live system.

#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sysinfo/LiveServices.h"
#include "sysinfo/PsApi.h"
#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tools/ruroviz-print/CheckedOutput.h"
#include "tools/ruroviz-print/ExitStatus.h"
#include "tools/ruroviz-print/LiveCapture.h"
#include "tools/ruroviz-print/OneProcessServices.h"
#include "tools/ruroviz-print/OwnProcess.h"
#include "tools/ruroviz-print/PrintOptions.h"
#include "tools/ruroviz-print/ProcessBranches.h"
#include "tools/ruroviz-print/ReplacementFile.h"
#include "tools/ruroviz-print/SnapshotDiff.h"
#include "tools/ruroviz-print/StandardOutput.h"
#include "tools/ruroviz-print/TreeFind.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace {

using namespace ruroviz;

constexpr std::string_view kProgram = "ruroviz-print: ";

// A document (the tree JSON, a diff, a snapshot) is the same bytes on every platform.
// `write` puts it on the stream it is given, as it is produced.
template <typename Write>
void WriteDocument(Write write) {
    UseBinaryStandardOutput();
    write(std::cout);
}

// Trouble: one line on standard error, its texts shown as a terminal may show them.
int Trouble(std::string_view message) {
    std::cerr << kProgram << EscapeForTerminal(message) << '\n';
    return kExitTrouble;
}

// Without a document to hold them, the build's message boxes go to standard error.
void ShowMessagesOnStandardError(const RecordedMessages& messages) {
    for (const auto& message : messages.Messages()) {
        std::cerr << EscapeForTerminal(message.title) << ": " << EscapeForTerminal(message.text)
                  << '\n';
    }
}

// Processes the system would not let this user open are missing from what is printed or
// captured: once the run has succeeded, standard error says how many, so that "not found"
// is never taken for "not running". The exit status stays as it is.
struct LeftOut {
    std::size_t processes = 0;
    std::string_view missing = "not shown";  // or "not captured"
};

void NoteLeftOut(const LeftOut& leftOut) {
    if (leftOut.processes == 0) {
        return;
    }
    std::cerr << kProgram << leftOut.processes
              << (leftOut.processes == 1 ? " process " : " processes ") << leftOut.missing
              << ": no access";
    if (const std::string_view who = WhoSeesEveryProcess(); !who.empty()) {
        std::cerr << " (" << who << " shows them)";
    }
    std::cerr << '\n';
}

struct BuiltTree {
    TreeView tree;
    RecordedMessages messages;
};

std::unique_ptr<BuiltTree> BuildTree(SystemServices& services, LeftOut& leftOut) {
    auto built = std::make_unique<BuiltTree>();
    built->tree.SetPathSeparator(std::string(kPrintPathSeparator));
    ProcessTreeBuilder builder(built->tree, services, built->messages);
    builder.EnumProcess();
    leftOut.processes += builder.ProcessesWithoutAccess();
    return built;
}

// --find: the full paths of the matching nodes, or the ruroviz-find document.
int PrintFound(const BuiltTree& built, const PrintOptions& options,
               const std::vector<std::uint32_t>* branches) {
    const std::vector<std::uint32_t> found =
        FindNodes(built.tree, FindQuery{*options.find, options.ignoreCase}, branches);
    if (options.format == OutputFormat::Json) {
        WriteDocument([&](std::ostream& out) {
            WriteFoundJson(out, built.tree, built.messages.Messages(), found);
        });
    } else {
        ShowMessagesOnStandardError(built.messages);
        std::cout << RenderFoundText(built.tree, found);
    }
    return found.empty() ? kExitNothingFound : kExitSuccess;
}

// The whole tree, or with --pid the process's branches under "Prozesse".
int PrintTree(const BuiltTree& built, OutputFormat format,
              const std::vector<std::uint32_t>* branches) {
    if (format == OutputFormat::Json) {
        std::vector<std::uint32_t> only;
        if (branches) {
            only = NodesOfBranches(built.tree, *branches);
            only.insert(only.begin(), ProcessRootOf(built.tree));
        }
        WriteDocument([&](std::ostream& out) {
            WriteTreeJson(out, built.tree, built.messages.Messages(), branches ? &only : nullptr);
        });
    } else {
        ShowMessagesOnStandardError(built.messages);
        std::cout << (branches ? RenderBranchesText(built.tree, *branches)
                               : RenderTreeText(built.tree));
    }
    return kExitSuccess;
}

std::string PidText(ProcessId id) {
    return std::to_string(id) + " (ProcessID: &H" + HexText(id) + ")";
}

// The tree of one system, whole or the nodes --find and --pid ask for.
int PrintSystem(SystemServices& services, const PrintOptions& options, LeftOut& leftOut) {
    const auto built = BuildTree(services, leftOut);
    std::optional<std::vector<std::uint32_t>> branches;
    if (options.pid) {
        branches = ProcessNodesWithId(built->tree, *options.pid);
        if (branches->empty()) {
            return Trouble("--pid " + PidText(*options.pid) + ": no such process in the tree");
        }
    }
    const auto* scope = branches ? &*branches : nullptr;
    return options.find ? PrintFound(*built, options, scope)
                        : PrintTree(*built, options.format, scope);
}

// "-": standard output; a file: written whole, or the old one left as it was.
int Capture(SystemServices& live, const std::string& target, LeftOut& leftOut) {
    leftOut.missing = "not captured";
    if (target == kStandardStream) {
        leftOut.processes += WriteLiveCapture(live);
        return kExitSuccess;
    }
    const snapshot::Snapshot captured = CaptureLive(live, leftOut.processes);
    try {
        WriteFileWhole(target, [&](std::ostream& out) { snapshot::WriteSnapshot(captured, out); });
    } catch (const WriteFailure& failure) {
        return Trouble(target + ": " + failure.what());
    }
    return kExitSuccess;
}

const char kNoLiveBackend[] = "no live backend in this build; give snapshot files";

// --diff: the newer side left out is the live system, captured now; the printer's own process
// is left out of that side.
int PrintDiff(const DiffSides& sides, const PrintOptions& options, LeftOut& leftOut) {
    snapshot::Snapshot older = snapshot::ReadSnapshotFile(sides.older);
    std::optional<snapshot::Snapshot> newer;
    if (sides.newer) {
        newer = snapshot::ReadSnapshotFile(*sides.newer);
    } else if (const auto live = MakeLiveServices()) {
        newer = CaptureLive(*live, leftOut.processes);
    } else {
        return Trouble(kNoLiveBackend);
    }
    DiffOptions diffOptions;
    diffOptions.pathSeparator = kPrintPathSeparator;
    diffOptions.structureOnly = options.changes == DiffChanges::Structure;
    diffOptions.onlyProcess = options.pid;
    if (!sides.newer) {
        diffOptions.newerLeftOut = OwnProcessId();
    }
    const DiffResult result = DiffSnapshots(std::move(older), std::move(*newer), diffOptions);
    if (options.format == OutputFormat::Json) {
        WriteDocument([&](std::ostream& out) { WriteDiffJson(out, result); });
    } else {
        std::cout << RenderDiffText(result);
    }
    return result.differ ? kExitDiffer : kExitSuccess;
}

int Run(const PrintOptions& options, LeftOut& leftOut) {
    if (options.diff) {
        return PrintDiff(*options.diff, options, leftOut);
    }
    if (options.snapshot) {
        snapshot::SnapshotServices services(snapshot::ReadSnapshotFile(*options.snapshot));
        return PrintSystem(services, options, leftOut);
    }
    const std::unique_ptr<SystemServices> live = MakeLiveServices();
    if (!live) {
        return Trouble(kNoLiveBackend);
    }
    if (options.capture) {
        return Capture(*live, *options.capture, leftOut);
    }
    if (options.pid) {  // a question about one process reads that process alone
        OneProcessServices one(*live, *options.pid);
        return PrintSystem(one, options, leftOut);
    }
    return PrintSystem(*live, options, leftOut);
}

// Unreadable or invalid input and a lack of memory end the run with one message each.
int RunReportingTrouble(const PrintOptions& options, LeftOut& leftOut) {
    try {
        return Run(options, leftOut);
    } catch (const snapshot::SnapshotError& error) {
        return Trouble(error.what());
    } catch (const std::bad_alloc&) {
        const std::string input = options.snapshot ? *options.snapshot : std::string();
        return Trouble(input.empty() ? "out of memory" : input + ": cannot read: out of memory");
    }
}

// Everything written reached standard output: a full disk or a closed file is trouble,
// said with the reason, as a write error of any other file would be.
int FinishStandardOutput(CheckedOutput& output, int status) {
    if (const auto reason = output.Finish()) {
        return Trouble("standard output: cannot write: " + *reason);
    }
    return status;
}

int Usage(const std::string& message) {
    std::cerr << kProgram << EscapeForTerminal(message) << '\n'
              << "Try 'ruroviz-print --help' for more information.\n";
    return kExitTrouble;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = ParsePrintOptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return Usage(error->message);
    }
    const auto& options = std::get<PrintOptions>(parsed);
    CheckedOutput output;
    int status = kExitSuccess;
    LeftOut leftOut;
    if (options.help) {
        std::cout << PrintUsage();
    } else if (options.version) {
        std::cout << PrintVersion();
    } else {
        status = RunReportingTrouble(options, leftOut);
    }
    status = FinishStandardOutput(output, status);
    if (status != kExitTrouble) {
        NoteLeftOut(leftOut);
    }
    return status;
}
