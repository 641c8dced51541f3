#include "tools/ruroviz-exporter/PasswordHash.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace ruroviz::exporter {

namespace {

// crypt_r's answer for `password` with `setting`, or empty where it refuses (crypt(3): a
// failure gives NULL or a text beginning with '*').
std::string Crypt(const std::string& password, const std::string& setting) {
    const auto data = std::make_unique<crypt_data>();  // about 32 KiB: not on the stack
    std::memset(data.get(), 0, sizeof *data);
    const char* result = ::crypt_r(password.c_str(), setting.c_str(), data.get());
    if (result == nullptr || result[0] == '*') {
        return {};
    }
    return result;
}

bool SameBytes(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace

bool IsUsableHash(const std::string& hash) { return !Crypt("", hash).empty(); }

bool PasswordMatches(std::string_view password, const std::string& hash) {
    const std::string text(password);
    const std::string computed = Crypt(text, hash);
    const bool same = SameBytes(computed, hash);
    return same && !computed.empty() && text.find('\0') == std::string::npos;
}

}  // namespace ruroviz::exporter
