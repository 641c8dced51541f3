#include "host/WindowSource.h"

#include <utility>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace ruroviz {

namespace {

class FixedSource final : public WindowSource {
  public:
    explicit FixedSource(SystemServices& services) : services_(services) {}
    std::string Name() const override { return {}; }
    void Read(SourceDone done) override {
        // Not owned: the caller keeps the services alive.
        done({std::shared_ptr<SystemServices>(std::shared_ptr<void>(), &services_), {}});
    }

  private:
    SystemServices& services_;
};

class SnapshotFileSource final : public WindowSource {
  public:
    explicit SnapshotFileSource(std::string path) : path_(std::move(path)) {}
    std::string Name() const override {
        const auto cut = path_.find_last_of("/\\");
        return cut == std::string::npos ? path_ : path_.substr(cut + 1);
    }
    void Read(SourceDone done) override {
        SourceReading reading;
        try {
            reading.services =
                std::make_shared<snapshot::SnapshotServices>(snapshot::ReadSnapshotFile(path_));
        } catch (const snapshot::SnapshotError& error) {
            reading.failure = error.what();  // names the file
        }
        done(std::move(reading));
    }

  private:
    std::string path_;
};

}  // namespace

std::unique_ptr<WindowSource> MakeFixedSource(SystemServices& services) {
    return std::make_unique<FixedSource>(services);
}

std::unique_ptr<WindowSource> MakeSnapshotFileSource(std::string path) {
    return std::make_unique<SnapshotFileSource>(std::move(path));
}

std::shared_ptr<SystemServices> MakeEmptyMachine() {
    return std::make_shared<snapshot::SnapshotServices>(snapshot::ParseSnapshot(
        R"({"format": "ruroviz-snapshot", "version": 1, "processes": [], "drivers": []})",
        "the empty machine"));
}

}  // namespace ruroviz
