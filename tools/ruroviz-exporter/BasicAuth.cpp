#include "tools/ruroviz-exporter/BasicAuth.h"

#include <openssl/evp.h>

#include <variant>

#include "sysinfo/AsciiCase.h"
#include "sysinfo/snapshot/Base64.h"
#include "tools/ruroviz-exporter/PasswordHash.h"

namespace ruroviz::exporter {

namespace {

// A bcrypt hash (cost 10) of a password nobody is given, checked for unknown users.
constexpr std::string_view kUnknownUserHash =
    "$2b$10$1EJHqSgcu4GAFkZx8Rnb3uOvguyqSQjXy/AR1j/3lsUW24yNlOXo6";

std::string Sha256(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

bool AuthorizationCheck::Authorized(std::optional<std::string_view> authorization) {
    if (!authorization) {
        return false;
    }
    const std::string digest = Sha256(*authorization);
    {
        const std::lock_guard lock(mutex_);
        if (passed_.contains(digest)) {
            return true;
        }
    }
    if (!exporter::Authorized(users_, authorization)) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    if (passed_.size() >= kRemembered) {
        passed_.clear();
    }
    passed_.insert(digest);
    return true;
}

std::optional<Credentials> ParseBasicAuthorization(std::string_view value) {
    constexpr std::string_view kScheme = "basic ";
    if (value.size() < kScheme.size() ||
        !EqualIgnoringAsciiCase(value.substr(0, kScheme.size()), kScheme)) {
        return std::nullopt;
    }
    value.remove_prefix(kScheme.size());
    while (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    const auto decoded = snapshot::DecodeBase64(value);
    const auto* text = std::get_if<std::string>(&decoded);
    if (!text) {
        return std::nullopt;
    }
    const auto colon = text->find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    return Credentials{text->substr(0, colon), text->substr(colon + 1)};
}

bool Authorized(const std::map<std::string, std::string>& users,
                std::optional<std::string_view> authorization) {
    const auto credentials = authorization ? ParseBasicAuthorization(*authorization) : std::nullopt;
    if (!credentials) {
        return false;
    }
    const auto user = users.find(credentials->user);
    const std::string hash = user == users.end() ? std::string(kUnknownUserHash) : user->second;
    const bool matches = PasswordMatches(credentials->password, hash);
    return matches && user != users.end();
}

}  // namespace ruroviz::exporter
