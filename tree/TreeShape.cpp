#include "tree/TreeShape.h"

#include <charconv>

namespace ruroviz::shape {

namespace {

// The decimal position after `prefix` in `key`; nullopt where the key has another prefix or
// anything else after the digits.
std::optional<std::size_t> PositionAfter(std::string_view prefix, std::string_view key) {
    if (!key.starts_with(prefix) || key.size() == prefix.size()) {
        return std::nullopt;
    }
    const std::string_view digits = key.substr(prefix.size());
    std::size_t position = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), position);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return position;
}

}  // namespace

std::optional<std::size_t> ModulePositionOf(std::string_view modulesKey, std::string_view key) {
    return PositionAfter(modulesKey, key);
}

std::optional<std::size_t> DriverPositionOf(std::string_view key) {
    return PositionAfter(kDriverKeyPrefix, key);
}

}  // namespace ruroviz::shape
