// ruroviz-print: the process tree as text or JSON, from a snapshot or the live system.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "sysinfo/LiveServices.h"
#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tools/ruroviz-print/PrintOptions.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"

namespace {

using namespace ruroviz;

constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

int PrintTree(SystemServices& services, OutputFormat format) {
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    if (format == OutputFormat::Json) {
        std::cout << RenderTreeJson(tree, messages.Messages());
    } else {
        for (const auto& message : messages.Messages()) {
            std::cerr << EscapeForTerminal(message.title) << ": " << EscapeForTerminal(message.text)
                      << '\n';
        }
        std::cout << RenderTreeText(tree);
    }
    return std::cout.flush() ? 0 : kExitUnreadable;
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

// Builds the live tree through the recorder and writes what the build asked for.
int Capture(SystemServices& live, const std::string& target) {
    snapshot::SnapshotRecorder recorder(live);
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, recorder, messages).EnumProcess();
    const std::string text = snapshot::WriteSnapshot(recorder.TakeSnapshot(CapturedAtNow()));
    if (target == "-") {
        std::cout << text;
        return std::cout.flush() ? 0 : kExitUnreadable;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) ||
        !out.flush()) {
        std::cerr << "ruroviz-print: " << EscapeForTerminal(target)
                  << ": cannot write: " << std::strerror(errno) << '\n';
        return kExitUnreadable;
    }
    return 0;
}

int Run(const PrintOptions& options) {
    if (options.snapshot) {
        std::unique_ptr<SystemServices> services;
        try {
            services = std::make_unique<snapshot::SnapshotServices>(
                snapshot::ReadSnapshotFile(*options.snapshot));
        } catch (const snapshot::SnapshotError& error) {
            std::cerr << "ruroviz-print: " << EscapeForTerminal(error.what()) << '\n';
            return kExitUnreadable;
        }
        return PrintTree(*services, options.format);
    }
    const std::unique_ptr<SystemServices> live = MakeLiveServices();
    if (!live) {
        std::cerr << "ruroviz-print: no live backend in this build; use --snapshot FILE\n";
        return kExitUsage;
    }
    if (options.capture) {
        return Capture(*live, *options.capture);
    }
    return PrintTree(*live, options.format);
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
    return Run(options);
}
