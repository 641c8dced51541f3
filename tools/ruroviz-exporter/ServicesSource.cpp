#include "tools/ruroviz-exporter/ServicesSource.h"

#include <system_error>

#include "sysinfo/snapshot/SnapshotReader.h"

namespace ruroviz::exporter {

SnapshotSource::SnapshotSource(std::string path, Log& log)
    : path_(std::move(path)),
      log_(log),
      stamp_(StampNow()),
      services_(std::make_unique<snapshot::SnapshotServices>(snapshot::ReadSnapshotFile(path_))) {}

std::optional<SnapshotSource::Stamp> SnapshotSource::StampNow() const {
    std::error_code error;
    Stamp stamp;
    stamp.written = std::filesystem::last_write_time(path_, error);
    if (error) {
        return std::nullopt;
    }
    stamp.size = std::filesystem::file_size(path_, error);
    if (error) {
        return std::nullopt;
    }
    return stamp;
}

SystemServices& SnapshotSource::Services() {
    const auto now = StampNow();
    if (now && now != stamp_) {
        stamp_ = now;
        try {
            services_ =
                std::make_unique<snapshot::SnapshotServices>(snapshot::ReadSnapshotFile(path_));
            log_.Info("read the capture again: " + path_);
        } catch (const snapshot::SnapshotError& error) {
            log_.Error(std::string(error.what()) + " (serving the capture read before)");
        } catch (const std::bad_alloc&) {
            log_.Error(path_ + ": cannot read: out of memory (serving the capture read before)");
        }
    }
    return *services_;
}

}  // namespace ruroviz::exporter
