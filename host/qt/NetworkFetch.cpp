#include "host/qt/NetworkFetch.h"

#include <QAuthenticator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <utility>

#include "control/qt/Text.h"
#include "host/WindowSource.h"
#include "sysinfo/SafeText.h"

namespace ruroviz::qt {

namespace {

// Set on a reply whose server asked for a password that was not sent.
constexpr const char* kLoginRefused = "ruroviz-login-refused";

// "the server answered 404 Not Found"; the phrase is the server's own text.
std::string StatusText(QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString phrase =
        reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().left(80);
    std::string text = "the server answered " + std::to_string(status);
    if (!phrase.isEmpty()) {
        text += ' ';
        text += EscapeForTerminal(ToText(phrase));
    }
    return text;
}

bool IsSuccess(QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
}

class QtBodyFetch final : public BodyFetch {
  public:
    QtBodyFetch(QNetworkReply* reply, ByteChannel& body) : reply_(reply), body_(body) {
        reply_->setReadBufferSize(static_cast<qint64>(kBodyChannelBytes));
        QObject::connect(reply_, &QNetworkReply::readyRead, [this] { Pump(); });
        QObject::connect(reply_, &QNetworkReply::finished, [this] { Finished(); });
    }
    ~QtBodyFetch() override {
        Stop();
        reply_->deleteLater();
    }
    QtBodyFetch(const QtBodyFetch&) = delete;
    QtBodyFetch& operator=(const QtBodyFetch&) = delete;

    void Resume() override {
        Pump();
        EndWhereRead();
    }

  private:
    // Hands on what the reply holds, as far as the channel has room.
    void Pump() {
        if (ended_) {
            return;
        }
        if (!IsSuccess(*reply_)) {
            Discard();
            return;
        }
        if (!encodingKnown_ && !TakeEncoding()) {
            return;
        }
        while (reply_->bytesAvailable() > 0) {
            const qint64 room = static_cast<qint64>(body_.Room());
            if (room == 0) {
                return;  // Resume takes the rest
            }
            const QByteArray bytes = reply_->read(std::min(room, reply_->bytesAvailable()));
            if (bytes.isEmpty()) {
                return;
            }
            body_.Append({bytes.constData(), static_cast<std::size_t>(bytes.size())});
        }
    }

    // Before the body's first byte: gzip, or the bytes as they are; false (and failed) for
    // an encoding that was not asked for.
    bool TakeEncoding() {
        encodingKnown_ = true;
        const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
        if (encoding == "gzip" || encoding == "x-gzip") {
            body_.MarkGzip();
        } else if (!encoding.isEmpty() && encoding != "identity") {
            Fail("the server sent the body in " +
                 EscapeForTerminal(ToText(QString::fromLatin1(encoding.left(40)))) +
                 ", which was not asked for");
            return false;
        }
        return true;
    }

    // The body of an answer other than a success is no snapshot: it is read and dropped
    // until the reply finishes and says its status (aborted earlier, Qt would report a
    // second error), or stopped where it goes on longer than an error page would.
    void Discard() {
        discarded_ += reply_->readAll().size();
        if (discarded_ > kDiscardedBytes) {
            Fail(StatusText(*reply_));
        }
    }

    void Finished() {
        if (ended_) {
            return;
        }
        if (reply_->error() != QNetworkReply::NoError || !IsSuccess(*reply_)) {
            Fail(ReasonOf(*reply_));
            return;
        }
        finished_ = true;
        Pump();
        EndWhereRead();
    }

    // The transfer is over and all of it was handed on.
    void EndWhereRead() {
        if (finished_ && !ended_ && reply_->bytesAvailable() == 0) {
            ended_ = true;
            body_.End();
        }
    }

    void Fail(std::string reason) {
        ended_ = true;
        body_.Fail(std::move(reason));
        Stop();
    }

    // No signal of the reply reaches this fetch any more; a transfer under way ends. One
    // that has failed already (a 401, a 404) ends by itself: Qt warns of a second error.
    void Stop() {
        reply_->disconnect();
        if (!reply_->isFinished() && reply_->error() == QNetworkReply::NoError) {
            reply_->abort();
        }
    }

    static std::string ReasonOf(QNetworkReply& reply) {
        if (reply.property(kLoginRefused).toBool()) {
            return StatusText(reply) +
                   ": a password is sent over https only, or to this machine (plain http would "
                   "send it readable)";
        }
        if (!IsSuccess(reply)) {
            return StatusText(reply);
        }
        // This fetch's own stops disconnect first: a cancel is the transfer timeout.
        if (reply.error() == QNetworkReply::OperationCanceledError) {
            return "no answer for " + std::to_string(kTransferTimeoutMs / 1000) + " seconds";
        }
        return ToText(reply.errorString());
    }

    QNetworkReply* reply_;
    ByteChannel& body_;
    static constexpr qint64 kDiscardedBytes = 64 * 1024;
    qint64 discarded_ = 0;
    bool encodingKnown_ = false;
    bool finished_ = false;  // the transfer is over
    bool ended_ = false;     // the channel was ended or failed
};

}  // namespace

NetworkFetcher::NetworkFetcher(QList<QSslCertificate> caCertificates, LoginPrompt prompt)
    : caCertificates_(std::move(caCertificates)), prompt_(std::move(prompt)) {
    QObject::connect(
        &manager_, &QNetworkAccessManager::authenticationRequired,
        [this](QNetworkReply* reply, QAuthenticator* authenticator) {
            const QUrl url = reply->url();
            const QString site =
                url.host() + (url.port() >= 0 ? ":" + QString::number(url.port()) : QString());
            if (SendsLoginReadably(url)) {
                reply->setProperty(kLoginRefused, true);
                return;  // the reply ends with the server's 401
            }
            const auto login = prompt_(site, authenticator->realm(), authenticator->user());
            if (login) {  // none: the reply ends with the server's 401
                authenticator->setUser(login->user);
                authenticator->setPassword(login->password);
            }
        });
}

StartFetch NetworkFetcher::Starter(const QUrl& url) {
    return [this, url](ByteChannel& body) -> std::unique_ptr<BodyFetch> {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        request.setTransferTimeout(kTransferTimeoutMs);
        // Asked for here, gzip is left to the reader to undo (GzipSource): Qt 6.4's own
        // undoing hands on wrong bytes where the reader is slower than the network.
        request.setRawHeader("Accept-Encoding", "gzip");
        // HTTP/1.1 only: its flow stops when the read buffer is full.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        if (!caCertificates_.isEmpty()) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(caCertificates_);
            request.setSslConfiguration(tls);
        }
        return std::make_unique<QtBodyFetch>(manager_.get(request), body);
    };
}

bool SendsLoginReadably(const QUrl& url) {
    if (url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    const QString host = url.host();
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0 &&
           !QHostAddress(host).isLoopback();
}

std::string ShownUrl(const QUrl& url) { return ToText(url.toDisplayString(QUrl::RemoveUserInfo)); }

QUrl WindowUrl(const std::string& text) {
    const QUrl url(FromText(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        throw NetworkSetupError("not a URL the window can open: '" +
                                EscapeForTerminal(ShownUrl(url.isValid() ? url : QUrl())) + "'" +
                                (url.isValid() ? "" : " (" + ToText(url.errorString()) + ")"));
    }
    // Every user of the machine can read a command line (/proc/PID/cmdline): the box asks
    // for the password instead.
    if (!url.password().isEmpty()) {
        throw NetworkSetupError("a password in the URL would show in the process list: '" +
                                EscapeForTerminal(ShownUrl(url)) +
                                "' without it, the window asks for it");
    }
    return url;
}

QList<QSslCertificate> ReadCaCertificates(const std::string& path) {
    const QString file = FromText(path);
    // A FIFO or a device would block or never end.
    if (!QFileInfo(file).isFile()) {
        throw NetworkSetupError("--cacert " + path + ": cannot read: not a regular file");
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        throw NetworkSetupError("--cacert " + path + ": cannot read: " + ToText(in.errorString()));
    }
    const auto certificates = QSslCertificate::fromData(in.read(1 << 20), QSsl::Pem);
    if (certificates.isEmpty()) {
        throw NetworkSetupError("--cacert " + path + ": no PEM certificate in it");
    }
    return certificates;
}

std::unique_ptr<WindowSource> MakeNetworkSource(const QUrl& url, NetworkFetcher& fetcher,
                                                PostToWindow post) {
    return MakeUrlSource(ShownUrl(url), ToText(url.host()), fetcher.Starter(url), std::move(post));
}

}  // namespace ruroviz::qt
