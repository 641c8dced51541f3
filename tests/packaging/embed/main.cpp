// A Qt window with the Zevudar control in it, on this machine's live system: the least a
// program needs to embed the control (a container site, the toolkit services, the system
// services). Prints the texts of the roots and how many processes the tree holds.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>
#include <string>

#include "control/Zevudar.h"
#include "control/qt/ZevudarWidget.h"
#include "sysinfo/LiveServices.h"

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
    void End() override { QApplication::quit(); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Site site;
    Toolkit toolkit;
    const std::unique_ptr<ruroviz::SystemServices> services = ruroviz::MakeLiveServices();
    ruroviz::Zevudar control(site, toolkit, *services);
    ruroviz::qt::ZevudarWidget widget(control);
    widget.resize(400, 300);
    widget.show();
    application.processEvents();

    const auto& tree = control.Tree();
    std::size_t processes = 0;
    for (auto root = tree.FirstChildIndex(0); root != 0; root = tree.NextIndex(root)) {
        std::printf("root: %s\n", std::string(tree.TextOf(root)).c_str());
    }
    for (auto at = tree.FirstChildIndex(tree.FirstChildIndex(0)); at != 0;
         at = tree.NextIndex(at)) {
        ++processes;
    }
    std::printf("processes: %zu\n", processes);
    return processes > 0 ? 0 : 1;
}
