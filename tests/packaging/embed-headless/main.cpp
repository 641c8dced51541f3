// The Zevudar control without a window: builds the tree of a capture file (the snapshot
// services) and of this machine (the live services), and prints each tree's roots and
// how many processes it holds. Usage: headless_tree SNAPSHOT_FILE

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "control/Zevudar.h"
#include "sysinfo/LiveServices.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace {

class Site final : public ruroviz::ContainerSite {
  public:
    ruroviz::FontDescription AmbientFont() const override { return {}; }
    bool UserMode() const override { return true; }
    void PropertyChanged(std::string_view) override {}
};

class Toolkit final : public ruroviz::HostToolkit {
  public:
    ruroviz::MessageResult ShowMessageBox(const ruroviz::MessageBoxRequest& request) override {
        std::printf("message: %s\n", request.text.c_str());
        return ruroviz::MessageResult::Ok;
    }
    void SetMousePointer(int) override {}
    void End() override {}
};

// Prints the roots and the process count of the tree the control builds on `services`.
std::size_t PrintTree(const char* name, ruroviz::SystemServices& services) {
    Site site;
    Toolkit toolkit;
    ruroviz::Zevudar control(site, toolkit, services);
    const auto& tree = control.Tree();
    for (auto root = tree.FirstChildIndex(0); root != 0; root = tree.NextIndex(root)) {
        std::printf("%s root: %s\n", name, std::string(tree.TextOf(root)).c_str());
    }
    std::size_t processes = 0;
    for (auto at = tree.FirstChildIndex(tree.FirstChildIndex(0)); at != 0;
         at = tree.NextIndex(at)) {
        ++processes;
    }
    std::printf("%s processes: %zu\n", name, processes);
    return processes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: headless_tree SNAPSHOT_FILE\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot open the snapshot %s\n", argv[1]);
        return 2;
    }
    std::ostringstream text;
    text << file.rdbuf();
    try {
        ruroviz::snapshot::SnapshotServices replay(
            ruroviz::snapshot::ParseSnapshot(text.str(), argv[1]));
        const std::unique_ptr<ruroviz::SystemServices> live = ruroviz::MakeLiveServices();
        const std::size_t captured = PrintTree("snapshot", replay);
        const std::size_t running = PrintTree("live", *live);
        return captured > 0 && running > 0 ? 0 : 1;
    } catch (const ruroviz::snapshot::SnapshotError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
