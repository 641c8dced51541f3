#pragma once

// A server's snapshot through Qt Network (host/UrlSource.h): one access manager for the
// window's life, so that a user and password, asked for in a LoginDialog when the server
// answers 401, serve every refresh after without asking again; they stay in its memory
// alone, never on disk, never in a title or a message, and go over https only, or over
// plain http to this machine. TLS is checked against the system's
// certificates, or against those of --cacert's file alone. The body streams into the
// reader with Qt's read buffer bounded, so that the transfer waits while the reader works;
// gzip is asked for and undone by the reader (host/GzipSource.h), both the bytes sent and
// the text they make bounded.

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/UrlSource.h"
#include "host/qt/LoginDialog.h"

namespace ruroviz::qt {

// A URL or a certificate file the window cannot use; what() names it.
class NetworkSetupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How long a transfer may stand still before it fails.
inline constexpr int kTransferTimeoutMs = 30'000;

// Asks for the user and password of `site` ("HOST:PORT") and its `realm`, `user` proposed;
// nullopt: none given.
using LoginPrompt = std::function<std::optional<Login>(const QString& site, const QString& realm,
                                                       const QString& user)>;

class NetworkFetcher {
  public:
    // `caCertificates` empty: the system's certificates.
    NetworkFetcher(QList<QSslCertificate> caCertificates, LoginPrompt prompt);
    NetworkFetcher(const NetworkFetcher&) = delete;
    NetworkFetcher& operator=(const NetworkFetcher&) = delete;

    StartFetch Starter(const QUrl& url);

  private:
    QNetworkAccessManager manager_;
    QList<QSslCertificate> caCertificates_;
    LoginPrompt prompt_;
};

// Whether a basic-auth password for `url` would cross a network readable: plain http to
// another machine than this one. The window sends none there: the server's 401 stands.
bool SendsLoginReadably(const QUrl& url);

// The URL as messages show it: without a user or a password.
std::string ShownUrl(const QUrl& url);

// The URL of the command line, refused where it names no host or is not http or https.
QUrl WindowUrl(const std::string& text);

// The PEM certificates in `path`; refused where it is no regular file or holds none.
QList<QSslCertificate> ReadCaCertificates(const std::string& path);

// The window's source for `url`: titled after its host.
std::unique_ptr<WindowSource> MakeNetworkSource(const QUrl& url, NetworkFetcher& fetcher,
                                                PostToWindow post);

}  // namespace ruroviz::qt
