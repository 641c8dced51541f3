// Ruroviz: the window on this machine's live system. It reads nothing from its command
// line or environment but "--version", which every installed program answers without
// opening a window; Qt's own options (e.g. -platform) are Qt's.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <exception>

#include "control/qt/Text.h"
#include "host/Form1.h"
#include "host/qt/Form1Window.h"
#include "host/qt/QtHostToolkit.h"
#include "sysinfo/LiveServices.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ruroviz %s\n", RUROVIZ_VERSION);
        return 0;
    }
    QApplication application(argc, argv);
    ruroviz::qt::QtHostToolkit toolkit;
    try {
        auto services = ruroviz::MakeLiveServices();
        ruroviz::Form1 form(toolkit, *services);
        ruroviz::qt::Form1Window window(form);
        toolkit.SetWindow(&window);
        window.show();
        return application.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ruroviz: %s\n", error.what());
        QMessageBox::critical(nullptr, QStringLiteral("Ruroviz"),
                              ruroviz::qt::FromText(error.what()));
        return 1;
    }
}
