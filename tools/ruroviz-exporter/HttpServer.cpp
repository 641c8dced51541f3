#include "tools/ruroviz-exporter/HttpServer.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "tools/ruroviz-exporter/BasicAuth.h"
#include "tools/ruroviz-exporter/Gzip.h"
#include "tools/ruroviz-exporter/ListeningSocket.h"
#include "tools/ruroviz-exporter/TlsSetup.h"

namespace ruroviz::exporter {

namespace {

constexpr std::string_view kCapturePath = "/capture";
constexpr char kMetricsType[] = "text/plain; version=0.0.4; charset=utf-8";
constexpr char kCaptureType[] = "application/json";
constexpr char kPageType[] = "text/html; charset=utf-8";
constexpr char kTextType[] = "text/plain; charset=utf-8";
// A few requests a connection, as Prometheus reuses its connection from scrape to scrape.
constexpr std::size_t kRequestsPerConnection = 10;
// Room for a burst of connections at once (the kernel caps it at net.core.somaxconn).
constexpr int kListenBacklog = 256;

std::string IndexPage(std::string_view telemetryPath) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
           "<title>Ruroviz exporter</title></head>\n<body>\n<h1>Ruroviz exporter</h1>\n<ul>\n"
           "<li><a href=\"" +
           std::string(telemetryPath) + "\">Metrics</a></li>\n" +
           "<li><a href=\"/capture\">Capture</a> (the snapshot of the system, as "
           "<code>ruroviz-print --capture</code> writes it)</li>\n</ul>\n</body>\n</html>\n";
}

// The workers: a thread for each connection being served, up to `threads`, and a bounded
// queue of accepted connections beyond them; the listener waits while the queue is full (the
// kernel's backlog holds the rest). A stalled client holds its own thread until the read
// timeout lets it go, and the others are served beside it; no number of clients makes the
// exporter hold more threads or connections than these.
class BoundedWorkers final : public httplib::TaskQueue {
  public:
    BoundedWorkers(unsigned threads, unsigned queued) : maxThreads_(threads), capacity_(queued) {}
    ~BoundedWorkers() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return stopping_ || queue_.size() < capacity_; });
        queue_.push_back(std::move(fn));
        // More connections waiting than idle threads to take them: one more thread.
        if (queue_.size() > idle_ && threads_.size() < maxThreads_) {
            threads_.emplace_back([this] { Work(); });
        }
        work_.notify_one();
    }

    void shutdown() override {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            stopping_ = true;
        }
        work_.notify_all();
        room_.notify_all();
        for (auto& thread : threads_) {
            thread.join();
        }
    }

  private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (queue_.empty()) {
                return;  // stopping, and every queued connection served
            }
            std::function<void()> fn = std::move(queue_.front());
            queue_.pop_front();
            room_.notify_one();
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    const std::size_t maxThreads_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// A shared body handed out without a copy, however slowly the client reads it.
void SetShared(httplib::Response& response, const SharedBuild::Body& shared, bool gzip,
               const char* type) {
    const std::string& body = gzip ? shared->Gzipped() : shared->Plain();
    response.set_header("Vary", "Accept-Encoding");
    if (gzip) {
        response.set_header("Content-Encoding", "gzip");
    }
    response.set_content_provider(
        body.size(), type,
        [shared, &body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body.data() + offset, std::min(length, body.size() - offset));
        });
}

bool VerifiedClient(const httplib::Request& request, const WebConfig& web) {
    if (!web.tls || !web.tls->VerifiesClients() || request.ssl == nullptr) {
        return false;
    }
    SSL* ssl = const_cast<SSL*>(request.ssl);
    return SSL_get0_peer_certificate(ssl) != nullptr && SSL_get_verify_result(ssl) == X509_V_OK;
}

}  // namespace

struct HttpServer::Impl {
    ServerSettings settings;
    ServerContent content;
    Log& log;
    SharedBuild& build;
    bool loopback = false;
    AuthorizationCheck authorization;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    int port = 0;
    int listeningSocket = -1;

    Impl(ServerSettings s, ServerContent c, Log& l, SharedBuild& b)
        : settings(std::move(s)),
          content(std::move(c)),
          log(l),
          build(b),
          authorization(settings.web.users) {
        loopback = IsLoopbackAddress(settings.listenAddress);
    }

    void Serve(const httplib::Request& request, httplib::Response& response,
               SharedBuild::Clock::time_point arrived) {
        const bool gzip = AcceptsGzip(request.get_header_value("Accept-Encoding"));
        if (request.path == settings.telemetryPath) {
            SetShared(
                response,
                build.Get(SharedBuild::kMetrics, arrived - settings.shareWindow, content.metrics),
                gzip, kMetricsType);
            return;
        }
        if (request.path == kCapturePath) {
            const std::string refusal = CaptureRefusal(loopback, !settings.web.users.empty(),
                                                       VerifiedClient(request, settings.web));
            if (!refusal.empty()) {
                log.Warn("refused /capture to " + request.remote_addr + ": " + refusal);
                Plain(response, 404, "404 page not found\n");
                return;
            }
            SetShared(
                response,
                build.Get(SharedBuild::kCapture, arrived - settings.shareWindow, content.capture),
                gzip, kCaptureType);
            return;
        }
        if (request.path == "/") {
            response.status = 200;
            response.set_content(IndexPage(settings.telemetryPath), kPageType);
            return;
        }
        Plain(response, 404, "404 page not found\n");
    }

    bool Authorized(const httplib::Request& request) {
        if (!request.has_header("Authorization")) {
            return false;
        }
        return authorization.Authorized(request.get_header_value("Authorization"));
    }

    static void Plain(httplib::Response& response, int status, const char* text) {
        response.status = status;
        response.set_content(text, kTextType);
    }

    httplib::Server::HandlerResponse Handle(const httplib::Request& request,
                                            httplib::Response& response) {
        const auto arrived = SharedBuild::Clock::now();
        response.set_header("Cache-Control", "no-store");
        response.set_header("X-Content-Type-Options", "nosniff");
        if (request.method != "GET" && request.method != "HEAD") {
            Plain(response, 405, "405 method not allowed\n");
            response.set_header("Allow", "GET, HEAD");
        } else if (request.headers.size() > settings.maxHeaders) {
            Plain(response, 431, "431 request header fields too large\n");
        } else if (!settings.web.users.empty() && !Authorized(request)) {
            Plain(response, 401, "401 unauthorized\n");
            response.set_header("WWW-Authenticate", "Basic realm=\"ruroviz-exporter\"");
        } else {
            try {
                Serve(request, response, arrived);
            } catch (const std::bad_alloc&) {
                log.Error("out of memory answering " + request.path);
                Plain(response, 503, "503 out of memory\n");
            }
        }
        return httplib::Server::HandlerResponse::Handled;
    }

    void MakeServer() {
        if (settings.web.tls) {
            const TlsServerConfig tls = *settings.web.tls;
            const std::string file = settings.webConfigFile;
            auto secure = std::make_unique<httplib::SSLServer>([tls, file, this](SSL_CTX& context) {
                try {
                    SetUpTls(&context, tls, file);
                    return true;
                } catch (const WebConfigError& error) {
                    log.Error(error.what());
                    return false;
                }
            });
            if (!secure->is_valid()) {
                throw ListenError(settings.listenAddress +
                                  ": cannot listen: TLS could not be set up");
            }
            server = std::move(secure);
        } else {
            server = std::make_unique<httplib::Server>();
        }
        const unsigned threads = settings.threads;
        const unsigned queued = settings.queuedConnections;
        server->new_task_queue = [threads, queued] { return new BoundedWorkers(threads, queued); };
        server->set_read_timeout(settings.ioTimeoutSeconds, 0);
        server->set_write_timeout(settings.ioTimeoutSeconds, 0);
        server->set_keep_alive_timeout(settings.ioTimeoutSeconds);
        server->set_keep_alive_max_count(kRequestsPerConnection);
        server->set_payload_max_length(0);  // GET and HEAD carry no body
        server->set_socket_options([this](int socket) {
            listeningSocket = socket;
            SetListeningOptions(socket);
        });
        server->set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                return Handle(request, response);
            });
        server->set_exception_handler([this](const httplib::Request& request,
                                             httplib::Response& response, std::exception_ptr) {
            log.Error("failed answering " + request.path);
            Plain(response, 500, "500 internal server error\n");
        });
    }
};

std::string CaptureRefusal(bool loopbackListener, bool authenticated, bool verifiedClient) {
    if (loopbackListener || authenticated || verifiedClient) {
        return {};
    }
    return "the capture holds executables' heads and addresses: it is served only behind "
           "basic authentication or verified client certificates (--web.config.file) or "
           "on a loopback listen address";
}

bool IsLoopbackAddress(std::string_view listenAddress) {
    const auto colon = listenAddress.rfind(':');
    const std::string_view host = listenAddress.substr(0, colon);
    return host.starts_with("127.") || host == "[::1]" || host == "localhost";
}

std::optional<ListenEndpoint> ParseListenAddress(std::string_view listenAddress) {
    const auto colon = listenAddress.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view portText = listenAddress.substr(colon + 1);
    int port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
        port < 0 || port > 65535) {
        return std::nullopt;
    }
    std::string host(listenAddress.substr(0, colon));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;  // an IPv6 address goes in brackets
    }
    if (host.empty()) {
        host = "0.0.0.0";
    }
    return ListenEndpoint{host, port};
}

HttpServer::HttpServer(ServerSettings settings, ServerContent content, Log& log)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(content), log, build_)) {
    const ServerSettings& s = impl_->settings;
    const auto endpoint = ParseListenAddress(s.listenAddress);
    if (!endpoint) {
        throw ListenError(s.listenAddress +
                          ": cannot listen: expected HOST:PORT, [HOST]:PORT or :PORT");
    }
    impl_->MakeServer();
    errno = 0;
    if (endpoint->port == 0) {
        impl_->port = impl_->server->bind_to_any_port(endpoint->host);
    } else if (impl_->server->bind_to_port(endpoint->host, endpoint->port)) {
        impl_->port = endpoint->port;
    } else {
        impl_->port = -1;
    }
    if (impl_->port <= 0) {
        const int error = errno;
        throw ListenError(s.listenAddress + ": cannot listen: " +
                          (error != 0 ? std::string(std::strerror(error)) : "cannot bind"));
    }
    WidenBacklog(impl_->listeningSocket, kListenBacklog);
    impl_->listener = std::thread([this] { impl_->server->listen_after_bind(); });
}

HttpServer::~HttpServer() {
    impl_->server->stop();
    impl_->listener.join();
}

int HttpServer::Port() const { return impl_->port; }

}  // namespace ruroviz::exporter
