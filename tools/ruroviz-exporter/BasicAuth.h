#pragma once

// HTTP basic authentication (RFC 7617) against the web configuration's users.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ruroviz::exporter {

struct Credentials {
    std::string user;
    std::string password;
};

// The user and password of an Authorization value "Basic <base64 of user:password>";
// nullopt for any other scheme or a malformed value.
std::optional<Credentials> ParseBasicAuthorization(std::string_view value);

// Whether the Authorization value names one of `users` with its password. An unknown user
// costs a bcrypt check all the same, so that the time taken does not tell which users exist.
bool Authorized(const std::map<std::string, std::string>& users,
                std::optional<std::string_view> authorization);

}  // namespace ruroviz::exporter
