// A Qt program that loads the process-tree panel from its shared library, shows it and
// prints the roots the panel names. It links Qt alone.

#include <QApplication>
#include <QLibrary>
#include <QStringList>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLibrary library(PANEL_LIBRARY);
    using Create = QWidget* (*)(QWidget*);
    const auto create = reinterpret_cast<Create>(library.resolve("CreateProcessTreePanel"));
    if (create == nullptr) {
        std::fprintf(stderr, "cannot load the panel: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    QWidget window;
    QWidget* panel = create(&window);
    window.resize(400, 300);
    window.show();
    application.processEvents();
    const QStringList roots = panel->property("roots").toStringList();
    for (const QString& root : roots) {
        std::printf("root: %s\n", qPrintable(root));
    }
    return roots.isEmpty() ? 1 : 0;
}
