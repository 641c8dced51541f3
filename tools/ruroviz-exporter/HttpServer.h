#pragma once

// The exporter's HTTP server, on cpp-httplib with OpenSSL: GET and HEAD only; the request
// line and each header line limited in length (8 KiB, the library's), at most 64 headers and
// no body; every read and write waits at most `ioTimeoutSeconds`, a connection serves a few
// requests at most; a thread a connection up to a limit and a bounded queue of accepted
// connections beyond it (the listener waits while it is full), so that a slow or stalled
// client holds one thread and its own request and response, never the others' nor more
// memory. Scrapes that arrive while a build runs, or within the share window after it ended,
// share its result (SharedBuild).
//
//   /              a small page linking the two below
//   <telemetry>    the metrics (default /metrics)
//   /capture       the snapshot of the system: only behind the web configuration's basic
//                  authentication or verified client certificates, or on a loopback listen
//                  address; otherwise 404, and a log line that says why

#include <chrono>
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
    std::chrono::steady_clock::duration shareWindow = std::chrono::seconds(1);
    unsigned threads = 128;
    unsigned queuedConnections = 64;
    unsigned ioTimeoutSeconds = 5;
    unsigned maxHeaders = 64;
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

    struct Impl;

  private:
    SharedBuild build_;
    std::unique_ptr<Impl> impl_;
};

// Why /capture is refused, for a log line; empty where it is served: on a loopback listen
// address, to a request that passed basic authentication, or to a client whose certificate
// was verified.
std::string CaptureRefusal(bool loopbackListener, bool authenticated, bool verifiedClient);

// Whether the listen address is the loopback interface's: 127.0.0.0/8, ::1 or localhost.
bool IsLoopbackAddress(std::string_view listenAddress);

// The host and port of a listen address: "127.0.0.1:9100", "[::1]:9100", "localhost:9100",
// ":9100" (every IPv4 interface: 0.0.0.0); nullopt where it is no HOST:PORT.
struct ListenEndpoint {
    std::string host;
    int port = 0;
};
std::optional<ListenEndpoint> ParseListenAddress(std::string_view listenAddress);

}  // namespace ruroviz::exporter
