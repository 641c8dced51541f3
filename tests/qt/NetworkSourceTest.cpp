// The window over a server's snapshot through Qt Network, against a real web server
// (capture_server.py: Python's http.server on 127.0.0.1 and a free port, with TLS from a
// certificate openssl makes here): the title, a refresh that fetches again, gzip, the
// server's 401 answered with a user and password once, a failure naming the URL and the
// reason with the tree at its two roots, an endless body stopped at the limit, and TLS
// checked against the system's certificates or --cacert's.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Form1.h"
#include "host/qt/LoginDialog.h"
#include "host/qt/NetworkFetch.h"
#include "tests/qt/EventLoop.h"
#include "tests/support/Recorders.h"

namespace ruroviz::qt {
namespace {

using test::RecordingToolkit;

const QString kDemo = QStringLiteral(RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json");
const QString kServer = QStringLiteral(RUROVIZ_SOURCE_DIR "/tests/qt/capture_server.py");

using test::PostToQt;
using test::TurnUntil;

// A server's answer may take a while on a loaded machine.
constexpr int kServerSeconds = 60;

// capture_server.py, started for one test; it ends by itself after two minutes at most.
class CaptureServer {
  public:
    explicit CaptureServer(const QStringList& extra = {}) {
        process_.start(QStringLiteral("python3"),
                       QStringList{kServer, "--snapshot", kDemo, "--lifetime", "120"} + extra);
        EXPECT_TRUE(TurnUntil(
            [this] {
                Take();
                return port_ != 0 || process_.state() == QProcess::NotRunning;
            },
            20));
        EXPECT_NE(port_, 0) << process_.readAllStandardError().toStdString();
    }
    ~CaptureServer() {
        process_.kill();
        process_.waitForFinished();
    }
    QString Url(const QString& scheme, const QString& path) const {
        return scheme + "://127.0.0.1:" + QString::number(port_) + path;
    }
    // The lines the server printed for the requests it answered.
    QStringList Served() {
        Take();
        return served_;
    }

  private:
    void Take() {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line.startsWith("port ")) {
                port_ = line.mid(5).toInt();
            } else {
                served_ << line;
            }
        }
    }
    QProcess process_;
    int port_ = 0;
    QStringList served_;
};

// The window's logic over a URL, its boxes recorded.
struct UrlWindow {
    UrlWindow(const QString& url, QList<QSslCertificate> ca = {}, LoginPrompt prompt = nullptr)
        : fetcher(
              std::move(ca),
              prompt ? prompt
                     : [](const QString&, const QString&, const QString&) -> std::optional<Login> {
                  ADD_FAILURE() << "asked for a login";
                  return std::nullopt;
              }),
          form(toolkit, MakeNetworkSource(WindowUrl(url.toStdString()), fetcher, PostToQt)) {}
    // Reads (Load, then each refresh) and waits for the answer.
    bool Read() {
        if (loaded) {
            form.btnCommand_Click(0);
        } else {
            form.Load();
            loaded = true;
        }
        return TurnUntil([this] { return !form.Reading(); }, kServerSeconds);
    }
    std::uint32_t Roots() const { return form.Zevudar1.Tree().ChildCount(0); }
    std::uint32_t Processes() const {
        const auto& tree = form.Zevudar1.Tree();
        return tree.ChildCount(tree.FirstChildIndex(0));
    }
    RecordingToolkit toolkit;
    NetworkFetcher fetcher;
    Form1 form;
    bool loaded = false;
};

TEST(NetworkSource, TitledAfterTheHostAndARefreshFetchesAgainAskingForGzip) {
    CaptureServer server;
    UrlWindow window(server.Url("http", "/capture"));
    EXPECT_EQ(window.form.Title(), "Ruroviz - 127.0.0.1");
    ASSERT_TRUE(window.Read());
    EXPECT_TRUE(window.toolkit.boxes.empty());
    const auto processes = window.Processes();
    EXPECT_GT(processes, 5u);
    ASSERT_TRUE(window.Read());
    EXPECT_EQ(window.Processes(), processes);
    EXPECT_EQ(server.Served(), (QStringList{"GET /capture gzip", "GET /capture gzip"}));
    EXPECT_EQ(window.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault,
                                                         kPointerHourglass, kPointerDefault}));
}

TEST(NetworkSource, ABodyManyTimesTheChannelsSizeArrivesWhole) {
    // About 5 MB, gzip undone, through a channel of 1 MiB: every copy the server added is
    // in the tree.
    CaptureServer server;
    UrlWindow demo(server.Url("http", "/capture"));
    ASSERT_TRUE(demo.Read());
    UrlWindow window(server.Url("http", "/large"));
    ASSERT_TRUE(window.Read());
    EXPECT_TRUE(window.toolkit.boxes.empty());
    EXPECT_EQ(window.Processes(), demo.Processes() + 8000u);
}

TEST(NetworkSource, AFailureNamesTheUrlAndTheReasonAndTheTreeKeepsItsTwoRoots) {
    CaptureServer server;
    QTcpServer closed;  // a port that was free a moment ago and listens no more
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = "http://127.0.0.1:" + QString::number(closed.serverPort()) + "/capture";
    closed.close();
    struct Case {
        QString url;
        std::string message;  // ending in ": ": the start of the message
    };
    const Case cases[] = {
        {server.Url("http", "/missing"),
         server.Url("http", "/missing").toStdString() + ": the server answered 404 Not Found"},
        {server.Url("http", "/garbage"),
         server.Url("http", "/garbage").toStdString() + ": invalid JSON at line 1, column 1: "},
        {server.Url("http", "/endless"), server.Url("http", "/endless").toStdString() +
                                             ": cannot read: larger than " +
                                             std::to_string(kStreamedSnapshotBytes) + " bytes"},
        {refused, refused.toStdString() + ": Connection refused"},
        // The same in gzip, a few kB on the wire for each MB: stopped at the text's limit.
        {server.Url("http", "/endless-gzip"),
         server.Url("http", "/endless-gzip").toStdString() + ": cannot read: larger than " +
             std::to_string(kStreamedSnapshotBytes) + " bytes"},
    };
    for (const auto& c : cases) {
        UrlWindow window(c.url);
        ASSERT_TRUE(window.Read()) << c.message;
        EXPECT_EQ(window.Roots(), 2u);
        EXPECT_EQ(window.Processes(), 0u);
        ASSERT_EQ(window.toolkit.boxes.size(), 1u) << c.message;
        const std::string& text = window.toolkit.boxes[0].text;
        if (c.message.ends_with(": ")) {
            EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
        } else {
            EXPECT_EQ(text, c.message);
        }
    }
    // The endless body's transfer was stopped, not read on.
    EXPECT_TRUE(TurnUntil([&] { return server.Served().contains("GET /endless stopped"); }, 20));
}

TEST(NetworkSource, A401AsksForTheUserAndPasswordUntilTheyHoldAndKeepsThemForRefreshes) {
    CaptureServer server({"--user", "admin", "--password", "geheim"});
    std::vector<Login> answers{{"admin", "falsch"}, {"admin", "geheim"}};
    std::vector<QString> asked;
    UrlWindow window(server.Url("http", "/auth/capture"), {},
                     [&](const QString& site, const QString& realm, const QString&) {
                         asked.push_back(site + " " + realm);
                         std::optional<Login> answer;
                         if (!answers.empty()) {
                             answer = answers.front();
                             answers.erase(answers.begin());
                         }
                         return answer;
                     });
    ASSERT_TRUE(window.Read());
    EXPECT_TRUE(window.toolkit.boxes.empty());
    EXPECT_GT(window.Processes(), 5u);
    const QString site = "127.0.0.1:" + server.Url("http", "").section(':', 2);
    EXPECT_EQ(asked, (std::vector<QString>{site + " ruroviz", site + " ruroviz"}));
    // A refresh needs no asking: the accepted answer is kept (in memory).
    ASSERT_TRUE(window.Read());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_GT(window.Processes(), 5u);
    EXPECT_EQ(window.form.Title().find("geheim"), std::string::npos);
}

TEST(NetworkSource, A401WithoutAnAnswerIsTheServersRefusal) {
    CaptureServer server;
    UrlWindow window(server.Url("http", "/auth/capture"), {},
                     [](const QString&, const QString&, const QString&) { return std::nullopt; });
    ASSERT_TRUE(window.Read());
    ASSERT_EQ(window.toolkit.boxes.size(), 1u);
    EXPECT_EQ(window.toolkit.boxes[0].text, server.Url("http", "/auth/capture").toStdString() +
                                                ": the server answered 401 Unauthorized");
    EXPECT_EQ(window.Roots(), 2u);
}

TEST(NetworkSource, APasswordGoesOverHttpsOrToThisMachineOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:1/capture", false},  {"http://[::1]:1/capture", false},
        {"http://localhost:1/capture", false},  {"http://127.0.0.2/capture", false},
        {"https://db.example/capture", false},  {"http://db.example/capture", true},
        {"http://10.0.0.7:9000/capture", true}, {"HTTP://[2001:db8::1]/capture", true},
    };
    for (const auto& [url, readably] : cases) {
        EXPECT_EQ(SendsLoginReadably(QUrl(url)), readably) << url;
    }
}

TEST(NetworkSource, TheLoginBoxHidesThePasswordAndGivesWhatWasTyped) {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Anmeldung"));
        EXPECT_EQ(dialog->Password().echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog->User().text(), QStringLiteral("admin"));  // proposed
        QTest::keyClicks(&dialog->Password(), QStringLiteral("geheim"));
        dialog->accept();
    });
    const auto login = AskLogin(nullptr, "host:1", "ruroviz", "admin");
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ(login->user, QStringLiteral("admin"));
    EXPECT_EQ(login->password, QStringLiteral("geheim"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(AskLogin(nullptr, "host:1", "", "").has_value());
}

// A certificate for 127.0.0.1, made by openssl for the test.
struct TestCertificate {
    TestCertificate() {
        cert = folder.filePath("cert.pem");
        key = folder.filePath("key.pem");
        const int made = QProcess::execute(
            "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                        "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
        EXPECT_EQ(made, 0);
    }
    QTemporaryDir folder;
    QString cert;
    QString key;
};

TEST(NetworkSource, TlsIsCheckedAgainstTheSystemsCertificatesOrThoseOfCacert) {
    const TestCertificate certificate;
    CaptureServer server({"--tls", certificate.cert, certificate.key});
    const QString url = server.Url("https", "/capture");
    {
        UrlWindow window(url);  // the system's certificates know none of the test's
        ASSERT_TRUE(window.Read());
        ASSERT_EQ(window.toolkit.boxes.size(), 1u);
        const std::string& text = window.toolkit.boxes[0].text;
        EXPECT_EQ(text.rfind(url.toStdString() + ": SSL handshake failed", 0), 0u) << text;
        EXPECT_EQ(window.Roots(), 2u);
    }
    UrlWindow window(url, ReadCaCertificates(certificate.cert.toStdString()));
    ASSERT_TRUE(window.Read());
    EXPECT_TRUE(window.toolkit.boxes.empty());
    EXPECT_GT(window.Processes(), 5u);

    // A password goes over TLS as well.
    int asked = 0;
    UrlWindow guarded(server.Url("https", "/auth/capture"),
                      ReadCaCertificates(certificate.cert.toStdString()),
                      [&](const QString&, const QString&, const QString&) {
                          ++asked;
                          return std::optional<Login>({"admin", "geheim"});
                      });
    ASSERT_TRUE(guarded.Read());
    EXPECT_TRUE(guarded.toolkit.boxes.empty());
    EXPECT_EQ(asked, 1);
    EXPECT_GT(guarded.Processes(), 5u);
}

TEST(NetworkSource, RefusesAUrlOrACertificateFileItCannotUse) {
    const std::pair<std::string, std::string> urls[] = {
        {"http://", "not a URL the window can open: 'http://'"},
        {"ftp://host/capture", "not a URL the window can open: 'ftp://host/capture'"},
        {"https://user:secret@/capture", "not a URL the window can open: "},
        {"https://user:secret@host:1/capture",
         "a password in the URL would show in the process list: 'https://host:1/capture' "
         "without it, the window asks for it"},
    };
    for (const auto& [url, message] : urls) {
        try {
            WindowUrl(url);
            ADD_FAILURE() << url;
        } catch (const NetworkSetupError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u)
                << error.what() << " / " << url;
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos);
        }
    }
    EXPECT_EQ(ShownUrl(WindowUrl("https://user@host:1/capture")), "https://host:1/capture");

    const std::pair<std::string, std::string> files[] = {
        {RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json",
         "--cacert " RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json: no PEM certificate in it"},
        {RUROVIZ_SOURCE_DIR "/data",
         "--cacert " RUROVIZ_SOURCE_DIR "/data: cannot read: not a regular file"},
        {"/dev/null", "--cacert /dev/null: cannot read: not a regular file"},
    };
    for (const auto& [file, message] : files) {
        try {
            ReadCaCertificates(file);
            ADD_FAILURE() << file;
        } catch (const NetworkSetupError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

}  // namespace
}  // namespace ruroviz::qt
