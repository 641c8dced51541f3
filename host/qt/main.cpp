// Ruroviz: the window. Without arguments it shows this machine's live system; FILE (or
// --snapshot FILE) shows a snapshot ("-": standard input), --command PROGRAM ARG... the
// snapshot a program writes, --all every process through pkexec, a URL the snapshot a
// server answers (host/WindowOptions.h). --help and --version
// print without a display; where no display can be opened the program says so and ends
// before Qt would abort. Qt's own options (e.g. -platform) are Qt's.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/qt/Text.h"
#include "host/CommandSource.h"
#include "host/ErrorReport.h"
#include "host/Form1.h"
#include "host/WindowOptions.h"
#include "host/qt/DisplayCheck.h"
#include "host/qt/Form1Window.h"
#include "host/qt/LoginDialog.h"
#include "host/qt/NetworkFetch.h"
#include "host/qt/QtHostToolkit.h"
#include "sysinfo/LiveServices.h"
#include "sysinfo/SafeText.h"

namespace {

constexpr int kUsageExit = 2;

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

// Where the program's own arguments of --command begin (argc where there is none): Qt reads
// only what comes before, so that it takes none of the program's (an ssh command's "-name").
int CommandAt(int argc, char** argv) {
    for (int at = 1; at < argc; ++at) {
        if (std::string_view(argv[at]) == "--") {
            break;
        }
        if (std::string_view(argv[at]) == "--command") {
            return at;
        }
    }
    return argc;
}

// While QApplication is made: a platform plugin that finds no display after all (DISPLAY
// names a server that does not answer) ends the program with Qt's fatal message and an
// abort; it says what the program says without a display instead, and ends with 1.
void DisplayFailureHandler(QtMsgType type, const QMessageLogContext& /*context*/,
                           const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(ruroviz::qt::kNoDisplayMessage, stderr);
        std::_Exit(1);
    }
    std::fprintf(stderr, "%s\n", ruroviz::EscapeForTerminal(ruroviz::qt::ToText(message)).c_str());
}

// --help and --version print and end the program (true); nothing else does.
bool PrintsAndEnds(const ruroviz::WindowOptions& options) {
    if (options.action == ruroviz::WindowAction::Help) {
        std::fputs(ruroviz::WindowHelpText().c_str(), stdout);
        return true;
    }
    if (options.action == ruroviz::WindowAction::Version) {
        std::fputs(ruroviz::WindowVersionText(RUROVIZ_VERSION).c_str(), stdout);
        return true;
    }
    return false;
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The printer for --all as an absolute path (the path pkexec and the polkit action match):
// the one installed beside this program, else the one on PATH.
std::string PrinterPath() {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath("ruroviz-print");
    if (QFileInfo(beside).isExecutable()) {
        return ruroviz::qt::ToText(QFileInfo(beside).absoluteFilePath());
    }
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("ruroviz-print"));
    return onPath.isEmpty() ? std::string("ruroviz-print") : ruroviz::qt::ToText(onPath);
}

// Runs a task on the event loop's thread; a failure of the rebuild it makes is shown.
void PostToApplication(std::function<void()> task) {
    QMetaObject::invokeMethod(
        qApp,
        [task = std::move(task)] {
            try {
                task();
            } catch (const std::exception& error) {
                ruroviz::qt::ShowModalBox(QApplication::activeWindow(), QMessageBox::Critical,
                                          ruroviz::qt::FromText(ruroviz::kErrorTitle),
                                          ruroviz::qt::FromText(ruroviz::ErrorReportText(error)),
                                          QMessageBox::Ok);
            }
        },
        Qt::QueuedConnection);
}

struct Services {
    std::unique_ptr<ruroviz::SystemServices> live;
    std::unique_ptr<ruroviz::qt::NetworkFetcher> fetcher;  // before the source that uses it
    std::unique_ptr<ruroviz::WindowSource> source;
};

// What --all's title says, whatever command it runs.
constexpr const char* kAllProcessesTitle = "Alle Prozesse";

// The box that asks for a server's user and password stands over the window (the active
// one, else the one shown: at the start the window may not be active yet).
std::optional<ruroviz::qt::Login> AskLoginOverWindow(const QString& site, const QString& realm,
                                                     const QString& user) {
    QWidget* owner = QApplication::activeWindow();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (owner == nullptr && window->isVisible()) {
            owner = window;
        }
    }
    return ruroviz::qt::AskLogin(owner, site, realm, user);
}

// Throws NetworkSetupError for a URL or a certificate file the window cannot use.
Services SourceOf(const ruroviz::WindowOptions& options) {
    using Kind = ruroviz::WindowSourceKind;
    Services services;
    switch (options.source) {
        case Kind::Live:
            services.live = ruroviz::MakeLiveServices();
            break;
        case Kind::Snapshot:
            services.source = ruroviz::MakeSnapshotFileSource(options.path);
            break;
        case Kind::Command:
            services.source = ruroviz::MakeCommandSource(options.command, PostToApplication);
            break;
        case Kind::AllProcesses:
            services.source = ruroviz::MakeCommandSource(
                ruroviz::AllProcessesCommand(PrinterPath()), PostToApplication, kAllProcessesTitle);
            break;
        case Kind::Url: {
            const QUrl url = ruroviz::qt::WindowUrl(options.url);
            services.fetcher = std::make_unique<ruroviz::qt::NetworkFetcher>(
                options.caCertificates.empty()
                    ? QList<QSslCertificate>()
                    : ruroviz::qt::ReadCaCertificates(options.caCertificates),
                AskLoginOverWindow);
            services.source =
                ruroviz::qt::MakeNetworkSource(url, *services.fetcher, PostToApplication);
            break;
        }
    }
    return services;
}

}  // namespace

int main(int argc, char** argv) {
    ruroviz::WindowOptions options;
    try {
        options = ruroviz::ParseWindowOptions(ArgumentsOf(argc, argv));
    } catch (const ruroviz::WindowUsageError&) {
        // Qt's options are not known here: the command line is read again once Qt has
        // taken them.
    }
    if (PrintsAndEnds(options)) {
        return 0;
    }
    const int commandAt = CommandAt(argc, argv);
    const ruroviz::qt::DisplayEnvironment environment{EnvironmentValue("DISPLAY"),
                                                      EnvironmentValue("WAYLAND_DISPLAY"),
                                                      EnvironmentValue("QT_QPA_PLATFORM")};
    if (!ruroviz::qt::CanOpenDisplay(ArgumentsOf(commandAt, argv), environment)) {
        std::fputs(ruroviz::qt::kNoDisplayMessage, stderr);
        return 1;
    }

    int qtArgc = commandAt;  // QApplication keeps a reference to it
    const QtMessageHandler qtHandler = qInstallMessageHandler(DisplayFailureHandler);
    QApplication application(qtArgc, argv);
    qInstallMessageHandler(qtHandler);
    try {
        auto arguments = ArgumentsOf(qtArgc, argv);
        arguments.insert(arguments.end(), argv + commandAt, argv + argc);
        options = ruroviz::ParseWindowOptions(arguments);
    } catch (const ruroviz::WindowUsageError& error) {
        // The option is the user's text: no control character reaches the terminal raw.
        std::fprintf(stderr, "ruroviz: %s\nTry 'ruroviz --help'.\n",
                     ruroviz::EscapeForTerminal(error.what()).c_str());
        return kUsageExit;
    }
    if (PrintsAndEnds(options)) {
        return 0;
    }
    QApplication::setWindowIcon(ruroviz::qt::WindowIcon());
    ruroviz::qt::QtHostToolkit toolkit;
    try {
        Services services = SourceOf(options);
        auto form = services.live
                        ? std::make_unique<ruroviz::Form1>(toolkit, *services.live)
                        : std::make_unique<ruroviz::Form1>(toolkit, std::move(services.source));
        ruroviz::qt::Form1Window window(*form);
        toolkit.SetWindow(&window);
        window.show();
        // Read once the window shows: a program's run keeps it usable, and a failure's
        // box has the window to stand over.
        QTimer::singleShot(0, &window, [&window, &form] {
            try {
                form->Load();
            } catch (const std::exception& error) {
                window.ReportError(error);
            }
        });
        return application.exec();
    } catch (const ruroviz::qt::NetworkSetupError& error) {
        // A usage error as the others: the URL or the file is the user's text.
        std::fprintf(stderr, "ruroviz: %s\n", ruroviz::EscapeForTerminal(error.what()).c_str());
        return kUsageExit;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ruroviz: %s\n", ruroviz::EscapeForTerminal(error.what()).c_str());
        QMessageBox::critical(nullptr, QStringLiteral("Ruroviz"),
                              ruroviz::qt::FromText(error.what()));
        return 1;
    }
}
