// The window on the demo snapshot, for the end-to-end run in a real X server: it opens
// Form1 over the demo machine with "Prozesse", one process and its "Eigenschaften" open
// and that category selected, then prints "ready <window id>" and runs until it is closed.

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "control/qt/TreeModel.h"
#include "host/Form1.h"
#include "host/qt/Form1Window.h"
#include "host/qt/QtHostToolkit.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: demo_window <snapshot.json>\n");
        return 2;
    }
    ruroviz::snapshot::SnapshotServices services(ruroviz::snapshot::ReadSnapshotFile(argv[1]));
    ruroviz::qt::QtHostToolkit toolkit;
    ruroviz::Form1 form(toolkit, services);
    ruroviz::qt::Form1Window window(form);
    toolkit.SetWindow(&window);

    auto& nodes = form.Zevudar1.Nodes();
    const auto category = nodes.Find("C2A");
    if (category) {
        category->EnsureVisible();
        auto& view = window.Zevudar1().TreeWidget();
        view.setCurrentIndex(view.Model().IndexOfNode(category->Index()));
    }
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
    });
    return application.exec();
}
