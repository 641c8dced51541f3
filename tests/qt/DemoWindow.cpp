// The window on the demo snapshot, for the end-to-end runs in a real X server.
//
//   demo_window <snapshot.json>                the picture: "Prozesse", one process and its
//                                              "Eigenschaften" open and that category
//                                              selected; prints "ready <window id>"
//   demo_window <snapshot.json> --as-started   the window as the program opens it; prints
//                                              "created <window id>" while it is not yet
//                                              mapped, waits for a line on its input, then
//                                              shows it and prints "ready <window id>"
//
// Every rebuild after the first takes a further 300 ms, so that input sent right behind
// "&Aktualisieren" arrives while the window is busy. Either runs until the window is closed.

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "control/qt/TreeModel.h"
#include "host/Form1.h"
#include "host/qt/Form1Window.h"
#include "host/qt/QtHostToolkit.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace {

class SlowRebuilds final : public ruroviz::snapshot::SnapshotServices {
  public:
    using SnapshotServices::SnapshotServices;
    bool EnumProcesses(std::vector<ruroviz::ProcessId>& processIds) override {
        if (builds_++ > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return SnapshotServices::EnumProcesses(processIds);
    }

  private:
    int builds_ = 0;
};

void Say(const char* what, const QWidget& window) {
    std::printf("%s %llu\n", what, static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: demo_window <snapshot.json> [--as-started]\n");
        return 2;
    }
    const bool asStarted = argc > 2 && std::string(argv[2]) == "--as-started";
    SlowRebuilds services(ruroviz::snapshot::ReadSnapshotFile(argv[1]));
    ruroviz::qt::QtHostToolkit toolkit;
    ruroviz::Form1 form(toolkit, services);
    ruroviz::qt::Form1Window window(form);
    toolkit.SetWindow(&window);

    if (asStarted) {
        Say("created", window);
        std::string go;
        std::getline(std::cin, go);
    } else if (const auto category = form.Zevudar1.Nodes().Find("C2A")) {
        category->EnsureVisible();
        auto& view = window.Zevudar1().TreeWidget();
        view.setCurrentIndex(view.Model().IndexOfNode(category->Index()));
    }
    window.show();
    QTimer::singleShot(0, &window, [&window] { Say("ready", window); });
    return application.exec();
}
