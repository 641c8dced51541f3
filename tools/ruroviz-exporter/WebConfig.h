#pragma once

// The web configuration of the Prometheus exporter toolkit (its "web-configuration.md"):
// TLS with the server's certificate and, optionally, client certificates, and users with
// bcrypt password hashes.
//
//   tls_server_config:
//     cert_file: /etc/ruroviz/server.crt
//     key_file: /etc/ruroviz/server.key
//     client_auth_type: RequireAndVerifyClientCert
//     client_ca_file: /etc/ruroviz/clients.pem
//     min_version: TLS12
//   basic_auth_users:
//     prometheus: $2y$10$...
//
// Members it does not know are refused, as the toolkit refuses them: a misspelt member must
// not leave a server open that was meant to be closed.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruroviz::exporter {

// The toolkit's names (Go's tls.ClientAuthType).
enum class ClientAuth {
    NoClientCert,
    RequestClientCert,
    RequireAnyClientCert,
    VerifyClientCertIfGiven,
    RequireAndVerifyClientCert,
};

enum class TlsVersion { Tls12, Tls13 };

struct TlsServerConfig {
    std::string certFile;
    std::string keyFile;
    ClientAuth clientAuth = ClientAuth::NoClientCert;
    std::optional<std::string> clientCaFile;
    TlsVersion minVersion = TlsVersion::Tls12;

    // Whether a client certificate that reaches a request was checked against the CA.
    bool VerifiesClients() const {
        return clientAuth == ClientAuth::VerifyClientCertIfGiven ||
               clientAuth == ClientAuth::RequireAndVerifyClientCert;
    }
};

struct WebConfig {
    std::optional<TlsServerConfig> tls;
    std::map<std::string, std::string> users;  // name -> bcrypt hash
};

// what(): "<file>: <member>: <problem>", e.g.
// "web.yml: tls_server_config.client_auth_type: unknown value 'Sometimes'".
class WebConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `fileName` names the text in messages; relative certificate paths stay as written (the
// caller resolves them against the file's folder, as the toolkit does).
WebConfig ParseWebConfig(std::string_view yamlText, std::string_view fileName);

}  // namespace ruroviz::exporter
