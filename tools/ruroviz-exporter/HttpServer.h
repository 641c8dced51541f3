#pragma once

// The exporter's HTTP server, on civetweb: GET and HEAD only; the request's head limited in
// size (and so in its headers) and in the time it may take to arrive; a fixed set of worker
// threads, each held by a client for at most the time limit, so that a slow or stalled
// client neither blocks the others nor keeps more than its own request and response.
//
//   /              a small page linking the two below
//   <telemetry>    the metrics (default /metrics)
//   /capture       the snapshot of the system: only behind the web configuration's basic
//                  authentication or verified client certificates, or on a loopback listen
//                  address; otherwise 404, and a log line that says why

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tools/ruroviz-exporter/Log.h"
#include "tools/ruroviz-exporter/SharedBuild.h"
#include "tools/ruroviz-exporter/WebConfig.h"

namespace ruroviz::exporter {

struct ServerSettings {
    std::string listenAddress;  // HOST:PORT, [HOST]:PORT or :PORT
    std::string telemetryPath;
    WebConfig web;
    std::string webConfigFile;  // names the configuration in messages
    unsigned threads = 8;
    unsigned requestTimeoutMs = 10'000;
    unsigned maxRequestBytes = 8192;
};

// What the server serves: each builds a body (under the shared build's lock).
struct ServerContent {
    std::function<std::string()> metrics;
    std::function<std::string()> capture;
};

// The address cannot be listened on: "127.0.0.1:19100: cannot listen: <reason>".
class ListenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HttpServer {
  public:
    // Listens at once; throws ListenError.
    HttpServer(ServerSettings settings, ServerContent content, Log& log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // The port listened on (the one chosen where the address gave 0).
    int Port() const;
    const SharedBuild& Builds() const { return build_; }

    struct Impl;

  private:
    SharedBuild build_;
    std::unique_ptr<Impl> impl_;
};

// Whether the listen address is the loopback interface's: 127.0.0.0/8, ::1 or localhost.
bool IsLoopbackAddress(std::string_view listenAddress);

// civetweb's listening_ports text for a listen address ("127.0.0.1:9100", ":9100" for
// every interface, "[::1]:9100"), "s" after it for TLS; nullopt where it is no HOST:PORT.
std::optional<std::string> ListeningPorts(std::string_view listenAddress, bool tls);

}  // namespace ruroviz::exporter
