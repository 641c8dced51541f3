#pragma once

// The command line of ruroviz-exporter, in the Prometheus exporters' conventions: flags
// named --web.*, --collector.* and --no-collector.*, given as "--flag=value" or
// "--flag value".

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruroviz::exporter {

// Outside 9100-9999, the range of the Prometheus wiki's "Default port allocations", which
// is taken whole; loopback, so that nothing is served to the network unless asked for.
inline constexpr std::string_view kDefaultListenAddress = "127.0.0.1:19100";

struct ExporterOptions {
    std::string listenAddress = std::string(kDefaultListenAddress);
    std::string telemetryPath = "/metrics";
    std::optional<std::string> webConfigFile;
    std::optional<std::string> snapshot;  // serve this capture instead of the live system

    bool groups = true;
    bool drivers = true;
    bool modules = false;
    std::optional<std::string> modulesInclude;  // a regular expression, matched whole
    std::optional<std::string> processInclude;  // a regular expression, matched whole
    std::size_t processTop = 0;

    std::vector<std::string> expectedGroups;
    std::size_t groupsMax = 500;
    std::chrono::seconds groupsRetention{3600};
    std::size_t seriesMax = 6000;
    std::chrono::seconds shareWindow{1};

    bool help = false;
    bool version = false;

    bool ProcessesWanted() const { return processInclude.has_value() || processTop > 0; }
};

// One line, said after "ruroviz-exporter: ".
struct UsageError {
    std::string message;
};

std::variant<ExporterOptions, UsageError> ParseExporterOptions(
    std::span<const std::string_view> args);

// "90s", "15m", "1h", "2h30m" (Prometheus's durations: s, m, h, d); nullopt for anything
// else.
std::optional<std::chrono::seconds> ParseDuration(std::string_view text);

std::string_view ExporterUsage();
std::string_view ExporterVersion();

}  // namespace ruroviz::exporter
