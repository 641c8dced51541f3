#include "tools/ruroviz-exporter/WebConfig.h"

#include <yaml-cpp/yaml.h>

#include <utility>

namespace ruroviz::exporter {

namespace {

struct Named {
    std::string_view name;
    ClientAuth value;
};

constexpr Named kClientAuthTypes[] = {
    {"NoClientCert", ClientAuth::NoClientCert},
    {"RequestClientCert", ClientAuth::RequestClientCert},
    {"RequireAnyClientCert", ClientAuth::RequireAnyClientCert},
    {"VerifyClientCertIfGiven", ClientAuth::VerifyClientCertIfGiven},
    {"RequireAndVerifyClientCert", ClientAuth::RequireAndVerifyClientCert},
};

class Reader {
  public:
    explicit Reader(std::string_view fileName) : fileName_(fileName) {}

    [[noreturn]] void Fail(std::string_view member, std::string_view problem) const {
        std::string text(fileName_);
        if (!member.empty()) {
            text += ": ";
            text += member;
        }
        text += ": ";
        text += problem;
        throw WebConfigError(text);
    }

    // A scalar's text; an empty text is refused where a value is needed.
    std::string Scalar(const YAML::Node& node, const std::string& member) const {
        if (!node.IsScalar()) {
            Fail(member, "expected a text");
        }
        std::string value = node.Scalar();
        if (value.empty()) {
            Fail(member, "expected a text, not an empty one");
        }
        return value;
    }

    // Each member of the mapping `node`, in order; a non-mapping is refused.
    template <typename Visit>
    void Members(const YAML::Node& node, const std::string& member, Visit visit) const {
        if (node.IsNull()) {
            return;
        }
        if (!node.IsMap()) {
            Fail(member, "expected a mapping");
        }
        for (const auto& entry : node) {
            if (!entry.first.IsScalar()) {
                Fail(member, "expected member names");
            }
            const std::string name = entry.first.Scalar();
            visit(name, member.empty() ? name : member + "." + name, entry.second);
        }
    }

  private:
    std::string_view fileName_;
};

ClientAuth ParseClientAuth(const Reader& reader, const std::string& text,
                           const std::string& member) {
    for (const auto& type : kClientAuthTypes) {
        if (type.name == text) {
            return type.value;
        }
    }
    reader.Fail(member, "unknown value '" + text + "'");
}

TlsServerConfig ParseTls(const Reader& reader, const YAML::Node& node, const std::string& member) {
    TlsServerConfig tls;
    reader.Members(
        node, member,
        [&](const std::string& name, const std::string& path, const YAML::Node& value) {
            if (name == "cert_file") {
                tls.certFile = reader.Scalar(value, path);
            } else if (name == "key_file") {
                tls.keyFile = reader.Scalar(value, path);
            } else if (name == "client_auth_type") {
                tls.clientAuth = ParseClientAuth(reader, reader.Scalar(value, path), path);
            } else if (name == "client_ca_file") {
                tls.clientCaFile = reader.Scalar(value, path);
            } else if (name == "min_version") {
                const std::string version = reader.Scalar(value, path);
                if (version == "TLS12") {
                    tls.minVersion = TlsVersion::Tls12;
                } else if (version == "TLS13") {
                    tls.minVersion = TlsVersion::Tls13;
                } else {
                    reader.Fail(path, "unknown value '" + version + "' (TLS12 or TLS13)");
                }
            } else {
                reader.Fail(path, "unknown member");
            }
        });
    if (tls.certFile.empty()) {
        reader.Fail(member + ".cert_file", "missing");
    }
    if (tls.keyFile.empty()) {
        reader.Fail(member + ".key_file", "missing");
    }
    if (tls.VerifiesClients() && !tls.clientCaFile) {
        reader.Fail(member + ".client_ca_file", "missing: client_auth_type verifies clients");
    }
    return tls;
}

// bcrypt's modular-crypt prefixes; the hash itself is checked by the system's crypt.
bool LooksLikeBcrypt(std::string_view hash) {
    return hash.size() == 60 &&
           (hash.starts_with("$2y$") || hash.starts_with("$2b$") || hash.starts_with("$2a$"));
}

}  // namespace

WebConfig ParseWebConfig(std::string_view yamlText, std::string_view fileName) {
    const Reader reader(fileName);
    YAML::Node root;
    try {
        root = YAML::Load(std::string(yamlText));
    } catch (const YAML::Exception& error) {
        reader.Fail("", "not YAML: line " + std::to_string(error.mark.line + 1) + ": " + error.msg);
    }
    WebConfig config;
    reader.Members(
        root, "", [&](const std::string& name, const std::string& path, const YAML::Node& value) {
            if (name == "tls_server_config") {
                if (!value.IsNull()) {
                    config.tls = ParseTls(reader, value, path);
                }
            } else if (name == "basic_auth_users") {
                reader.Members(
                    value, path,
                    [&](const std::string& user, const std::string& userPath,
                        const YAML::Node& hash) {
                        std::string text = reader.Scalar(hash, userPath);
                        if (!LooksLikeBcrypt(text)) {
                            reader.Fail(
                                userPath,
                                "expected a bcrypt hash ($2y$, $2b$ or $2a$, 60 characters)");
                        }
                        if (!config.users.emplace(user, std::move(text)).second) {
                            reader.Fail(userPath, "repeated");
                        }
                    });
            } else {
                reader.Fail(path, "unknown member");
            }
        });
    return config;
}

}  // namespace ruroviz::exporter
