#pragma once

// One scrape: the facts the collectors need read from the services, grouped, and written
// as the exposition. The groups' state lives here, from one scrape to the next.

#include <string>

#include "sysinfo/SystemServices.h"
#include "tools/ruroviz-exporter/ExporterOptions.h"
#include "tools/ruroviz-exporter/Exposition.h"
#include "tools/ruroviz-exporter/Groups.h"
#include "tools/ruroviz-exporter/HostFacts.h"

namespace ruroviz::exporter {

class Scraper {
  public:
    // `live`: the services are a live system's, whose process names are kept (HostReader).
    Scraper(const ExporterOptions& options, bool live);

    std::string Scrape(SystemServices& services);
    std::string Scrape(SystemServices& services, GroupTable::Clock::time_point now);

  private:
    ExpositionSettings exposition_;
    ReadRequest request_;
    HostReader reader_;
    GroupTable groups_;
};

}  // namespace ruroviz::exporter
