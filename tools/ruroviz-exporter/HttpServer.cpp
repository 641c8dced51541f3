#include "tools/ruroviz-exporter/HttpServer.h"

#include <civetweb.h>

#include <charconv>
#include <cstring>
#include <vector>

#include "tools/ruroviz-exporter/BasicAuth.h"
#include "tools/ruroviz-exporter/Gzip.h"
#include "tools/ruroviz-exporter/TlsSetup.h"

namespace ruroviz::exporter {

namespace {

constexpr std::string_view kCapturePath = "/capture";
constexpr std::string_view kMetricsType = "text/plain; version=0.0.4; charset=utf-8";
constexpr std::string_view kCaptureType = "application/json";
constexpr std::string_view kPageType = "text/html; charset=utf-8";
constexpr std::string_view kTextType = "text/plain; charset=utf-8";

bool IsPort(std::string_view text) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           port <= 65535;
}

struct Response {
    int status = 200;
    std::string_view reason = "OK";
    std::string_view type = kTextType;
    std::string extraHeaders;
    SharedBuild::Body shared;  // or:
    std::string text;
};

std::string_view HeaderOf(const mg_connection* connection, const char* name) {
    const char* value = mg_get_header(connection, name);
    return value ? std::string_view(value) : std::string_view();
}

void Send(mg_connection* connection, const Response& response, bool head, bool gzip) {
    const std::string* body = &response.text;
    bool gzipped = false;
    if (response.shared) {
        gzipped = gzip;
        body = gzipped ? &response.shared->Gzipped() : &response.shared->Plain();
    }
    std::string header =
        "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(response.reason) + "\r\n";
    header += "Content-Type: " + std::string(response.type) + "\r\n";
    header += "Content-Length: " + std::to_string(body->size()) + "\r\n";
    if (response.shared) {
        header += "Vary: Accept-Encoding\r\n";
    }
    if (gzipped) {
        header += "Content-Encoding: gzip\r\n";
    }
    header += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    header += response.extraHeaders;
    header += "Connection: close\r\n\r\n";
    mg_write(connection, header.data(), header.size());
    if (!head) {
        mg_write(connection, body->data(), body->size());
    }
}

Response Plain(int status, std::string_view reason, std::string text) {
    Response response;
    response.status = status;
    response.reason = reason;
    response.text = std::move(text);
    return response;
}

std::string IndexPage(std::string_view telemetryPath) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
           "<title>Ruroviz exporter</title></head>\n<body>\n<h1>Ruroviz exporter</h1>\n<ul>\n"
           "<li><a href=\"" +
           std::string(telemetryPath) + "\">Metrics</a></li>\n" +
           "<li><a href=\"/capture\">Capture</a> (the snapshot of the system, as "
           "<code>ruroviz-print --capture</code> writes it)</li>\n</ul>\n</body>\n</html>\n";
}

}  // namespace

struct HttpServer::Impl {
    ServerSettings settings;
    ServerContent content;
    Log& log;
    SharedBuild& build;
    bool loopback = false;
    mg_context* context = nullptr;

    Impl(ServerSettings s, ServerContent c, Log& l, SharedBuild& b)
        : settings(std::move(s)), content(std::move(c)), log(l), build(b) {
        loopback = IsLoopbackAddress(settings.listenAddress);
    }

    // Why /capture is refused to this request; empty where it is served.
    std::string CaptureRefusal(const mg_request_info& request) const {
        if (!settings.web.users.empty() || loopback) {
            return {};
        }
        if (settings.web.tls && settings.web.tls->VerifiesClients() && request.client_cert) {
            return {};
        }
        return "the capture holds executables' heads and addresses: it is served only behind "
               "basic authentication or verified client certificates (--web.config.file) or "
               "on a loopback listen address";
    }

    Response Route(mg_connection* connection, const mg_request_info& request,
                   SharedBuild::Clock::time_point arrived) {
        const std::string_view path = request.local_uri ? request.local_uri : "";
        if (path == settings.telemetryPath) {
            Response response;
            response.type = kMetricsType;
            response.shared = build.Get(SharedBuild::kMetrics, arrived, content.metrics);
            return response;
        }
        if (path == kCapturePath) {
            if (const std::string refusal = CaptureRefusal(request); !refusal.empty()) {
                log.Warn("refused /capture to " + std::string(request.remote_addr) + ": " +
                         refusal);
                return Plain(404, "Not Found", "404 page not found\n");
            }
            Response response;
            response.type = kCaptureType;
            response.shared = build.Get(SharedBuild::kCapture, arrived, content.capture);
            return response;
        }
        if (path == "/") {
            Response response = Plain(200, "OK", IndexPage(settings.telemetryPath));
            response.type = kPageType;
            return response;
        }
        (void)connection;
        return Plain(404, "Not Found", "404 page not found\n");
    }

    int Handle(mg_connection* connection) {
        const auto arrived = SharedBuild::Clock::now();
        const mg_request_info* request = mg_get_request_info(connection);
        const std::string_view method = request->request_method ? request->request_method : "";
        const bool head = method == "HEAD";
        Response response;
        if (method != "GET" && !head) {
            response = Plain(405, "Method Not Allowed", "405 method not allowed\n");
            response.extraHeaders = "Allow: GET, HEAD\r\n";
        } else if (!settings.web.users.empty() &&
                   !Authorized(settings.web.users, AuthorizationOf(connection))) {
            response = Plain(401, "Unauthorized", "401 unauthorized\n");
            response.extraHeaders = "WWW-Authenticate: Basic realm=\"ruroviz-exporter\"\r\n";
        } else {
            try {
                response = Route(connection, *request, arrived);
            } catch (const std::bad_alloc&) {
                log.Error("out of memory building the answer to " +
                          std::string(request->local_uri));
                response = Plain(503, "Service Unavailable", "503 out of memory\n");
            }
        }
        Send(connection, response, head,
             response.shared && AcceptsGzip(HeaderOf(connection, "Accept-Encoding")));
        return response.status;
    }

    static std::optional<std::string_view> AuthorizationOf(const mg_connection* connection) {
        const char* value = mg_get_header(connection, "Authorization");
        return value ? std::optional<std::string_view>(value) : std::nullopt;
    }
};

namespace {

int BeginRequest(mg_connection* connection) {
    auto* impl = static_cast<HttpServer::Impl*>(mg_get_user_data(mg_get_context(connection)));
    return impl->Handle(connection);
}

int InitSsl(void* sslContext, void* userData) {
    auto* impl = static_cast<HttpServer::Impl*>(userData);
    try {
        SetUpTls(sslContext, *impl->settings.web.tls, impl->settings.webConfigFile);
    } catch (const WebConfigError& error) {
        impl->log.Error(error.what());
        return -1;
    }
    return 1;  // set up whole: civetweb loads no certificate of its own
}

int LogMessage(const mg_connection* connection, const char* message) {
    const mg_context* context = connection ? mg_get_context(connection) : nullptr;
    if (context) {
        static_cast<HttpServer::Impl*>(mg_get_user_data(context))->log.Warn(message);
        return 1;
    }
    return 0;
}

}  // namespace

bool IsLoopbackAddress(std::string_view listenAddress) {
    const auto colon = listenAddress.rfind(':');
    const std::string_view host = listenAddress.substr(0, colon);
    return host.starts_with("127.") || host == "[::1]" || host == "localhost";
}

std::optional<std::string> ListeningPorts(std::string_view listenAddress, bool tls) {
    const auto colon = listenAddress.rfind(':');
    if (colon == std::string_view::npos || !IsPort(listenAddress.substr(colon + 1))) {
        return std::nullopt;
    }
    std::string host(listenAddress.substr(0, colon));
    const std::string port(listenAddress.substr(colon + 1));
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    std::string ports = host.empty() ? port : host + ":" + port;
    if (tls) {
        ports += 's';
    }
    return ports;
}

HttpServer::HttpServer(ServerSettings settings, ServerContent content, Log& log)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(content), log, build_)) {
    const ServerSettings& s = impl_->settings;
    const bool tls = s.web.tls.has_value();
    const auto ports = ListeningPorts(s.listenAddress, tls);
    if (!ports) {
        throw ListenError(s.listenAddress + ": cannot listen: expected HOST:PORT or :PORT");
    }
    mg_init_library(tls ? MG_FEATURES_TLS : 0);
    const std::string threads = std::to_string(s.threads);
    const std::string timeout = std::to_string(s.requestTimeoutMs);
    const std::string requestBytes = std::to_string(s.maxRequestBytes);
    std::vector<const char*> options = {
        "listening_ports",
        ports->c_str(),
        "num_threads",
        threads.c_str(),
        // The whole request head must arrive within this time, and each write may wait as
        // long for a client that does not read.
        "request_timeout_ms",
        timeout.c_str(),
        // The head (request line and headers) must fit in this buffer; civetweb keeps at
        // most MG_MAX_HEADERS (64) headers.
        "max_request_size",
        requestBytes.c_str(),
        "enable_keep_alive",
        "no",
        "linger_timeout_ms",
        "1000",
    };
    options.push_back(nullptr);
    mg_callbacks callbacks{};
    callbacks.begin_request = BeginRequest;
    callbacks.log_message = LogMessage;
    if (tls) {
        callbacks.init_ssl = InitSsl;
    }
    mg_init_data init{};
    init.callbacks = &callbacks;
    init.user_data = impl_.get();
    init.configuration_options = options.data();
    char errorText[256] = "";
    unsigned errorCode = 0;
    mg_error_data error{};
    error.code = &errorCode;
    error.text = errorText;
    error.text_buffer_size = sizeof errorText;
    impl_->context = mg_start2(&init, &error);
    if (!impl_->context) {
        mg_exit_library();
        throw ListenError(s.listenAddress + ": cannot listen: " +
                          (errorText[0] ? std::string(errorText) : std::string("civetweb failed")));
    }
}

HttpServer::~HttpServer() {
    mg_stop(impl_->context);
    mg_exit_library();
}

int HttpServer::Port() const {
    mg_server_port ports[4];
    const int count = mg_get_server_ports(impl_->context, 4, ports);
    return count > 0 ? ports[0].port : 0;
}

}  // namespace ruroviz::exporter
