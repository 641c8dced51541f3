#include <gtest/gtest.h>

#include <string>

#include "tools/ruroviz-exporter/WebConfig.h"

namespace ruroviz::exporter {
namespace {

constexpr char kHash[] = "$2b$04$EK3yCCJ4o1zhLVaYYTw4XOQDGmLR5no8rSYhZX0Ea7FCNy3ZnnALC";

TEST(WebConfigTest, ReadsTlsAndUsers) {
    const std::string yaml = std::string(R"(
tls_server_config:
  cert_file: server.crt
  key_file: /etc/ruroviz/server.key
  client_auth_type: RequireAndVerifyClientCert
  client_ca_file: clients.pem
  min_version: TLS13
basic_auth_users:
  prometheus: )") + kHash + "\n";
    const WebConfig config = ParseWebConfig(yaml, "web.yml");
    ASSERT_TRUE(config.tls);
    EXPECT_EQ(config.tls->certFile, "server.crt");
    EXPECT_EQ(config.tls->keyFile, "/etc/ruroviz/server.key");
    EXPECT_EQ(config.tls->clientAuth, ClientAuth::RequireAndVerifyClientCert);
    EXPECT_EQ(config.tls->clientCaFile, "clients.pem");
    EXPECT_EQ(config.tls->minVersion, TlsVersion::Tls13);
    EXPECT_TRUE(config.tls->VerifiesClients());
    ASSERT_EQ(config.users.size(), 1u);
    EXPECT_EQ(config.users.at("prometheus"), kHash);
}

TEST(WebConfigTest, AnEmptyFileAndEmptySectionsMeanNothingAsked) {
    for (const char* yaml : {"", "\n", "tls_server_config:\nbasic_auth_users:\n", "{}"}) {
        const WebConfig config = ParseWebConfig(yaml, "web.yml");
        EXPECT_FALSE(config.tls) << yaml;
        EXPECT_TRUE(config.users.empty()) << yaml;
    }
}

// Each fault is named with the file and the member, as the message begins.
TEST(WebConfigTest, NamesTheFileAndTheMemberOfEachFault) {
    const std::string user = std::string("basic_auth_users:\n  a: ") + kHash + "\n";
    const struct {
        std::string yaml;
        std::string message;
    } cases[] = {
        {"tls_server_config: [1, 2]", "web.yml: tls_server_config: expected a mapping"},
        {"tls_server_config:\n  key_file: k\n", "web.yml: tls_server_config.cert_file: missing"},
        {"tls_server_config:\n  cert_file: c\n", "web.yml: tls_server_config.key_file: missing"},
        {"tls_server_config:\n  cert_file: c\n  key_file: k\n  client_auth_type: Sometimes\n",
         "web.yml: tls_server_config.client_auth_type: unknown value 'Sometimes'"},
        {"tls_server_config:\n  cert_file: c\n  key_file: k\n  client_auth_type: "
         "VerifyClientCertIfGiven\n",
         "web.yml: tls_server_config.client_ca_file: missing"},
        {"tls_server_config:\n  cert_file: c\n  key_file: k\n  cert_fiel: x\n",
         "web.yml: tls_server_config.cert_fiel: unknown member"},
        {"tls_server_config:\n  cert_file: c\n  key_file: k\n  min_version: TLS10\n",
         "web.yml: tls_server_config.min_version: unknown value 'TLS10'"},
        {"basic_auth_users:\n  prometheus: secret\n",
         "web.yml: basic_auth_users.prometheus: expected a bcrypt hash"},
        {"basic_auth_users:\n  prometheus:\n",
         "web.yml: basic_auth_users.prometheus: expected a text"},
        {user + "  a: " + kHash + "\n", "web.yml: basic_auth_users.a: repeated"},
        {"http_server_config:\n  http2: false\n", "web.yml: http_server_config: unknown member"},
        {"tls_server_config: {cert_file: c\n", "web.yml: not YAML: line"},
        {"- a\n- b\n", "web.yml: expected a mapping"},
    };
    for (const auto& c : cases) {
        try {
            ParseWebConfig(c.yaml, "web.yml");
            ADD_FAILURE() << "accepted: " << c.yaml;
        } catch (const WebConfigError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
                << c.yaml << " gave: " << error.what();
        }
    }
}

}  // namespace
}  // namespace ruroviz::exporter
