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
#include <QTimer>
#include <algorithm>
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
#include "host/qt/QtOptions.h"
#include "sysinfo/LiveServices.h"
#include "sysinfo/SafeText.h"

namespace {

constexpr int kUsageExit = 2;

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

// What QApplication is given: the program's name and Qt's own options, nothing of the
// window's (a file named "-style", an ssh command's "-name"). It keeps references to both.
struct QtCommandLine {
    explicit QtCommandLine(char* program, std::vector<std::string> options)
        : texts(std::move(options)) {
        pointers.push_back(program);
        for (std::string& text : texts) {
            pointers.push_back(text.data());
        }
        pointers.push_back(nullptr);
        argc = static_cast<int>(pointers.size()) - 1;
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    int argc = 0;
};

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

// A report text on one line for the terminal: its lines joined by a blank, nothing raw.
std::string OneLine(std::string_view text) {
    std::string line;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find("\r\n"), text.size());
        if (end > 0) {
            if (!line.empty()) {
                line += ' ';
            }
            ruroviz::AppendForTerminal(line, text.substr(0, end));
        }
        text.remove_prefix(std::min(text.size(), end + 2));
    }
    return line;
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

// The capture program for --all as an absolute path without links (the path pkexec and the
// polkit action match): the one installed with this program (its libexec folder, as seen
// from the folder this program runs from), else the one under the prefix it was built for.
// Neither PATH nor any other variable of the caller's chooses what runs as root.
std::string CapturePath() {
    const QFileInfo installed(QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral(RUROVIZ_CAPTURE_FROM_BINDIR)));
    const QFileInfo configured(QStringLiteral(RUROVIZ_CAPTURE_PATH));
    for (const QFileInfo& candidate : {installed, configured}) {
        if (candidate.isExecutable()) {
            return ruroviz::qt::ToText(candidate.canonicalFilePath());
        }
    }
    return RUROVIZ_CAPTURE_PATH;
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
                ruroviz::AllProcessesCommand(CapturePath()), PostToApplication, kAllProcessesTitle);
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
    // The window's own options are read first, with or without a display: a usage error
    // is status 2 either way.
    const ruroviz::qt::SplitArguments split =
        ruroviz::qt::SplitQtArguments(ArgumentsOf(argc, argv));
    ruroviz::WindowOptions options;
    try {
        options = ruroviz::ParseWindowOptions(split.ours);
    } catch (const ruroviz::WindowUsageError& error) {
        // The option is the user's text: no control character reaches the terminal raw.
        std::fprintf(stderr, "ruroviz: %s\nTry 'ruroviz --help'.\n",
                     ruroviz::EscapeForTerminal(error.what()).c_str());
        return kUsageExit;
    }
    if (PrintsAndEnds(options)) {
        return 0;
    }
    const ruroviz::qt::DisplayEnvironment environment{EnvironmentValue("DISPLAY"),
                                                      EnvironmentValue("WAYLAND_DISPLAY"),
                                                      EnvironmentValue("QT_QPA_PLATFORM")};
    if (!ruroviz::qt::CanOpenDisplay(split.qt, environment)) {
        std::fputs(ruroviz::qt::kNoDisplayMessage, stderr);
        return 1;
    }

    static char kProgramName[] = "ruroviz";
    QtCommandLine qtCommandLine(argc > 0 ? argv[0] : kProgramName, split.qt);
    const QtMessageHandler qtHandler = qInstallMessageHandler(DisplayFailureHandler);
    QApplication application(qtCommandLine.argc, qtCommandLine.pointers.data());
    qInstallMessageHandler(qtHandler);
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
        // As every failure: the host's error text, on the terminal as well as in the box.
        std::fprintf(stderr, "ruroviz: %s\n", OneLine(ruroviz::ErrorReportText(error)).c_str());
        ruroviz::ReportFailure(toolkit, error);
        return 1;
    }
}
