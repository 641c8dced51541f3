#include "tools/ruroviz-exporter/TlsSetup.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace ruroviz::exporter {

namespace {

// OpenSSL's reason for the last failure, and the queue cleared.
std::string OpenSslReason() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "unusable";
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

[[noreturn]] void Fail(std::string_view configFile, std::string_view member,
                       const std::string& path) {
    throw WebConfigError(std::string(configFile) + ": tls_server_config." + std::string(member) +
                         ": " + path + ": " + OpenSslReason());
}

// Accepts whatever certificate the client shows: for the types that ask for one without
// checking it.
int AcceptAny(int /*preverified*/, X509_STORE_CTX* /*store*/) { return 1; }

}  // namespace

void SetUpTls(void* sslContext, const TlsServerConfig& tls, std::string_view configFile) {
    SSL_CTX* context = static_cast<SSL_CTX*>(sslContext);
    ERR_clear_error();
    SSL_CTX_set_min_proto_version(
        context, tls.minVersion == TlsVersion::Tls13 ? TLS1_3_VERSION : TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    if (SSL_CTX_use_certificate_chain_file(context, tls.certFile.c_str()) != 1) {
        Fail(configFile, "cert_file", tls.certFile);
    }
    if (SSL_CTX_use_PrivateKey_file(context, tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        Fail(configFile, "key_file", tls.keyFile);
    }
    if (SSL_CTX_check_private_key(context) != 1) {
        Fail(configFile, "key_file", tls.keyFile + " (does not match cert_file)");
    }
    if (tls.clientCaFile) {
        const char* ca = tls.clientCaFile->c_str();
        STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(ca);
        if (names == nullptr || SSL_CTX_load_verify_locations(context, ca, nullptr) != 1) {
            if (names != nullptr) {
                sk_X509_NAME_pop_free(names, X509_NAME_free);
            }
            Fail(configFile, "client_ca_file", *tls.clientCaFile);
        }
        SSL_CTX_set_client_CA_list(context, names);
    }
    switch (tls.clientAuth) {
        case ClientAuth::NoClientCert:
            SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
            break;
        case ClientAuth::RequestClientCert:
            SSL_CTX_set_verify(context, SSL_VERIFY_PEER, AcceptAny);
            break;
        case ClientAuth::RequireAnyClientCert:
            SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                               AcceptAny);
            break;
        case ClientAuth::VerifyClientCertIfGiven:
            SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
            break;
        case ClientAuth::RequireAndVerifyClientCert:
            SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
            break;
    }
}

void CheckTls(const TlsServerConfig& tls, std::string_view configFile) {
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(
        SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!context) {
        throw WebConfigError(std::string(configFile) + ": tls_server_config: " + OpenSslReason());
    }
    SetUpTls(context.get(), tls, configFile);
}

}  // namespace ruroviz::exporter
