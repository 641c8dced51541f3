#pragma once

// The server's TLS context from the web configuration's tls_server_config, with OpenSSL:
// the certificate chain and key, TLS 1.2 at least, and the client certificates asked for
// and checked as client_auth_type says (Go's crypto/tls meanings).

#include <string_view>

#include "tools/ruroviz-exporter/WebConfig.h"

namespace ruroviz::exporter {

// Sets up `sslContext` (an SSL_CTX*); a file that cannot be used throws WebConfigError
// "<configFile>: tls_server_config.<member>: <reason>".
void SetUpTls(void* sslContext, const TlsServerConfig& tls, std::string_view configFile);

// The same on a context of its own, thrown away: the files are checked before any port is
// opened.
void CheckTls(const TlsServerConfig& tls, std::string_view configFile);

}  // namespace ruroviz::exporter
