// ruroviz-exporter: the process tree's figures for Prometheus.

#include <cstddef>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/LiveServices.h"
#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "tools/ruroviz-exporter/Capture.h"
#include "tools/ruroviz-exporter/ExporterOptions.h"
#include "tools/ruroviz-exporter/HttpServer.h"
#include "tools/ruroviz-exporter/Log.h"
#include "tools/ruroviz-exporter/MemoryArenas.h"
#include "tools/ruroviz-exporter/OpenFileLimit.h"
#include "tools/ruroviz-exporter/Scraper.h"
#include "tools/ruroviz-exporter/ServicesSource.h"
#include "tools/ruroviz-exporter/StopSignal.h"
#include "tools/ruroviz-exporter/WebConfigFile.h"

namespace ruroviz::exporter {

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitTrouble = 2;

// The live services keep each process's /proc directory, stat and status open from one
// scrape to the next (three descriptors) where the backend can: at most this many in all,
// enough for 32,768 processes (PID_MAX_DEFAULT, include/linux/threads.h), and never more
// than a quarter of the soft RLIMIT_NOFILE, which the exporter raises to the hard limit first.
// The processes beyond the cap are read afresh at each scrape.
constexpr std::size_t kMaxKeptDescriptors = 3 * 32768;

int Trouble(std::string_view message) {
    std::cerr << "ruroviz-exporter: " << EscapeForTerminal(message) << '\n';
    return kExitTrouble;
}

int Usage(std::string_view message) {
    std::cerr << "ruroviz-exporter: " << EscapeForTerminal(message) << '\n'
              << "Try 'ruroviz-exporter --help' for more information.\n";
    return kExitTrouble;
}

std::unique_ptr<ServicesSource> SourceFor(const ExporterOptions& options, Log& log) {
    if (options.snapshot) {
        return std::make_unique<SnapshotSource>(*options.snapshot, log);
    }
    const OpenFileLimit limit = RaiseOpenFileLimit();
    auto live = MakeLongLivedLiveServices(kMaxKeptDescriptors);
    if (!live) {
        return nullptr;
    }
    log.Info("open files: soft limit " + std::to_string(limit.soft) + " of " +
             std::to_string(limit.hard));
    return std::make_unique<LiveSource>(std::move(live));
}

// Everything that can be wrong with the input is found before the port is opened.
int Serve(const ExporterOptions& options) {
    LimitMemoryArenas();
    Log log(std::cerr);
    ServerSettings settings;
    settings.listenAddress = options.listenAddress;
    settings.telemetryPath = options.telemetryPath;
    settings.shareWindow = options.shareWindow;
    if (options.webConfigFile) {
        settings.web = ReadWebConfigFile(*options.webConfigFile);
        settings.webConfigFile = *options.webConfigFile;
    }
    const std::unique_ptr<ServicesSource> source = SourceFor(options, log);
    if (!source) {
        return Trouble("no live backend in this build; give --snapshot FILE");
    }
    Scraper scraper(options, !options.snapshot);
    ServerContent content;
    content.metrics = [&] { return scraper.Scrape(source->Services()); };
    content.capture = [&] { return CaptureText(source->Services()); };

    BlockStopSignals();
    HttpServer server(std::move(settings), std::move(content), log);
    log.Info("listening on " + options.listenAddress + " (port " + std::to_string(server.Port()) +
             "), serving " +
             (options.snapshot ? "the capture " + *options.snapshot : "the live system"));
    const int signal = WaitForStopSignal();
    log.Info("stopping on signal " + std::to_string(signal));
    return kExitSuccess;
}

int Run(const ExporterOptions& options) {
    try {
        return Serve(options);
    } catch (const WebConfigError& error) {
        return Trouble(error.what());
    } catch (const snapshot::SnapshotError& error) {
        return Trouble(error.what());
    } catch (const ListenError& error) {
        return Trouble(error.what());
    } catch (const std::bad_alloc&) {
        return Trouble("out of memory");
    }
}

}  // namespace

}  // namespace ruroviz::exporter

int main(int argc, char** argv) {
    using namespace ruroviz::exporter;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = ParseExporterOptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return Usage(error->message);
    }
    const auto& options = std::get<ExporterOptions>(parsed);
    if (options.help) {
        std::cout << ExporterUsage();
        return kExitSuccess;
    }
    if (options.version) {
        std::cout << ExporterVersion();
        return kExitSuccess;
    }
    return Run(options);
}
