#pragma once

// Where a scrape's figures come from: the live system's services, kept for the exporter's
// lifetime, or a capture's, read again whenever its file changes (so that a replay or a
// simulation switches captures by renaming a new file into place). A changed capture that
// cannot be read is logged and the one before kept: a scrape never fails for it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sysinfo/SystemServices.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tools/ruroviz-exporter/Log.h"

namespace ruroviz::exporter {

class ServicesSource {
  public:
    virtual ~ServicesSource() = default;
    // The services for this build; called by one build at a time.
    virtual SystemServices& Services() = 0;
};

class LiveSource final : public ServicesSource {
  public:
    explicit LiveSource(std::unique_ptr<SystemServices> live) : live_(std::move(live)) {}
    SystemServices& Services() override { return *live_; }

  private:
    std::unique_ptr<SystemServices> live_;
};

class SnapshotSource final : public ServicesSource {
  public:
    // Reads the capture now: a SnapshotError names the file and the member.
    SnapshotSource(std::string path, Log& log);
    SystemServices& Services() override;

  private:
    struct Stamp {
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> StampNow() const;

    std::string path_;
    Log& log_;
    std::optional<Stamp> stamp_;
    std::unique_ptr<snapshot::SnapshotServices> services_;
};

}  // namespace ruroviz::exporter
