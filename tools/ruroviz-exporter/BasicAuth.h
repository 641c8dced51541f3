#pragma once

// HTTP basic authentication (RFC 7617) against the web configuration's users.

#include <map>
#include <mutex>
#include <optional>
#include <set>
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

// Authorized, with the Authorization values that passed remembered by their SHA-256 (never
// the password itself), as the exporter toolkit does: a bcrypt check costs tens of
// milliseconds by design, more than a scrape, and Prometheus sends the same value every time.
// At most kRemembered values are kept; safe to use from every thread.
class AuthorizationCheck {
  public:
    static constexpr std::size_t kRemembered = 64;

    explicit AuthorizationCheck(std::map<std::string, std::string> users)
        : users_(std::move(users)) {}

    bool Authorized(std::optional<std::string_view> authorization);

  private:
    const std::map<std::string, std::string> users_;
    std::mutex mutex_;
    std::set<std::string> passed_;  // digests
};

}  // namespace ruroviz::exporter
