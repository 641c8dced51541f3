#include "host/WindowSource.h"

#include <new>
#include <optional>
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

// Standard input can be read once only: its first reading is kept, snapshot or failure, and
// every refresh rebuilds the tree from it.
class StandardInputSource final : public WindowSource {
  public:
    std::string Name() const override { return std::string(kStandardInputTitle); }
    void Read(SourceDone done) override {
        if (!kept_) {
            kept_.emplace();
            try {
                kept_->services = std::make_shared<snapshot::SnapshotServices>(
                    snapshot::ReadSnapshotFile("-", kStreamedSnapshotBytes));
            } catch (const snapshot::SnapshotError& error) {
                kept_->failure = error.what();  // names "(standard input)"
            }
        }
        done(*kept_);
    }

  private:
    std::optional<SourceReading> kept_;
};

}  // namespace

SourceReading ReadStreamedSnapshot(snapshot::ByteSource& source, const std::string& name) {
    try {
        return {std::make_shared<snapshot::SnapshotServices>(snapshot::ReadSnapshot(source, name)),
                {}};
    } catch (const snapshot::SnapshotError& error) {
        return {nullptr, error.what()};               // names `name`
    } catch (const snapshot::ReadFailure& failure) {  // a source that failed before reading
        return {nullptr, name + ": cannot read: " + failure.reason};
    } catch (const std::bad_alloc&) {
        return {nullptr, name + ": out of memory"};
    }
}

std::unique_ptr<WindowSource> MakeFixedSource(SystemServices& services) {
    return std::make_unique<FixedSource>(services);
}

std::unique_ptr<WindowSource> MakeSnapshotFileSource(std::string path) {
    if (path == "-") {
        return std::make_unique<StandardInputSource>();
    }
    return std::make_unique<SnapshotFileSource>(std::move(path));
}

std::shared_ptr<SystemServices> MakeEmptyMachine() {
    return std::make_shared<snapshot::SnapshotServices>(snapshot::ParseSnapshot(
        R"({"format": "ruroviz-snapshot", "version": 1, "processes": [], "drivers": []})",
        "the empty machine"));
}

}  // namespace ruroviz
