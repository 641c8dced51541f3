#include "tools/ruroviz-exporter/Scraper.h"

#include <chrono>

namespace ruroviz::exporter {

namespace {

std::optional<std::regex> Compiled(const std::optional<std::string>& expression) {
    if (!expression) {
        return std::nullopt;
    }
    return std::regex(*expression, std::regex::ECMAScript | std::regex::optimize);
}

ExpositionSettings ExpositionOf(const ExporterOptions& options) {
    ExpositionSettings settings;
    settings.seriesMax = options.seriesMax;
    settings.groups = options.groups;
    settings.drivers = options.drivers;
    settings.modules = options.modules;
    settings.modulesInclude = Compiled(options.modulesInclude);
    settings.processInclude = Compiled(options.processInclude);
    settings.processTop = options.processTop;
    return settings;
}

}  // namespace

Scraper::Scraper(const ExporterOptions& options, bool live)
    : exposition_(ExpositionOf(options)),
      request_{options.modules, options.drivers},
      reader_(live),
      groups_(GroupSettings{options.expectedGroups, options.groupsMax, options.groupsRetention}) {}

std::string Scraper::Scrape(SystemServices& services) {
    return Scrape(services, GroupTable::Clock::now());
}

std::string Scraper::Scrape(SystemServices& services, GroupTable::Clock::time_point now) {
    const auto start = std::chrono::steady_clock::now();
    const HostFacts host = reader_.Read(services, request_);
    std::vector<GroupRow> rows;
    if (exposition_.groups) {
        rows = groups_.Update(host.processes, now);
    }
    ScrapeFigures figures;
    figures.host = &host;
    figures.groups = exposition_.groups ? &rows : nullptr;
    figures.durationSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.version = RUROVIZ_VERSION;
    return WriteExposition(figures, exposition_);
}

}  // namespace ruroviz::exporter
